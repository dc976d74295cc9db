// SPDX-License-Identifier: GPL-3.0-or-later
// The 8-bit code page of the stored records: Windows-1252, one byte per character.
//
// Every byte value decodes to one character and encodes back to the same byte, so a record
// read and saved unchanged keeps every byte: the five bytes that Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) read as the control characters U+0081, U+008D, and so on.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace giftkeeper {

// What a character that the code page cannot hold is stored as.
inline constexpr unsigned char UnstorableByte = '?';

// 0x80..0x9F; the rest of the code page is identical to Latin-1. The undefined bytes map to
// the C1 control of the same value so that they survive a round trip.
inline constexpr std::array<char16_t, 32> HighControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// Every byte's character, as a table in the header: records are decoded a field at a time in a
// loop the compiler can see through.
inline constexpr std::array<char16_t, 256> DecodedBytes = [] {
    std::array<char16_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        table[byte] = byte >= 0x80 && byte <= 0x9F ? HighControlRange[byte - 0x80]
                                                   : static_cast<char16_t>(byte);
    }
    return table;
}();

constexpr char16_t DecodeByte(unsigned char byte) {
    return DecodedBytes[byte];
}

// The byte for `character`, or nothing when Windows-1252 cannot hold it.
constexpr std::optional<unsigned char> EncodeCharacter(char16_t character) {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
        return static_cast<unsigned char>(character);
    }
    for (unsigned index = 0; index < HighControlRange.size(); ++index) {
        if (HighControlRange[index] == character) {
            return static_cast<unsigned char>(0x80 + index);
        }
    }
    return std::nullopt;
}

// EncodeCharacter, with UnstorableByte for what the code page cannot hold.
constexpr unsigned char StoredByte(char16_t character) {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
        return static_cast<unsigned char>(character);
    }
    return EncodeCharacter(character).value_or(UnstorableByte);
}

// Upper case for every letter the code page can store (a-z, the accented Latin letters,
// š, œ, ž, ÿ); every other character is itself. Both sides of a name search use it.
char16_t UpperCase(char16_t character);

// UpperCase as a byte-to-byte table over the code page, for scanning stored names.
const std::array<unsigned char, 256>& UpperCaseBytes();

}  // namespace giftkeeper

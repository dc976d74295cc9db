// SPDX-License-Identifier: GPL-3.0-or-later
// Windows-1252 tables and the upper-case mapping over its letters.
#include "list/code_page.h"

namespace giftkeeper {
namespace {

// 0x80..0x9F; the rest of the code page is identical to Latin-1. The undefined bytes map to
// the C1 control of the same value so that they survive a round trip.
constexpr std::array<char16_t, 32> HighControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

std::array<unsigned char, 256> BuildUpperCaseBytes() {
    std::array<unsigned char, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        const char16_t upper = UpperCase(DecodeByte(static_cast<unsigned char>(byte)));
        table[byte] = *EncodeCharacter(upper);
    }
    return table;
}

}  // namespace

char16_t DecodeByte(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) {
        return HighControlRange[byte - 0x80];
    }
    return byte;
}

std::optional<unsigned char> EncodeCharacter(char16_t character) {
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

char16_t UpperCase(char16_t character) {
    if (character >= u'a' && character <= u'z') {
        return character - (u'a' - u'A');
    }
    // à..þ except the division sign ÷; ß has no capital in the code page.
    if (character >= 0xE0 && character <= 0xFE && character != 0xF7) {
        return character - 0x20;
    }
    switch (character) {
        case 0x00FF:  // ÿ
            return 0x0178;
        case 0x0161:  // š
            return 0x0160;
        case 0x0153:  // œ
            return 0x0152;
        case 0x017E:  // ž
            return 0x017D;
        default:
            return character;
    }
}

const std::array<unsigned char, 256>& UpperCaseBytes() {
    static const std::array<unsigned char, 256> table = BuildUpperCaseBytes();
    return table;
}

}  // namespace giftkeeper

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

char16_t DecodeByte(unsigned char byte);

// The byte for `character`, or nothing when Windows-1252 cannot hold it.
std::optional<unsigned char> EncodeCharacter(char16_t character);

// Upper case for every letter the code page can store (a-z, the accented Latin letters,
// š, œ, ž, ÿ); every other character is itself. Both sides of a name search use it.
char16_t UpperCase(char16_t character);

// UpperCase as a byte-to-byte table over the code page, for scanning stored names.
const std::array<unsigned char, 256>& UpperCaseBytes();

}  // namespace giftkeeper

// SPDX-License-Identifier: GPL-3.0-or-later
// Windows-1252 tables and the upper-case mapping over its letters.
#include "list/code_page.h"

namespace giftkeeper {
namespace {

std::array<unsigned char, 256> BuildUpperCaseBytes() {
    std::array<unsigned char, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        const char16_t upper = UpperCase(DecodeByte(static_cast<unsigned char>(byte)));
        table[byte] = *EncodeCharacter(upper);
    }
    return table;
}

}  // namespace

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

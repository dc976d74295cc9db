// SPDX-License-Identifier: GPL-3.0-or-later
// Names and keywords compared and spelled without regard to ASCII letter case, as the list's
// file names, vCard's property names and CSV's column names are, and the UTF-8 byte-order mark
// that may open a file from another program. Only A-Z and a-z change; every other character,
// or byte of a longer UTF-8 one, stays as it is.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace giftkeeper {

template <typename Character>
constexpr Character AsciiUpper(Character character) {
    return character >= 'a' && character <= 'z' ? static_cast<Character>(character - 'a' + 'A')
                                                : character;
}

template <typename Character>
constexpr Character AsciiLower(Character character) {
    return character >= 'A' && character <= 'Z' ? static_cast<Character>(character - 'A' + 'a')
                                                : character;
}

inline std::string AsciiUpperCase(std::string_view text) {
    std::string upper(text);
    std::ranges::transform(upper, upper.begin(), AsciiUpper<char>);
    return upper;
}

inline std::string AsciiLowerCase(std::string_view text) {
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(), AsciiLower<char>);
    return lower;
}

constexpr bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

inline constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

// `text` without the byte-order mark it may begin with.
constexpr std::string_view WithoutByteOrderMark(std::string_view text) {
    return text.starts_with(Utf8ByteOrderMark) ? text.substr(Utf8ByteOrderMark.size()) : text;
}

}  // namespace giftkeeper

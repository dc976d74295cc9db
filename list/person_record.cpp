// SPDX-License-Identifier: GPL-3.0-or-later
// Left-set, display text and the stored form of a person's record.
#include "list/person_record.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "list/code_page.h"

namespace giftkeeper {
namespace {

// Whether any of the eight bytes in `word` is 0x80..0x9F, the bytes that are not their own
// character: a byte of `masked` is zero just where one is, and the subtraction finds a zero byte.
constexpr bool HasHighControlByte(std::uint64_t word) {
    const std::uint64_t masked = (word & 0xE0E0E0E0E0E0E0E0) ^ 0x8080808080808080;
    return ((masked - 0x0101010101010101) & ~masked & 0x8080808080808080) != 0;
}

// Whether any of the four characters in `word` is not its own byte: above U+00FF, or
// U+0080..U+009F, found as HasHighControlByte finds its bytes.
constexpr bool HasCodedCharacter(std::uint64_t word) {
    if ((word & 0xFF00FF00FF00FF00) != 0) {
        return true;
    }
    const std::uint64_t masked = (word & 0x00E000E000E000E0) ^ 0x0080008000800080;
    return ((masked - 0x0001000100010001) & ~masked & 0x8000800080008000) != 0;
}

}  // namespace

PersonRecord::PersonRecord() {
    characters_.fill(u' ');
}

void PersonRecord::LeftSet(Field field, std::u16string_view text) {
    const FieldLayout& layout = LayoutOf(field);
    const auto begin = characters_.begin() + layout.Offset;
    const auto kept = std::min<std::size_t>(text.size(), layout.Width);
    std::copy_n(text.begin(), kept, begin);
    std::fill(begin + kept, begin + layout.Width, u' ');
}

std::u16string_view PersonRecord::Content(Field field) const {
    const FieldLayout& layout = LayoutOf(field);
    return std::u16string_view(characters_.data() + layout.Offset, layout.Width);
}

Text PersonRecord::DisplayText(Field field) const {
    std::u16string_view content = Content(field);
    const auto first = content.find_first_not_of(u' ');
    if (first == std::u16string_view::npos) {
        return Text();
    }
    const auto last = content.find_last_not_of(u' ');
    return Text(content.substr(first, last - first + 1));
}

void PersonRecord::SetBlank() {
    for (Field field : AllFields) {
        LeftSet(field, u" ");
    }
}

// Both conversions go a field at a time through the layout table, each field a loop over the
// code page's inline tables, so that the compiler sees the whole of the work.
PersonRecord::StoredForm PersonRecord::ToStored() const {
    StoredForm stored;
    const char16_t* from = characters_.data();
    unsigned char* to = stored.data();
    // Every character below U+0100 outside U+0080..U+009F is its own byte: each field narrowed
    // in a loop the compiler vectorises...
    for (const FieldLayout& layout : FieldLayouts) {
        for (int index = layout.Offset; index < layout.Offset + layout.Width; ++index) {
            to[index] = static_cast<unsigned char>(from[index]);
        }
    }
    // ...then the others encoded through the code page, only in the pieces of 16 that hold any.
    constexpr int Piece = 16;
    for (int start = 0; start < StoredSize; start += Piece) {
        bool other = true;
        if (start + Piece <= StoredSize) {
            other = false;
            for (int word = 0; word < Piece / 4; ++word) {
                std::uint64_t four;
                std::memcpy(&four, from + start + 4 * word, sizeof four);
                other |= HasCodedCharacter(four);
            }
        }
        if (other) {
            for (int index = start; index < std::min(start + Piece, StoredSize); ++index) {
                to[index] = StoredByte(from[index]);
            }
        }
    }
    return stored;
}

PersonRecord PersonRecord::FromStored(std::span<const unsigned char> bytes) {
    // One named record on every path, so that it is built in place of the caller's.
    PersonRecord record{Unset()};
    if (bytes.size() < StoredSize) {
        // A record cut short: the bytes present, then the blank record's spaces.
        record.characters_.fill(u' ');
        std::transform(bytes.begin(), bytes.end(), record.characters_.begin(), DecodeByte);
        return record;
    }
    const unsigned char* from = bytes.data();
    char16_t* to = record.characters_.data();
    // Every byte outside 0x80..0x9F is its own character: each field widened in a loop the
    // compiler vectorises...
    for (const FieldLayout& layout : FieldLayouts) {
        for (int index = layout.Offset; index < layout.Offset + layout.Width; ++index) {
            to[index] = from[index];
        }
    }
    // ...then the others looked up in the table, only in the pieces of 16 bytes that hold any.
    constexpr int Piece = 16;
    for (int start = 0; start < StoredSize; start += Piece) {
        bool high = true;
        if (start + Piece <= StoredSize) {
            high = false;
            for (int word = 0; word < Piece / 8; ++word) {
                std::uint64_t eight;
                std::memcpy(&eight, from + start + 8 * word, sizeof eight);
                high |= HasHighControlByte(eight);
            }
        }
        if (high) {
            for (int index = start; index < std::min(start + Piece, StoredSize); ++index) {
                to[index] = DecodedBytes[from[index]];
            }
        }
    }
    return record;
}

bool PersonRecord::IsBlank() const {
    const auto all = [this](char16_t wanted) {
        return std::all_of(characters_.begin(), characters_.end(),
                           [wanted](char16_t character) { return character == wanted; });
    };
    return all(u' ') || all(u'\0');
}

}  // namespace giftkeeper

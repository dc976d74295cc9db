// SPDX-License-Identifier: GPL-3.0-or-later
// Left-set, display text and the stored form of a person's record.
#include "list/person_record.h"

#include <algorithm>
#include <cstdint>

#include "list/code_page.h"

namespace giftkeeper {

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
        std::uint16_t other = 1;
        if (start + Piece <= StoredSize) {
            other = 0;
            for (int index = 0; index < Piece; ++index) {
                const std::uint16_t character = from[start + index];
                other |= static_cast<std::uint16_t>(
                    (static_cast<std::uint16_t>(character - 0x80) < 0x20) | (character > 0xFF));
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
        std::uint8_t high = 1;
        if (start + Piece <= StoredSize) {
            high = 0;
            for (int index = 0; index < Piece; ++index) {
                high |= static_cast<std::uint8_t>((from[start + index] & 0xE0) == 0x80);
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

}  // namespace giftkeeper

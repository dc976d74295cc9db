// SPDX-License-Identifier: GPL-3.0-or-later
// Left-set, display text and the stored form of a person's record.
#include "list/person_record.h"

#include <algorithm>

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

PersonRecord::StoredForm PersonRecord::ToStored() const {
    StoredForm stored;
    std::transform(characters_.begin(), characters_.end(), stored.begin(), [](char16_t character) {
        return EncodeCharacter(character).value_or(UnstorableByte);
    });
    return stored;
}

PersonRecord PersonRecord::FromStored(std::span<const unsigned char> bytes) {
    PersonRecord record;
    const auto present = std::min<std::size_t>(bytes.size(), StoredSize);
    std::transform(bytes.begin(), bytes.begin() + present, record.characters_.begin(), DecodeByte);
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

// SPDX-License-Identifier: GPL-3.0-or-later
// One person's entry on the gift list: fourteen fixed-width text fields, 804 bytes when stored.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "text/text.h"

namespace giftkeeper {

// In record order, which is also the order of the fields in the stored record.
enum class Field {
    Name,
    Age,
    Relation,
    HomePhone,
    WorkPhone,
    EMail,
    Comments,
    Shirt,
    PantsWaist,
    PantsLength,
    Shoes,
    Hat,
    Ring,
    Coat,
};

inline constexpr int FieldCount = 14;

struct FieldLayout {
    int Width;
    int Offset;  // in characters in memory, and in bytes in the stored record
};

// The widths in record order; each field starts where the one before it ends.
inline constexpr std::array<int, FieldCount> FieldWidths = {
    40,   // Name
    3,    // Age
    40,   // Relation
    40,   // HomePhone
    40,   // WorkPhone
    40,   // EMail
    500,  // Comments
    40,   // Shirt
    3,    // PantsWaist
    3,    // PantsLength
    5,    // Shoes
    5,    // Hat
    5,    // Ring
    40,   // Coat
};

inline constexpr std::array<FieldLayout, FieldCount> FieldLayouts = [] {
    std::array<FieldLayout, FieldCount> layouts{};
    int offset = 0;
    for (int field = 0; field < FieldCount; ++field) {
        layouts[field] = {FieldWidths[field], offset};
        offset += FieldWidths[field];
    }
    return layouts;
}();

// The stored record's length, which every list file's record numbers rely on.
static_assert(FieldLayouts.back().Offset + FieldLayouts.back().Width == 804);

constexpr const FieldLayout& LayoutOf(Field field) {
    return FieldLayouts[static_cast<int>(field)];
}

constexpr std::array<Field, FieldCount> AllFields = {
    Field::Name,  Field::Age,      Field::Relation, Field::HomePhone,  Field::WorkPhone,
    Field::EMail, Field::Comments, Field::Shirt,    Field::PantsWaist, Field::PantsLength,
    Field::Shoes, Field::Hat,      Field::Ring,     Field::Coat,
};

class PersonRecord {
  public:
    static constexpr int StoredSize = 804;
    using StoredForm = std::array<unsigned char, StoredSize>;

    // A blank record: every field all spaces.
    PersonRecord();

    // Copies `text` into the field from its first character, cut to the field's width and
    // padded with spaces. Leading spaces stay.
    void LeftSet(Field field, std::u16string_view text);

    // The field with leading and trailing spaces removed; any other character stays.
    Text DisplayText(Field field) const;

    // The field as held: exactly its width in characters.
    std::u16string_view Content(Field field) const;

    // Every field set from " ".
    void SetBlank();

    // Nobody: every field empty, as a New never filled in leaves a record, or every character
    // NUL, as a hole in a sparse list reads. An export leaves such records out.
    bool IsBlank() const;

    StoredForm ToStored() const;

    // Reads a stored record; `bytes` may be short (a record cut off by the end of the file),
    // in which case the missing bytes read as spaces.
    static PersonRecord FromStored(std::span<const unsigned char> bytes);

    friend bool operator==(const PersonRecord&, const PersonRecord&) = default;

  private:
    // Leaves the characters unset, for FromStored to fill.
    struct Unset {};
    explicit PersonRecord(Unset) {}

    std::array<char16_t, StoredSize> characters_;
};

}  // namespace giftkeeper

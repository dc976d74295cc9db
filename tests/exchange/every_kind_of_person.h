// SPDX-License-Identifier: GPL-3.0-or-later
// People with every kind of text that CSV and vCard have to carry: every field at its full width,
// accented letters, the euro sign, quotes, commas, semicolons, backslashes, leading spaces and
// comments of many lines; and a person with no name.
#pragma once

#include <vector>

#include "list/person_record.h"

namespace giftkeeper {

// A value of exactly `width` characters, cycling through text that each format has to escape.
inline Text FullWidth(int width, int seed) {
    const std::u16string pieces = u"Zo\u00EB \u20AC\"';,\\\u00E9\u0160\u2019x";
    Text text;
    for (int index = 0; static_cast<int>(text.size()) < width; ++index) {
        text += pieces[static_cast<std::size_t>(index + seed) % pieces.size()];
    }
    return text;
}

inline std::vector<PersonRecord> EveryKindOfPerson() {
    std::vector<PersonRecord> people;
    PersonRecord full;
    for (Field field : AllFields) {
        full.LeftSet(field, FullWidth(LayoutOf(field).Width, static_cast<int>(field)));
    }
    Text comments;
    for (int line = 0; line < 10; ++line) {
        comments += FullWidth(48, line) + u"\r\n";
    }
    full.LeftSet(Field::Comments, comments);
    people.push_back(full);
    PersonRecord spaced;
    spaced.LeftSet(Field::Name, u"  Leading spaces stay");
    spaced.LeftSet(Field::Comments, u"\r\n\r\nBlank lines first, and \\n as text");
    people.push_back(spaced);
    PersonRecord nameless;
    nameless.LeftSet(Field::HomePhone, u"555-0199");
    people.push_back(nameless);
    return people;
}

}  // namespace giftkeeper

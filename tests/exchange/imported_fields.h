// SPDX-License-Identifier: GPL-3.0-or-later
// What an import gave, in the terms a test compares: each person's fields as another program
// gets them, in UTF-8 with the empty ones left out, and each note as "line: text".
#pragma once

#include <map>
#include <string>
#include <vector>

#include "exchange/people_reader.h"
#include "exchange/stored_value.h"
#include "list/person_record.h"

namespace giftkeeper {

using Fields = std::map<Field, std::string>;

inline Fields FieldsOf(const PersonRecord& person) {
    Fields fields;
    for (Field field : AllFields) {
        if (std::string text = ExportedText(person, field); !text.empty()) {
            fields[field] = text;
        }
    }
    return fields;
}

inline std::vector<Fields> PeopleOf(const ImportedPeople& imported) {
    std::vector<Fields> people;
    for (const PersonRecord& person : imported.People) {
        people.push_back(FieldsOf(person));
    }
    return people;
}

inline std::vector<std::string> NoteTexts(const ImportedPeople& imported) {
    std::vector<std::string> texts;
    for (const ImportNote& note : imported.Notes) {
        texts.push_back(std::to_string(note.Line) + ": " + note.Text);
    }
    return texts;
}

}  // namespace giftkeeper

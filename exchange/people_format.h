// SPDX-License-Identifier: GPL-3.0-or-later
// What the formats share: the fields' names outside the program and the writer each format
// has. What a reader gives back (the people, the notes for the user, the error that stops it)
// is in people_reader.h. Every export is UTF-8; every import is stored by the window's rules
// (stored_value.h), each value it had to change noted.
#pragma once

#include <string>

#include "list/person_record.h"

namespace giftkeeper {

// The name of each field outside the program, in record order: the window's label texts
// without the colon. CSV's header row, the page's labels and the import's notes use them.
const std::string& ColumnName(Field field);

// Writes one format, person by person, appending UTF-8 text to `out`, so that a long list
// goes out in pieces.
class PeopleWriter {
  public:
    virtual ~PeopleWriter() = default;
    virtual void Begin(std::string& out) = 0;
    virtual void Write(const PersonRecord& person, std::string& out) = 0;
    virtual void End(std::string& out) = 0;
};

}  // namespace giftkeeper

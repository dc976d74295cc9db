// SPDX-License-Identifier: GPL-3.0-or-later
// What the formats share: the fields' names outside the program, the writer each format has,
// and what a reader gives back (the people, the notes for the user, the error that stops it).
// Every export is UTF-8; every import is read as UTF-8 and stored by the window's rules
// (stored_value.h), each value it had to change noted.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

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

// Something an import did that the user should know of, at a line of the file: a value
// stored other than it was given, a column or property left out.
struct ImportNote {
    std::int64_t Line;
    std::string Text;
};

struct ImportedPeople {
    std::vector<PersonRecord> People;
    std::vector<ImportNote> Notes;
};

// Input that cannot be imported; nothing of it is.
class ImportError : public std::runtime_error {
  public:
    ImportError(std::int64_t line, const std::string& message)
        : std::runtime_error(message), line_(line) {}
    std::int64_t Line() const { return line_; }

  private:
    std::int64_t line_;
};

}  // namespace giftkeeper

// SPDX-License-Identifier: GPL-3.0-or-later
// The gift list in and out of other programs: a writer for each of CSV, vCard 4.0 and a
// printable HTML page, and the readers of CSV and vCard 2.1, 3.0 and 4.0 (people_reader.h).
// Every export is UTF-8; every import is stored by the window's rules (stored_value.h), each
// value it had to change noted.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/people_reader.h"
#include "list/person_record.h"

namespace giftkeeper {

enum class ExportFormat { Csv, VCard, VCard3, Html };

// The name of each field outside the program, in record order: the window's label texts
// without the colon. CSV's header row, the page's labels and the import's notes use them.
const std::string& ColumnName(Field field);

// Nobody: every field empty, as a New never filled in leaves a record. Left out of exports.
bool IsEmptyPerson(const PersonRecord& person);

// Writes one format, person by person, appending UTF-8 text to `out`, so that a long list
// goes out in pieces.
class PeopleWriter {
  public:
    virtual ~PeopleWriter() = default;
    virtual void Begin(std::string& out) = 0;
    virtual void Write(const PersonRecord& person, std::string& out) = 0;
    virtual void End(std::string& out) = 0;
};

std::unique_ptr<PeopleWriter> MakeWriter(ExportFormat format);

// The whole export of `people`, the empty ones left out.
std::string ExportPeople(ExportFormat format, std::span<const PersonRecord> people);

}  // namespace giftkeeper

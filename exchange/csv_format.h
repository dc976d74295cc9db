// SPDX-License-Identifier: GPL-3.0-or-later
// The list as CSV (RFC 4180): a header row of the column names, one row per person, CR LF
// between rows, a cell quoted when it holds a comma, a quote, a line break or a leading space.
#pragma once

#include <string>
#include <string_view>

#include "exchange/people_format.h"

namespace giftkeeper {

class CsvWriter : public PeopleWriter {
  public:
    void Begin(std::string& out) override;
    void Write(const PersonRecord& person, std::string& out) override;
    void End(std::string&) override {}
};

// Columns are matched to fields by name, in any letter case and any order; a column of no
// field is noted and left out. A row with more cells than the header is an error, one with
// fewer leaves the rest empty; a blank line is skipped.
ImportedPeople ReadCsv(std::string_view text);

}  // namespace giftkeeper

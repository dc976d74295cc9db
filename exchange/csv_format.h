// SPDX-License-Identifier: GPL-3.0-or-later
// The list as CSV (RFC 4180): a header row of the column names, one row per person, CR LF
// between rows, a cell quoted when it holds a comma, a quote, a line break or a leading space.
#pragma once

#include <string>
#include <string_view>

#include "exchange/people_format.h"
#include "exchange/people_reader.h"
#include "exchange/text_input.h"

namespace giftkeeper {

class CsvWriter : public PeopleWriter {
  public:
    void Begin(std::string& out) override;
    void Write(const PersonRecord& person, std::string& out) override;
    void End(std::string&) override {}
};

// Reads the people of a CSV input. Its header row tells the separator (`,` `;` or tab) and
// whose export it is: the list's own, whose columns are matched to fields by name in any
// letter case and order, or an address book's (Google Contacts, either header; Outlook;
// Thunderbird), whose columns are read by what they mean. The columns of no meaning here are
// noted, all in one. A row with more cells than the header is an error unless they are empty,
// one with fewer leaves the rest empty; a blank line is skipped.
void ReadCsv(TextInput& input, PeopleSink& sink, ReadingDay today);

}  // namespace giftkeeper

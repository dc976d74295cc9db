// SPDX-License-Identifier: GPL-3.0-or-later
// What an import tells the person who runs it, summed up so that the lines that matter are not
// buried: the notes in the order of their lines; a note on one person's value (a name cut, a
// '?', a line break made a space) named each time up to the first 20, the rest counted; a note
// of a kind that recurs (a property left out of every card, people already on the list) in one
// line with its count and its first few places. The command line and the window's preview both
// show these lines. Memory stays the same however many notes come.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/exchange.h"

namespace giftkeeper {

// 1234567 as "1,234,567".
std::string Grouped(std::int64_t number);

// Notes as lines, each after `source` and, when it has one, its line: "people.csv:12: ...".
std::vector<std::string> NoteLines(std::string_view source, const std::vector<ImportNote>& notes);

class NoteSummary {
  public:
    static constexpr std::size_t NamedValues = 20;  // value notes named before they are counted
    static constexpr std::size_t FewPlaces = 3;     // places a recurring kind names

    void Add(ImportNote note);

    // The notes to show, in line order: the value notes named, each recurring kind summed up in
    // one (its Kind kept, its Text the summary, at its first line), and last, at line 0, the
    // count of the value notes not named.
    std::vector<ImportNote> Summed() const;

    // Summed() as lines, each after `source` and its line: "people.csv:12: ...".
    std::vector<std::string> Lines(std::string_view source) const;

    std::int64_t Count() const { return count_; }

  private:
    struct Kind {
        std::int64_t Count = 0;
        std::vector<ImportNote> First;  // the FewPlaces of the lowest lines, in line order
    };

    std::int64_t count_ = 0;
    std::int64_t arrived_ = 0;
    std::vector<std::pair<std::int64_t, ImportNote>> values_;  // by line, then arrival
    std::int64_t moreValues_ = 0;
    std::int64_t firstMore_ = 0, lastMore_ = 0;
    std::map<std::string, Kind> kinds_;
};

}  // namespace giftkeeper

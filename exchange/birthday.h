// SPDX-License-Identifier: GPL-3.0-or-later
// A birthday as address books and spreadsheets write it, and the age it gives on a day.
#pragma once

#include <optional>
#include <string_view>

#include "exchange/people_reader.h"

namespace giftkeeper {

struct Birthday {
    enum class Form { None, NoYear, Date, Unreadable };
    Form Is = Form::None;
    int Year = 0, Month = 0, Day = 0;  // for a Date; Month and Day for NoYear too
};

// YYYY-MM-DD, YYYYMMDD (either with a time after a T), M/D/YYYY, D.M.YYYY; --MMDD and --MM-DD
// have no year; empty text and 0/0/00 (a spreadsheet's "no date") are none.
Birthday ReadBirthday(std::string_view text);

// Thunderbird-style columns of their own; any of them may be empty.
Birthday BirthdayOfParts(std::string_view year, std::string_view month, std::string_view day);

// The age in whole years on `today`, or nothing for a day after it. Born on 29 February, one is
// a year older on 1 March in a year without that day.
std::optional<int> AgeOn(const Birthday& date, ReadingDay today);

}  // namespace giftkeeper

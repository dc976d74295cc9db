// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the forms of a birthday, and its age on a day.
#include "exchange/birthday.h"

#include <vector>

namespace giftkeeper {
namespace {

// Turns birthday text, whole or in separate year, month and day columns, into a checked date, and
// computes an age from one. Both readers trim their input, cut it into pieces and turn these into
// numbers, where -1 marks a piece that is not a number. The pieces all go through one range check,
// which rejects that -1 along with impossible dates and takes year 0 as a birthday without a year.
// Empty input is no birthday at all, distinct from text that can't be read.
std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The number of 1 to `most` digits that is all of `text`, or -1.
int Number(std::string_view text, std::size_t most) {
    // The length limit also keeps the value within an int: callers ask for at most 8 digits.
    if (text.empty() || text.size() > most) {
        return -1;
    }
    int value = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9') {
            return -1;
        }
        value = value * 10 + (digit - '0');
    }
    return value;
}

bool IsLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysIn(int month, int year) {  // year 0: any year, so 29 February is a day
    constexpr int Days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Indexes the table with month - 1, so the month must be 1 to 12; Checked tests that first.
    return month == 2 && year != 0 && !IsLeap(year) ? 28 : Days[month - 1];
}

// Empty parts are kept, so n separators give n + 1 parts, and callers can tell a form by the
// count.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t at; (at = text.find(separator)) != std::string_view::npos;) {
        parts.push_back(text.substr(0, at));
        text.remove_prefix(at + 1);
    }
    parts.push_back(text);
    return parts;
}

Birthday Checked(int year, int month, int day) {
    // A -1 from Number fails here, so callers pass its results on untested.
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > DaysIn(month, year)) {
        return {Birthday::Form::Unreadable};
    }
    return {year == 0 ? Birthday::Form::NoYear : Birthday::Form::Date, year, month, day};
}

}  // namespace

Birthday ReadBirthday(std::string_view text) {
    text = Trimmed(text);
    if (text.empty() || text == "0/0/00" || text == "0/0/0000") {
        return {};
    }
    if (text.starts_with("--")) {  // vCard 4.0's month and day without a year
        const std::string_view rest = text.substr(2);
        if (rest.size() == 4 && Number(rest, 4) >= 0) {
            return Checked(0, Number(rest.substr(0, 2), 2), Number(rest.substr(2), 2));
        }
        const std::vector<std::string_view> parts = Split(rest, '-');
        if (parts.size() == 2 && parts[0].size() == 2 && parts[1].size() == 2) {
            return Checked(0, Number(parts[0], 2), Number(parts[1], 2));
        }
        return {Birthday::Form::Unreadable};
    }
    // A date before the T has at least 8 characters, as YYYYMMDD does; an earlier T is left in the
    // text.
    if (const std::size_t time = text.find('T');
        time != std::string_view::npos && time >= 8 && text[0] != '-') {
        text = text.substr(0, time);
    }
    if (text.size() == 8 && Number(text, 8) >= 0) {
        return Checked(Number(text.substr(0, 4), 4), Number(text.substr(4, 2), 2),
                       Number(text.substr(6), 2));
    }
    for (const char separator : {'-', '/', '.'}) {
        const std::vector<std::string_view> parts = Split(text, separator);
        if (parts.size() != 3) {
            continue;
        }
        if (separator == '-' && parts[0].size() == 4) {
            return Checked(Number(parts[0], 4), Number(parts[1], 2), Number(parts[2], 2));
        }
        if (separator != '-' && parts[2].size() == 4) {
            const int first = Number(parts[0], 2), second = Number(parts[1], 2);
            const int year = Number(parts[2], 4);
            // Slashes put the month first, dots the day: 3/4/1990 is 4 March, 3.4.1990 is 3 April.
            return separator == '/' ? Checked(year, first, second) : Checked(year, second, first);
        }
    }
    return {Birthday::Form::Unreadable};
}

Birthday BirthdayOfParts(std::string_view year, std::string_view month, std::string_view day) {
    year = Trimmed(year);
    month = Trimmed(month);
    day = Trimmed(day);
    if (year.empty() && month.empty() && day.empty()) {
        return {};
    }
    if (month.empty() || day.empty() || (!year.empty() && year.size() != 4)) {
        return {Birthday::Form::Unreadable};
    }
    return Checked(year.empty() ? 0 : Number(year, 4), Number(month, 2), Number(day, 2));
}

std::optional<int> AgeOn(const Birthday& date, ReadingDay today) {
    if (date.Is != Birthday::Form::Date) {
        return std::nullopt;
    }
    int age = today.Year - date.Year;
    // The birthday has not yet come this year: born 10 May 2000, on 9 May 2020 one is 19.
    if (today.Month < date.Month || (today.Month == date.Month && today.Day < date.Day)) {
        --age;
    }
    if (age < 0) {
        return std::nullopt;
    }
    return age;
}

}  // namespace giftkeeper

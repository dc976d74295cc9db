// SPDX-License-Identifier: GPL-3.0-or-later
#include "countdown/countdown.h"

#include <utility>

#include "countdown/number_text.h"

namespace giftkeeper {
namespace {

constexpr std::int64_t SecondsPerDay = 86400;
constexpr std::int64_t SecondsPerHour = 3600;
constexpr std::int64_t SecondsPerMinute = 60;

// "12/25/99": 25 December 1999, 00:00:00 local time.
constexpr int TargetYear = 1999;
constexpr int TargetMonth = 12;
constexpr int TargetDay = 25;

// Days from 1 January 1970 to the date, in the proleptic Gregorian calendar; negative before.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

std::time_t SystemClock() {
    return std::time(nullptr);
}

std::int64_t SecondsUntilGlimmerday(std::time_t now) {
    // Counted on the calendar, target minus now as local dates and times of day: a day is 86400
    // seconds whatever the clocks did in it, so a change to or from summer time between the two
    // adds or takes no hour.
    tzset();  // the time zone as it is now, as the C library's mktime would read it
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        // Beyond what the calendar can tell as a local date: the count as plain seconds.
        return DaysFromCivil(TargetYear, TargetMonth, TargetDay) * SecondsPerDay -
               static_cast<std::int64_t>(now);
    }
    const std::int64_t days =
        DaysFromCivil(TargetYear, TargetMonth, TargetDay) -
        DaysFromCivil(std::int64_t{local.tm_year} + 1900, local.tm_mon + 1, local.tm_mday);
    const std::int64_t timeOfDay =
        local.tm_hour * SecondsPerHour + local.tm_min * SecondsPerMinute + local.tm_sec;
    return days * SecondsPerDay - timeOfDay;
}

Countdown::Countdown(Clock now) : now_(std::move(now)) {}

void Countdown::Start() {
    RemainingSeconds = SecondsUntilGlimmerday(now_());
}

void Countdown::SplitSeconds(std::int64_t seconds) {
    DaysText = PlainNumberText(seconds / SecondsPerDay);
    seconds %= SecondsPerDay;
    HoursText = PlainNumberText(seconds / SecondsPerHour);
    seconds %= SecondsPerHour;
    MinutesText = PlainNumberText(seconds / SecondsPerMinute);
    seconds %= SecondsPerMinute;
    SecondsText = PlainNumberText(seconds);
}

Text Countdown::LabelText() const {
    return DaysText + u" Days, " + HoursText + u" Hours, " + MinutesText + u" Minutes, " +
           SecondsText + u" Seconds";
}

}  // namespace giftkeeper

// SPDX-License-Identifier: GPL-3.0-or-later
#include "countdown/countdown.h"

#include <cstdlib>
#include <utility>

#include "countdown/number_text.h"

namespace giftkeeper {
namespace {

constexpr std::int64_t SecondsPerDay = 86400;
constexpr std::int64_t SecondsPerHour = 3600;
constexpr std::int64_t SecondsPerMinute = 60;

// Glimmerday, 25 December, from 00:00:00 local time.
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

// A local date and time of day, as the calendar shows it.
struct CalendarTime {
    std::int64_t Year;
    int Month;
    int Day;
    std::int64_t TimeOfDay;  // seconds since midnight
};

// The date and time at `now` in Coordinated Universal Time, for a clock beyond what the C
// library can tell as a local date.
CalendarTime UniversalTime(std::time_t now) {
    const std::int64_t seconds = now;
    std::int64_t days = seconds / SecondsPerDay;
    std::int64_t timeOfDay = seconds % SecondsPerDay;
    if (timeOfDay < 0) {
        timeOfDay += SecondsPerDay;
        --days;
    }
    // The inverse of DaysFromCivil.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return CalendarTime{year, month, day, timeOfDay};
}

CalendarTime LocalTime(std::time_t now) {
    tzset();  // the time zone as it is now, as the C library's mktime would read it
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        return UniversalTime(now);
    }
    return CalendarTime{
        std::int64_t{local.tm_year} + 1900, local.tm_mon + 1, local.tm_mday,
        local.tm_hour * SecondsPerHour + local.tm_min * SecondsPerMinute + local.tm_sec};
}

}  // namespace

std::time_t SystemClock() {
    return std::time(nullptr);
}

std::int64_t SecondsUntilGlimmerday(std::time_t now) {
    // Counted on the calendar, target minus now as local dates and times of day: a day is 86400
    // seconds whatever the clocks did in it, so a change to or from summer time between the two
    // adds or takes no hour.
    const CalendarTime local = LocalTime(now);
    if (local.Month == TargetMonth && local.Day == TargetDay) {
        return 0;  // the day itself
    }
    const bool passed = local.Month == TargetMonth && local.Day > TargetDay;
    const std::int64_t targetYear = local.Year + (passed ? 1 : 0);
    const std::int64_t days = DaysFromCivil(targetYear, TargetMonth, TargetDay) -
                              DaysFromCivil(local.Year, local.Month, local.Day);
    return days * SecondsPerDay - local.TimeOfDay;
}

Countdown::Countdown(Clock now) : now_(std::move(now)) {}

void Countdown::Start() {
    RemainingSeconds = SecondsUntilGlimmerday(now_());
}

void Countdown::KeepToTheClock() {
    const std::int64_t byTheClock = SecondsUntilGlimmerday(now_());
    // On the day itself both stay at 0, and the count is not ahead.
    const std::int64_t ahead = RemainingSeconds == 0 ? 0 : 1;
    if (std::abs(RemainingSeconds - ahead - byTheClock) > AllowedDrift) {
        RemainingSeconds = byTheClock;
    }
}

void Countdown::CountOneSecond() {
    if (RemainingSeconds > 0) {
        --RemainingSeconds;
    }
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

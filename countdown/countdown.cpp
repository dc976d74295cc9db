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
std::time_t Glimmerday() {
    std::tm target{};
    target.tm_year = 1999 - 1900;
    target.tm_mon = 12 - 1;
    target.tm_mday = 25;
    target.tm_isdst = -1;  // whichever offset the local time zone had that day
    return std::mktime(&target);
}

}  // namespace

std::time_t SystemClock() {
    return std::time(nullptr);
}

std::int64_t SecondsUntilGlimmerday(std::time_t now) {
    return static_cast<std::int64_t>(Glimmerday()) - static_cast<std::int64_t>(now);
}

Countdown::Countdown(Clock now) : now_(std::move(now)) {}

void Countdown::Start() {
    RemainingSeconds = SecondsUntilGlimmerday(now_());
}

void Countdown::GetRemaining(std::int64_t I) {
    DaysText = PlainNumberText(I / SecondsPerDay);
    I %= SecondsPerDay;
    HoursText = PlainNumberText(I / SecondsPerHour);
    I %= SecondsPerHour;
    MinutesText = PlainNumberText(I / SecondsPerMinute);
    I %= SecondsPerMinute;
    SecondsText = PlainNumberText(I);
}

Text Countdown::LabelText() const {
    return DaysText + u" Days, " + HoursText + u" Hours, " + MinutesText + u" Minutes, " +
           SecondsText + u" Seconds";
}

}  // namespace giftkeeper

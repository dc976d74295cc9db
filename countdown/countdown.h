// SPDX-License-Identifier: GPL-3.0-or-later
// The countdown to the coming Glimmerday: midnight at the start of the next 25 December, local
// time, by the calendar as it is today.
//
// The seconds left are taken from the clock at start-up; after that each one-second tick of
// Timer1 shows the count and lowers it by one. The count stays at 0 through 25 December, and the
// clock is read again whenever the count and the clock part by more than a few seconds: after a
// suspend, a change of the clock or of summer time, and at the start of 26 December, when the
// count runs to the next year's. The countdown knows nothing of the window: the handlers of
// Timer1 (core/countdown_timer.h) put its text on screen.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

#include "text/text.h"

namespace giftkeeper {

// The current time; tests set their own.
using Clock = std::function<std::time_t()>;

std::time_t SystemClock();

// Seconds from the local date and time at `now` to the start of the coming 25 December, counted
// as calendar values: the days between the two dates times 86400, less the time of day. 0 all
// through 25 December; from 26 December on, the next year's.
std::int64_t SecondsUntilGlimmerday(std::time_t now);

// How far the count may part from the clock before the clock is read again: ticks that come a
// little late are caught up with in one step, never counted twice.
inline constexpr std::int64_t AllowedDrift = 2;

class Countdown {
  public:
    explicit Countdown(Clock now = SystemClock);

    // Takes the seconds left from the clock.
    void Start();

    // Before a tick shows the count: reads the clock again where the count has parted from it by
    // more than AllowedDrift. A tick shows the count a second after it was taken, so the count
    // is one ahead of the clock while they keep together.
    void KeepToTheClock();

    // After a tick has shown the count: one second less, down to 0.
    void CountOneSecond();

    // Splits `seconds` into days, hours, minutes and seconds, each rounded toward zero, so past
    // the target every part is zero or negative.
    void SplitSeconds(std::int64_t seconds);

    // The four texts as last split, each followed by its fixed words, as Label1 shows them.
    Text LabelText() const;

    // Never more than a year and a day of seconds; 64 bits as the clock's own count.
    std::int64_t RemainingSeconds = 0;
    Text DaysText;
    Text HoursText;
    Text MinutesText;
    Text SecondsText;

  private:
    Clock now_;
};

}  // namespace giftkeeper

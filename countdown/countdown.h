// SPDX-License-Identifier: GPL-3.0-or-later
// The countdown to Glimmerday, midnight at the start of 25 December 1999, local time.
//
// The seconds left are taken from the clock once, at start-up; after that each one-second tick
// of Timer1 shows the count and lowers it by one, so late or lost ticks leave it behind the clock.
// Once the day has passed the count runs on into negative numbers. The countdown knows nothing of
// the window: the handlers of Timer1 (core/countdown_timer.h) put its text on screen.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

#include "text/text.h"

namespace giftkeeper {

// The current time; tests set their own.
using Clock = std::function<std::time_t()>;

std::time_t SystemClock();

// Seconds from the local date and time at `now` to the target, counted as calendar values:
// the days between the two dates times 86400, plus the difference of the times of day.
// Negative once the target has passed.
std::int64_t SecondsUntilGlimmerday(std::time_t now);

class Countdown {
  public:
    explicit Countdown(Clock now = SystemClock);

    // Takes the seconds left from the clock.
    void Start();

    // Splits I into days, hours, minutes and seconds, each rounded toward zero, so past the
    // target every part is zero or negative.
    void GetRemaining(std::int64_t I);

    // The four texts as last split, each followed by its fixed words, as Label1 shows them.
    Text LabelText() const;

    // 64 bits: the seconds past the target outgrow 32 bits early in 2068.
    std::int64_t RemainingSeconds = 0;
    Text DaysText;
    Text HoursText;
    Text MinutesText;
    Text SecondsText;

  private:
    Clock now_;
};

}  // namespace giftkeeper

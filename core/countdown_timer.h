// SPDX-License-Identifier: GPL-3.0-or-later
// Timer1, the countdown's timer on the window: turning it on at start-up and its one-second tick,
// which puts the countdown into Label1.
#pragma once

#include "core/window_operations.h"
#include "countdown/countdown.h"

namespace giftkeeper {

// The countdown's start, the first step of Load: takes the seconds left and turns Timer1 on.
void StartCountdown(Countdown& countdown, WindowOperations& window);

// The tick of Timer1: keeps the count to the clock, shows it in Label1, then lowers it by one
// second.
void Timer1_Timer(Countdown& countdown, WindowOperations& window);

}  // namespace giftkeeper

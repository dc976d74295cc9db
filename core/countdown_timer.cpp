// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/countdown_timer.h"

namespace giftkeeper {

// Sets the count before the timer runs; each tick then corrects, shows and lowers it.
void StartCountdown(Countdown& countdown, WindowOperations& window) {
    countdown.Start();
    window.SetTimerEnabled(true);
}

void Timer1_Timer(Countdown& countdown, WindowOperations& window) {
    countdown.KeepToTheClock();
    countdown.SplitSeconds(countdown.RemainingSeconds);
    window.SetCountdownText(countdown.LabelText());
    // Lowered only after the label is set: 10 left shows as 10, leaving 9.
    countdown.CountOneSecond();
}

}  // namespace giftkeeper

// SPDX-License-Identifier: GPL-3.0-or-later
// The program's logic as Form1 holds it, for tests, the fuzz target and the benchmarks: a window
// of the caller's choice, the countdown, and the list browser on both. The clock stands still at
// 1 January 1970, so that nothing here depends on the day it runs.
#pragma once

#include <ctime>
#include <utility>

#include "core/list_browser.h"
#include "countdown/countdown.h"

namespace giftkeeper {

template <typename WindowType>
struct ProgramLogic {
    // The window is made from `arguments`.
    template <typename... Arguments>
    explicit ProgramLogic(Arguments&&... arguments)
        : Window(std::forward<Arguments>(arguments)...) {}
    ProgramLogic(const ProgramLogic&) = delete;
    ProgramLogic& operator=(const ProgramLogic&) = delete;

    WindowType Window;
    giftkeeper::Countdown Countdown{[] { return std::time_t(0); }};
    ListBrowser Browser{Window, Countdown};
};

}  // namespace giftkeeper

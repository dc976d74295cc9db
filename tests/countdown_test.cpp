// SPDX-License-Identifier: GPL-3.0-or-later
// The countdown to 25 December 1999: the start from the clock and the one-second ticks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "countdown/countdown.h"
#include "fake_window.h"
#include "window/countdown_timer.h"

namespace giftkeeper {
namespace {

struct SplitCase {
    std::int64_t seconds;
    Text shown;
};

class GetRemainingTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(GetRemainingTest, TickShowsTheSplitThenCountsDown) {
    FakeWindow window;
    Countdown countdown;
    countdown.RemainingSeconds = GetParam().seconds;
    Timer1_Timer(countdown, window);
    EXPECT_EQ(window.CountdownText, GetParam().shown);
    EXPECT_EQ(countdown.RemainingSeconds, GetParam().seconds - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Splits, GetRemainingTest,
    ::testing::Values(SplitCase{93784, u"1 Days, 2 Hours, 3 Minutes, 4 Seconds"},
                      SplitCase{0, u"0 Days, 0 Hours, 0 Minutes, 0 Seconds"},
                      SplitCase{-90061, u"-1 Days, -1 Hours, -1 Minutes, -1 Seconds"},
                      SplitCase{59, u"0 Days, 0 Hours, 0 Minutes, 59 Seconds"},
                      SplitCase{-86400, u"-1 Days, 0 Hours, 0 Minutes, 0 Seconds"},
                      SplitCase{-2209680001, u"-25575 Days, 0 Hours, 0 Minutes, -1 Seconds"}));

TEST(CountdownTest, GetRemainingLeavesTheCountAlone) {
    FakeWindow window;
    Countdown countdown;
    countdown.RemainingSeconds = 59;
    countdown.GetRemaining(3600);
    EXPECT_EQ(countdown.HoursText, u"1");
    EXPECT_EQ(countdown.RemainingSeconds, 59);
    Timer1_Timer(countdown, window);
    Timer1_Timer(countdown, window);
    EXPECT_EQ(window.CountdownText, u"0 Days, 0 Hours, 0 Minutes, 58 Seconds");
}

// Runs the test in the time zone `zone` and restores the one before.
class TimeZone {
  public:
    explicit TimeZone(const char* zone) {
        if (const char* previous = std::getenv("TZ")) {
            previous_ = previous;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (previous_) {
            setenv("TZ", previous_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

  private:
    std::optional<std::string> previous_;
};

struct StartCase {
    std::string name;
    const char* zone;
    std::time_t now;
    std::int64_t remaining;
};

class CountdownStartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(CountdownStartTest, TakesTheSecondsLeftFromTheClockAndStartsTheTimer) {
    const TimeZone zone(GetParam().zone);
    FakeWindow window;
    Countdown countdown([now = GetParam().now] { return now; });
    StartCountdown(countdown, window);
    EXPECT_EQ(countdown.RemainingSeconds, GetParam().remaining);
    EXPECT_TRUE(window.TimerEnabled);
    EXPECT_EQ(window.CountdownText, u"") << "nothing shows before the first tick";
}

INSTANTIATE_TEST_SUITE_P(Clocks, CountdownStartTest,
                         ::testing::Values(
                             // 2026-12-20 00:00 UTC: 9857 days past.
                             StartCase{"Past", "UTC0", 1797724800, -851644800},
                             // 1999-07-01 00:00 summer time, to midnight in winter time: 177 days
                             // and the hour that the clocks went back.
                             StartCase{"AcrossDaylightSaving", "EST5EDT,M4.1.0,M10.5.0", 930801600,
                                       15296400},
                             // 1999-12-24 23:59:01 local at UTC+1.
                             StartCase{"LastMinute", "CET-1", 946076341, 59},
                             // 2070-01-01 00:00 UTC: beyond a 32-bit count.
                             StartCase{"Past2068", "UTC0", 3155760000, -2209680000}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace giftkeeper

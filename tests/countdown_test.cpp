// SPDX-License-Identifier: GPL-3.0-or-later
// The countdown to 25 December 1999: the start from the clock and the one-second ticks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "core/countdown_timer.h"
#include "countdown/countdown.h"
#include "support/fake_window.h"

namespace giftkeeper {
namespace {

struct SplitCase {
    std::int64_t Seconds;
    Text Shown;
};

class GetRemainingTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(GetRemainingTest, TickShowsTheSplitThenCountsDown) {
    FakeWindow window;
    Countdown countdown;
    countdown.RemainingSeconds = GetParam().Seconds;
    Timer1_Timer(countdown, window);
    EXPECT_EQ(window.CountdownText, GetParam().Shown);
    EXPECT_EQ(countdown.RemainingSeconds, GetParam().Seconds - 1);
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
    std::string Name;
    const char* Zone;
    std::time_t Now;
    std::int64_t Remaining;
};

class CountdownStartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(CountdownStartTest, TakesTheSecondsLeftFromTheClockAndStartsTheTimer) {
    const TimeZone zone(GetParam().Zone);
    FakeWindow window;
    Countdown countdown([now = GetParam().Now] { return now; });
    StartCountdown(countdown, window);
    EXPECT_EQ(countdown.RemainingSeconds, GetParam().Remaining);
    EXPECT_TRUE(window.TimerEnabled);
    EXPECT_EQ(window.CountdownText, u"") << "nothing shows before the first tick";
}

// The time zones as POSIX rules, so that no zone database is needed: central Europe, the US
// east coast under its 1999 rules, Sydney (summer time over the new year) and Lord Howe Island
// (half an hour of summer time).
constexpr const char* Berlin = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* NewYork1999 = "EST5EDT,M4.1.0,M10.5.0";
constexpr const char* Sydney = "AEST-10AEDT,M10.1.0,M4.1.0/3";
constexpr const char* LordHowe = "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0";

// The count is target minus now as local calendar values: the days between the two dates times
// 86400, minus now's time of day. Two instants that show the same local time give the same
// count; the second before and after the clocks jump differ by the jump and a second.
INSTANTIATE_TEST_SUITE_P(
    Clocks, CountdownStartTest,
    ::testing::Values(
        // 2026-12-20 00:00 UTC: 9857 days past.
        StartCase{"Past", "UTC0", 1797724800, -851644800},
        // 1999-07-01 00:00 summer time, to midnight in winter time: 177 days.
        StartCase{"NewYorkSummerToWinter", NewYork1999, 930801600, 15292800},
        // 1999-12-24 23:59:01 in winter time.
        StartCase{"LastMinute", Berlin, 946076341, 59},
        // 2026-07-01 12:00 summer time: 9685 days and 12 hours past.
        StartCase{"BerlinSummer", Berlin, 1782900000, -836827200},
        // 2026-03-29 01:59:59 winter time, and the next second, 03:00:00 summer time.
        StartCase{"BerlinBeforeSpringForward", Berlin, 1774745999, -828669599},
        StartCase{"BerlinAfterSpringForward", Berlin, 1774746000, -828673200},
        // 2026-10-25 02:30 twice: in summer time, and an hour later in winter time.
        StartCase{"BerlinFirstOfTheDoubledHalfHour", Berlin, 1792888200, -846815400},
        StartCase{"BerlinSecondOfTheDoubledHalfHour", Berlin, 1792891800, -846815400},
        // 2026-04-05 02:30 twice, in summer time and then in winter time.
        StartCase{"SydneyFirstOfTheDoubledHalfHour", Sydney, 1775316600, -829276200},
        StartCase{"SydneySecondOfTheDoubledHalfHour", Sydney, 1775320200, -829276200},
        // 2026-10-04 01:59:59 at UTC+10:30, and the next second, 02:30:00 at UTC+11.
        StartCase{"LordHoweBeforeHalfHourForward", LordHowe, 1791041399, -844999199},
        StartCase{"LordHoweAfterHalfHourForward", LordHowe, 1791041400, -845001000},
        // 2040-07-01 12:00 summer time: past the 32-bit clock.
        StartCase{"BerlinSummer2040", Berlin, 2224749600, -1278676800},
        // 2070-01-01 00:00 UTC: beyond a 32-bit count.
        StartCase{"Past2068", "UTC0", 3155760000, -2209680000}),
    [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace giftkeeper

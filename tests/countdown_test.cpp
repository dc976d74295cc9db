// SPDX-License-Identifier: GPL-3.0-or-later
// The countdown to the coming 25 December: the start from the clock, the one-second ticks, and
// the clock read again when the count parts from it.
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

class SplitSecondsTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitSecondsTest, SplitsIntoTheFourPartsWithTheirWords) {
    Countdown countdown;
    countdown.SplitSeconds(GetParam().Seconds);
    EXPECT_EQ(countdown.LabelText(), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(
    Splits, SplitSecondsTest,
    ::testing::Values(SplitCase{93784, u"1 Days, 2 Hours, 3 Minutes, 4 Seconds"},
                      SplitCase{0, u"0 Days, 0 Hours, 0 Minutes, 0 Seconds"},
                      SplitCase{-90061, u"-1 Days, -1 Hours, -1 Minutes, -1 Seconds"},
                      SplitCase{59, u"0 Days, 0 Hours, 0 Minutes, 59 Seconds"},
                      SplitCase{-86400, u"-1 Days, 0 Hours, 0 Minutes, 0 Seconds"},
                      SplitCase{-2209680001, u"-25575 Days, 0 Hours, 0 Minutes, -1 Seconds"}));

// 2026-12-24 23:59:01 UTC, 59 seconds before the day.
constexpr std::time_t FiftyNineSecondsBefore = 1798156741;

TEST(CountdownTest, SplitSecondsLeavesTheCountAlone) {
    FakeWindow window;
    std::time_t clock = FiftyNineSecondsBefore - 1;
    Countdown countdown([&clock] { return ++clock; });
    countdown.RemainingSeconds = 59;
    countdown.SplitSeconds(3600);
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
// east coast under its 1999 rules, Sydney (summer time over the new year and over Glimmerday)
// and Lord Howe Island (half an hour of summer time).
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
        // 2026-12-20 00:00 UTC: five days before.
        StartCase{"FiveDaysBefore", "UTC0", 1797724800, 432000},
        // 2026-12-24 23:59:59 UTC: the last second before.
        StartCase{"LastSecondBefore", "UTC0", 1798156799, 1},
        // 25 December, its first and its last second: 0 all day.
        StartCase{"TheDayItsFirstSecond", "UTC0", 1798156800, 0},
        StartCase{"TheDayItsLastSecond", "UTC0", 1798243199, 0},
        // 2026-12-26 00:00 UTC: the next year's, 364 days on.
        StartCase{"TheDayAfter", "UTC0", 1798243200, 31449600},
        // 2026-12-31 23:59:59 and 2027-01-01 00:00 UTC: the turn of the year changes nothing.
        StartCase{"LastSecondOfTheYear", "UTC0", 1798761599, 30931201},
        StartCase{"FirstSecondOfTheYear", "UTC0", 1798761600, 30931200},
        // 2027-12-26 00:00 UTC: to 2028, a leap year, 365 days on.
        StartCase{"TheDayAfterBeforeALeapYear", "UTC0", 1829779200, 31536000},
        // Sydney in summer time: 2026-12-24 23:59:59, 25 December 00:00, 26 December 00:00.
        StartCase{"SydneyLastSecondBefore", Sydney, 1798117199, 1},
        StartCase{"SydneyTheDay", Sydney, 1798117200, 0},
        StartCase{"SydneyTheDayAfter", Sydney, 1798203600, 31449600},
        // 1999-07-01 00:00 summer time, to midnight in winter time: 177 days.
        StartCase{"NewYorkSummerToWinter", NewYork1999, 930801600, 15292800},
        // 1999-12-24 23:59:01 in winter time.
        StartCase{"LastMinute", Berlin, 946076341, 59},
        // 2026-07-01 12:00 summer time: 176 days and 12 hours before.
        StartCase{"BerlinSummer", Berlin, 1782900000, 15249600},
        // 2026-03-29 01:59:59 winter time, and the next second, 03:00:00 summer time.
        StartCase{"BerlinBeforeSpringForward", Berlin, 1774745999, 23407201},
        StartCase{"BerlinAfterSpringForward", Berlin, 1774746000, 23403600},
        // 2026-10-25 02:30 twice: in summer time, and an hour later in winter time.
        StartCase{"BerlinFirstOfTheDoubledHalfHour", Berlin, 1792888200, 5261400},
        StartCase{"BerlinSecondOfTheDoubledHalfHour", Berlin, 1792891800, 5261400},
        // 2026-04-05 02:30 twice, in summer time and then in winter time.
        StartCase{"SydneyFirstOfTheDoubledHalfHour", Sydney, 1775316600, 22800600},
        StartCase{"SydneySecondOfTheDoubledHalfHour", Sydney, 1775320200, 22800600},
        // 2026-10-04 01:59:59 at UTC+10:30, and the next second, 02:30:00 at UTC+11.
        StartCase{"LordHoweBeforeHalfHourForward", LordHowe, 1791041399, 7077601},
        StartCase{"LordHoweAfterHalfHourForward", LordHowe, 1791041400, 7075800},
        // 2040-07-01 12:00 summer time: past the 32-bit clock.
        StartCase{"BerlinSummer2040", Berlin, 2224749600, 15249600},
        // 2070-01-01 00:00 UTC.
        StartCase{"In2070", "UTC0", 3155760000, 30931200}),
    [](const auto& info) { return info.param.Name; });

// A running count: a clock the test moves, one tick per step.
class CountdownTickTest : public ::testing::Test {
  protected:
    // Ticks once a second until the clock shows `until`; gives what the last tick showed.
    Text TickUntil(std::time_t until) {
        while (clock < until) {
            Tick();
        }
        return window.CountdownText;
    }
    Text Tick() {
        ++clock;
        Timer1_Timer(countdown, window);
        return window.CountdownText;
    }

    const TimeZone zone{"UTC0"};
    FakeWindow window;
    std::time_t clock = 0;
    Countdown countdown{[this] { return clock; }};
};

TEST_F(CountdownTickTest, StaysAtZeroThroughTheDayThenCountsToTheNextYears) {
    clock = 1798156798;  // 2026-12-24 23:59:58
    StartCountdown(countdown, window);
    EXPECT_EQ(Tick(), u"0 Days, 0 Hours, 0 Minutes, 2 Seconds");
    EXPECT_EQ(Tick(), u"0 Days, 0 Hours, 0 Minutes, 1 Seconds");
    EXPECT_EQ(Tick(), u"0 Days, 0 Hours, 0 Minutes, 0 Seconds");
    EXPECT_EQ(TickUntil(1798243199), u"0 Days, 0 Hours, 0 Minutes, 0 Seconds")
        << "0 through 25 December";
    // 26 December 00:00: the clock is read again, and the count runs on from the next year's.
    EXPECT_EQ(Tick(), u"364 Days, 0 Hours, 0 Minutes, 0 Seconds");
    EXPECT_EQ(Tick(), u"363 Days, 23 Hours, 59 Minutes, 59 Seconds");
    EXPECT_EQ(countdown.RemainingSeconds, 31449598);
}

TEST_F(CountdownTickTest, AStartOnTheDayShowsZero) {
    clock = 1798200000;  // 2026-12-25 12:00
    StartCountdown(countdown, window);
    EXPECT_EQ(Tick(), u"0 Days, 0 Hours, 0 Minutes, 0 Seconds");
    EXPECT_EQ(Tick(), u"0 Days, 0 Hours, 0 Minutes, 0 Seconds");
    EXPECT_EQ(countdown.RemainingSeconds, 0);
}

// The clock moves while the timer does not tick (a suspend), or is set back or on: past a few
// seconds the clock is read again; a tick or two late, the count keeps its own pace.
struct DriftCase {
    std::string Name;
    std::time_t Jump;  // the clock's move between two ticks, besides the tick's second
    Text Shown;
};

class CountdownDriftTest : public CountdownTickTest,
                           public ::testing::WithParamInterface<DriftCase> {};

TEST_P(CountdownDriftTest, ReadsTheClockAgainOnlyWhenTheCountHasPartedFromIt) {
    clock = 1797724800;  // 2026-12-20 00:00: 5 days before
    StartCountdown(countdown, window);
    EXPECT_EQ(Tick(), u"5 Days, 0 Hours, 0 Minutes, 0 Seconds");
    clock += GetParam().Jump;
    EXPECT_EQ(Tick(), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(
    Drifts, CountdownDriftTest,
    ::testing::Values(
        DriftCase{"OnTime", 0, u"4 Days, 23 Hours, 59 Minutes, 59 Seconds"},
        DriftCase{"TwoSecondsLate", 2, u"4 Days, 23 Hours, 59 Minutes, 59 Seconds"},
        DriftCase{"ThreeSecondsLate", 3, u"4 Days, 23 Hours, 59 Minutes, 55 Seconds"},
        DriftCase{"AfterASuspendOfAnHour", 3600, u"4 Days, 22 Hours, 59 Minutes, 58 Seconds"},
        DriftCase{"ClockSetBackADay", -86400, u"5 Days, 23 Hours, 59 Minutes, 58 Seconds"},
        DriftCase{"SuspendedOverTheDay", 5 * 86400, u"0 Days, 0 Hours, 0 Minutes, 0 Seconds"}),
    [](const auto& info) { return info.param.Name; });

TEST_F(CountdownTickTest, ASummerTimeChangeWhileRunningIsCaughtUpWith) {
    const TimeZone berlin(Berlin);
    clock = 1774745998;  // 2026-03-29 01:59:58 winter time
    StartCountdown(countdown, window);
    EXPECT_EQ(Tick(), u"270 Days, 22 Hours, 0 Minutes, 2 Seconds");  // at 01:59:59
    // 03:00:00 summer time: the calendar skipped an hour, and so does the count.
    EXPECT_EQ(Tick(), u"270 Days, 21 Hours, 0 Minutes, 0 Seconds");
    EXPECT_EQ(Tick(), u"270 Days, 20 Hours, 59 Minutes, 59 Seconds");
}

}  // namespace
}  // namespace giftkeeper

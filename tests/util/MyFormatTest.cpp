/*
 * Checks how scores, fixed-point numbers and times become text. Most cases are table rows: each
 * row is one test parameter, printed by its PrintTo and compared with the exact expected string.
 * The current number locale belongs to a thread and ScoreShow changes it, so the tests that set a
 * comma locale do so on threads of their own. The frame rate test comes last and needs a world
 * that has run a frame.
 */
#include "util/My.h"
#include "util/NumberLocale.h"

#include "engine/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <thread>

using ironroad::My;
using ironroad::NumberLocale;

namespace {

struct ScoreCase {
    double score;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScoreCase; without it a failing row would be shown as raw bytes.
void PrintTo(const ScoreCase& c, std::ostream* os) { *os << c.score << " -> \"" << c.text << '"'; }

class ScoreShowTable : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(ScoreShowTable, WritesTheShortForm) { EXPECT_EQ(My::ScoreShow(GetParam().score), GetParam().text) << "score " << GetParam().score; }

// A suffix starts at 990 of the unit below, not at 1000: 990000 is 0.99M. Under 100 units one
// decimal is kept and the rest cut off, so 0.99 gives "0.9M" and 99.999 gives "99.9k". From 100
// units up the number is rounded to a whole one, so 100.5 gives "101k". After T come letter pairs,
// one per factor of 1000: aa at 1e15, az 25 steps later at 1e90, then ba at 1e93 and bz at 1e168.
INSTANTIATE_TEST_SUITE_P(Suffixes, ScoreShowTable,
                         ::testing::Values(ScoreCase{0, "0"}, ScoreCase{990, "0.9k"}, ScoreCase{999, "0.9k"}, ScoreCase{1000, "1k"},
                                           ScoreCase{1500, "1.5k"}, ScoreCase{1999, "1.9k"}, ScoreCase{12345, "12.3k"},
                                           ScoreCase{99999, "99.9k"}, ScoreCase{100050, "100k"}, ScoreCase{100500, "101k"},
                                           ScoreCase{123456, "123k"}, ScoreCase{989999, "990k"}, ScoreCase{990000, "0.9M"},
                                           ScoreCase{999999, "0.9M"}, ScoreCase{1234567, "1.2M"}, ScoreCase{2500000000.0, "2.5B"},
                                           ScoreCase{1e12, "1T"}, ScoreCase{1e15, "1aa"}, ScoreCase{1e18, "1ab"}, ScoreCase{1e21, "1ac"},
                                           ScoreCase{1e90, "1az"}, ScoreCase{1e93, "1ba"}, ScoreCase{1e168, "1bz"}));

// Without a suffix the score is rounded to a whole number, halves away from zero: 2.5 gives "3"
// and -2.5 gives "-3". Thus 989.6 reads "990" while 990 itself reads "0.9k". Negative scores get
// no suffix however large, and -0.4 loses its minus sign.
INSTANTIATE_TEST_SUITE_P(BelowTheFirstSuffix, ScoreShowTable,
                         ::testing::Values(ScoreCase{989.4, "989"}, ScoreCase{989.6, "990"}, ScoreCase{2.5, "3"}, ScoreCase{0.4, "0"},
                                           ScoreCase{-0.4, "0"}, ScoreCase{-2.5, "-3"}, ScoreCase{-5000, "-5000"},
                                           ScoreCase{-1234.5, "-1235"}, ScoreCase{-1e20, "-100000000000000000000"}));

// bz is the last suffix, so the number in front of it grows instead: 9.9e170 is 990 units of 1e168
// and stays "990bz".
INSTANTIATE_TEST_SUITE_P(PastTheTable, ScoreShowTable,
                         ::testing::Values(ScoreCase{9.9e170, "990bz"}, ScoreCase{1e171, "1000bz"},
                                           ScoreCase{std::numeric_limits<double>::infinity(), "Infinity"},
                                           ScoreCase{-std::numeric_limits<double>::infinity(), "-Infinity"},
                                           ScoreCase{std::numeric_limits<double>::quiet_NaN(), "NaN"}));

TEST(ScoreShow, IntAndFloatOverloadsWidenFirst) {
    EXPECT_EQ(My::ScoreShow(1500), "1.5k");
    EXPECT_EQ(My::ScoreShow(1500.0f), "1.5k");
    // 2147483647 is 2.147 billion, cut to one decimal.
    EXPECT_EQ(My::ScoreShow(std::numeric_limits<int>::max()), "2.1B");
    // 0.1f widens to 0.10000000149...: still rounds to "0".
    EXPECT_EQ(My::ScoreShow(0.1f), "0");
}

TEST(ScoreShow, SwitchesTheThreadToEnUsAndLeavesItThere) {
    // Runs on its own thread so no other test sees the comma locale.
    std::thread([] {
        NumberLocale comma;
        comma.name = "de-DE";
        comma.decimalSeparator = ",";
        NumberLocale::setCurrent(comma);
        // Proves that the comma locale is in force, without which the checks below would show
        // nothing.
        EXPECT_EQ(ironroad::formatFixed(1.5, 1), "1,5");

        // The point appears although the thread was on the comma locale, because ScoreShow
        // switches the locale before it formats.
        EXPECT_EQ(My::ScoreShow(1500), "1.5k");
        EXPECT_EQ(NumberLocale::current().name, "en-US");
        EXPECT_EQ(ironroad::formatFixed(1.5, 1), "1.5");
    }).join();
}

TEST(NumberLocale, EachThreadStartsWithEnUs) {
    NumberLocale comma;
    comma.decimalSeparator = ",";
    // The join ends the first thread before the second starts, so a locale shared between threads
    // would show up as "0,5" below.
    std::thread([&] { NumberLocale::setCurrent(comma); }).join();
    std::thread([] { EXPECT_EQ(ironroad::formatFixed(0.5, 1), "0.5"); }).join();
}

struct FixedCase {
    double value;
    int decimals;
    const char* text;
};

void PrintTo(const FixedCase& c, std::ostream* os) { *os << c.value << " F" << c.decimals << " -> \"" << c.text << '"'; }

class FormatFixedTable : public ::testing::TestWithParam<FixedCase> {};

// The value is first rounded to 15 significant digits, then to the wanted decimals. 1.005 is
// stored slightly below 1.005; the first rounding restores it, and the half then goes up to
// "1.01".
TEST_P(FormatFixedTable, RoundsAt15DigitsThenHalvesAwayFromZero) {
    const FixedCase& c = GetParam();
    EXPECT_EQ(NumberLocale::enUS().formatFixed(c.value, c.decimals), c.text) << c.value << " F" << c.decimals;
}

// Results that round to zero carry no minus sign, as -0.04 shows. Digits past the fifteenth become
// zeros in large numbers, and a negative count of decimals acts like 0.
INSTANTIATE_TEST_SUITE_P(Cases, FormatFixedTable,
                         ::testing::Values(FixedCase{0, 0, "0"}, FixedCase{0, 2, "0.00"}, FixedCase{-0.0, 1, "0.0"}, FixedCase{0.5, 0, "1"},
                                           FixedCase{1.5, 0, "2"}, FixedCase{-0.5, 0, "-1"}, FixedCase{0.05, 1, "0.1"},
                                           FixedCase{0.04, 1, "0.0"}, FixedCase{-0.04, 1, "0.0"},
                                           // 1.9 is 1.8999999999999999 in binary; 15 digits give 1.9 again.
                                           FixedCase{1.9, 1, "1.9"}, FixedCase{1.005, 2, "1.01"}, FixedCase{9.96, 1, "10.0"},
                                           FixedCase{999.5, 0, "1000"}, FixedCase{123456789012345678.0, 0, "123456789012346000"},
                                           FixedCase{1e-20, 3, "0.000"}, FixedCase{12.25, -1, "12"}));

struct TimeCase {
    float timer;
    const char* text;
};

void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.timer << " s -> \"" << c.text << '"'; }

class TimeMinSecTable : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeMinSecTable, WritesMinutesAndSeconds) {
    EXPECT_EQ(My::TimeMinSec("ignored", GetParam().timer, false), GetParam().text) << "timer " << GetParam().timer;
}

// Seconds are cut, not rounded, and minutes run on past an hour. For -65 both parts are negative,
// -1 and -5, and each gets the "0" put before numbers below ten, hence "0-1:0-5". 1e30 stops at
// the largest int for the minutes, while NaN and infinity give zero.
INSTANTIATE_TEST_SUITE_P(Cases, TimeMinSecTable,
                         ::testing::Values(TimeCase{0, "00:00"}, TimeCase{5.9f, "00:05"}, TimeCase{59.99f, "00:59"}, TimeCase{60, "01:00"},
                                           TimeCase{65, "01:05"}, TimeCase{600, "10:00"}, TimeCase{3600, "60:00"}, TimeCase{6000, "100:00"},
                                           TimeCase{-65, "0-1:0-5"}, TimeCase{-0.5f, "00:00"}, TimeCase{1e30f, "2147483647:00"},
                                           TimeCase{std::numeric_limits<float>::quiet_NaN(), "00:00"},
                                           TimeCase{std::numeric_limits<float>::infinity(), "00:00"}));

TEST(TimeMinSec, FrameRateIsTheTruncatedInverseOfTheGameFrameTime) {
    EXPECT_EQ(My::TimeMinSec("", 65, true), "01:05 0"); // no world: no frame measured
    // TimeMinSec is not handed this world but finds it by itself, so the check without a world has
    // to come before this line.
    engine::World world;
    struct Case {
        double frame;
        float scale;
        const char* text;
    };
    // 1 / 0.0167 is 59.88, cut to 59. At scale 0.5 a 0.02 s frame lasts 0.01 s of game time, which
    // gives 100; at scale 0 the game time is zero and the rate reads 0.
    for (Case c : {Case{1.0 / 60, 1, "01:05 60"}, Case{0.0167, 1, "01:05 59"}, Case{0.02, 1, "01:05 50"}, Case{0.02, 0.5f, "01:05 100"},
                   Case{0.02, 0, "01:05 0"}}) {
        // The scale must be set before the frame runs, since it shapes the game time measured for
        // that frame.
        world.time().setScale(c.scale);
        world.runFrame(c.frame);
        EXPECT_EQ(My::TimeMinSec("", 65, true), c.text) << c.frame << " s at scale " << c.scale;
    }
    EXPECT_EQ(My::TimeMinSec("", 65, false), "01:05");
}

} // namespace

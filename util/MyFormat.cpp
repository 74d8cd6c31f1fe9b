// Number and time formatting of My.

#include "util/My.h"

#include "engine/World.h"
#include "util/NumberLocale.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace ironroad {
namespace {

// Index i stands for a factor of 1000^i.
constexpr std::array<const char*, 57> kSuffixes = {"",   "k",  "M",  "B",  "T",  "aa", "ab", "ac", "ad", "ae", "af", "ag", "ah", "ai", "aj",
                                                   "ak", "al", "am", "an", "ao", "ap", "aq", "ar", "as", "at", "au", "av", "aw", "ax", "ay",
                                                   "az", "ba", "bb", "bc", "bd", "be", "bf", "bg", "bh", "bi", "bj", "bk", "bl", "bm", "bn",
                                                   "bo", "bp", "bq", "br", "bs", "bt", "bu", "bv", "bw", "bx", "by", "bz"};

// Truncates toward zero; out-of-range values are held at the int range's ends and NaN is 0
// (a plain cast of those is undefined behaviour).
int truncateToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

std::string twoDigits(int v) {
    std::string text = std::to_string(v);
    return v <= 9 ? "0" + text : text;
}

// Frames per second of a frame time: a float frame time holds about seven significant digits,
// so the rate is taken to six before it is truncated (1/60 s stored as 0.016666668 gives 60).
int frameRate(float frameSeconds) {
    if (!(frameSeconds > 0)) return 0;
    const double rate = 1.0 / static_cast<double>(frameSeconds);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.5e", rate);
    return truncateToInt(std::strtod(buf, nullptr));
}

} // namespace

std::string My::ScoreShow(double Score) {
    NumberLocale::setCurrent(NumberLocale::enUS());
    const NumberLocale& locale = NumberLocale::current();
    // No suffix describes these; without the check the loop below would never end for them.
    if (std::isnan(Score) || std::isinf(Score)) return locale.formatFixed(Score, 0);

    double a = Score;
    std::size_t i = 0;
    // "Not below 990" rather than "at least 1000": 990..999 show as 0.9k.
    while (!(a < 990) && i + 1 < kSuffixes.size()) {
        a = std::floor(a / 100) / 10;
        ++i;
    }
    const bool whole = a == std::floor(a);
    const int decimals = (i == 0 || whole || a > 100) ? 0 : 1;
    return locale.formatFixed(a, decimals) + kSuffixes[i];
}

std::string My::TimeMinSec(std::string_view Result, float Timer, bool FPSShow) {
    (void)Result;
    const float rest = std::fmod(Timer, 60.0f);
    const int seconds = truncateToInt(rest);
    const int minutes = truncateToInt((Timer - rest) / 60.0f);
    std::string text = twoDigits(minutes) + ":" + twoDigits(seconds);
    if (FPSShow) {
        engine::World* world = engine::World::currentOrNull();
        const float frame = world ? world->time().delta() : 0.0f;
        text += ' ';
        text += std::to_string(frameRate(frame));
    }
    return text;
}

} // namespace ironroad

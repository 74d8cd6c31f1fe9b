/*
 * Checks the engine's float math in three ways: sweeps over argument ranges against the standard
 * library's double functions, a table of special arguments compared bit by bit, and a check that
 * ordinary calls such as std::sin or powf land on the same functions. The sweeps run from a table
 * of function pairs, so functions of two arguments get wrappers that fix one of them. Sweep errors
 * are counted in steps between neighbouring floats, which treats -0 and +0 as equal; the special
 * table tells them apart.
 */
#include "engine/PortableMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <limits>
#include <string>

namespace {

// Maps the bits of each float to a whole number that rises with the value, then takes the
// difference. 0x80000001, the negative value nearest zero, gives -1 and 0x00000001 gives 1, so
// those two are 2 apart. Both zeros give 0. A NaN gets a key like any other bit pattern, so
// callers must test for it themselves.
std::int64_t ulpsApart(float a, float b) {
    auto key = [](float f) {
        // 64 bits, because the distance between a large negative and a large positive float does
        // not fit in a signed 32-bit integer.
        const auto u = static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(f));
        return u & 0x80000000 ? 0x80000000 - u : u; // ordered like the floats, -0 next to +0
    };
    return std::llabs(key(a) - key(b));
}

// Every result against the double library function of the same argument, rounded to float
// (the C library's double functions are within half an ulp, far closer than a float's): at
// most one ulp off, and off at all only where the double result lies within a hair of halfway.
struct Sweep {
    // Also selects behaviour: the sweep test compares it with "log wide" and "pow of a negative",
    // so renaming those rows changes how they are sampled.
    const char* name;
    float (*mine)(float);
    double (*reference)(double);
    float from, to;
};
float pow17(float x) { return ironroad_powf(x, 1.7f); }
// Widens 1.7f instead of using the double 1.7, which is a slightly different exponent and would
// give a reference for another function.
double pow17d(double x) { return std::pow(x, static_cast<double>(1.7f)); }
float powMinus3(float x) { return ironroad_powf(-1.3f, x); }
double powMinus3d(double x) { return std::pow(static_cast<double>(-1.3f), std::round(x)); }
float atan2Over(float y) { return ironroad_atan2f(y, -0.37f); }
double atan2Overd(double y) { return std::atan2(y, static_cast<double>(-0.37f)); }
// Runs the sine sweep through the combined function and compares both outputs with the separate
// ones. A mismatch comes back as NaN, which the sweep's NaN assertion turns into a failure at that
// x.
float sinOfCos(float x) {
    float s, c;
    ironroad_sincosf(x, &s, &c);
    return s == ironroad_sinf(x) && c == ironroad_cosf(x) ? s : std::numeric_limits<float>::quiet_NaN();
}
// The std:: functions are overloaded, so these wrappers give the table one plain double function
// each.
double sind(double x) { return std::sin(x); }
double cosd(double x) { return std::cos(x); }
double tand(double x) { return std::tan(x); }
double asind(double x) { return std::asin(x); }
double acosd(double x) { return std::acos(x); }
double atand(double x) { return std::atan(x); }
double expd(double x) { return std::exp(x); }
double logd(double x) { return std::log(x); }

TEST(PortableMath, RoundsAsTheExactResultDoesAcrossEachRange) {
    const Sweep sweeps[] = {
        {"sin", ironroad_sinf, sind, -40, 40},
        {"sin far", ironroad_sinf, sind, -3e6f, 3e6f},
        {"cos", ironroad_cosf, cosd, -40, 40},
        {"sincos", sinOfCos, sind, -10, 10},
        {"tan", ironroad_tanf, tand, -1.56f, 1.56f},
        {"asin", ironroad_asinf, asind, -1, 1},
        {"acos", ironroad_acosf, acosd, -1, 1},
        {"atan", ironroad_atanf, atand, -60, 60},
        {"atan2", atan2Over, atan2Overd, -5, 5},
        {"exp", ironroad_expf, expd, -104, 88.7f},
        {"log", ironroad_logf, logd, 0, 3},
        {"log wide", ironroad_logf, logd, 1e-37f, 3e38f},
        {"pow", pow17, pow17d, 0, 40},
        {"pow of a negative", powMinus3, powMinus3d, -60, 60},
    };
    for (const Sweep& s : sweeps) {
        SCOPED_TRACE(s.name);
        const int n = 100000;
        int inexact = 0;
        std::int64_t worst = 0;
        // Even steps from 1e-37 to 3e38 would leave almost no small arguments, so this row steps
        // evenly in the logarithm: at t = 0.5 x is about 5.5, the square root of 1e-37 * 3e38, not
        // 1.5e38.
        const bool wide = std::string(s.name) == "log wide";
        for (int i = 0; i <= n; ++i) {
            const double t = static_cast<double>(i) / n;
            float x = wide ? static_cast<float>(std::exp(std::log(s.from) + t * (std::log(s.to) - std::log(s.from))))
                           : static_cast<float>(s.from + t * (s.to - s.from));
            // The steps are 0.0012 wide, so about 833 samples round to the same inner exponent.
            // One exponent with a wrong last bit therefore exceeds the limit of 2 by itself.
            if (std::string(s.name) == "pow of a negative") x = std::round(x); // whole exponents only
            const float got = s.mine(x), want = static_cast<float>(s.reference(x));
            const std::int64_t off = ulpsApart(got, want);
            // Needed beside the distance, since two NaNs with equal bits would count as 0 steps
            // apart. A failure leaves the whole test, so later sweeps do not run.
            ASSERT_FALSE(std::isnan(got)) << x;
            worst = std::max(worst, off);
            inexact += off != 0;
        }
        EXPECT_LE(worst, 1);
        // Counts samples out of 100001, so a function that is one step off more than twice fails
        // even though its worst error is allowed.
        EXPECT_LE(inexact, 2);
    }
}

TEST(PortableMath, SpecialArgumentsGiveTheCLibrarysResults) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float pi = static_cast<float>(M_PI), halfPi = static_cast<float>(M_PI / 2);
    struct Case {
        const char* what;
        float got, want;
    };
    // The calls run while the table is built; the loop below only compares. The last row expects
    // plus infinity because 1e30f, like every finite float of that size, is an even whole number.
    const Case cases[] = {
        {"sin -0", ironroad_sinf(-0.0f), -0.0f},
        {"sin inf", ironroad_sinf(inf), nan},
        {"cos nan", ironroad_cosf(nan), nan},
        {"tan -0", ironroad_tanf(-0.0f), -0.0f},
        {"asin -0", ironroad_asinf(-0.0f), -0.0f},
        {"asin 1.5", ironroad_asinf(1.5f), nan},
        {"acos -1", ironroad_acosf(-1), pi},
        {"acos 1", ironroad_acosf(1), 0},
        {"atan -0", ironroad_atanf(-0.0f), -0.0f},
        {"atan -inf", ironroad_atanf(-inf), -halfPi},
        {"atan2 +0 -1", ironroad_atan2f(0.0f, -1), pi},
        {"atan2 -0 -1", ironroad_atan2f(-0.0f, -1), -pi},
        {"atan2 -0 +0", ironroad_atan2f(-0.0f, 0.0f), -0.0f},
        {"atan2 +0 -0", ironroad_atan2f(0.0f, -0.0f), pi},
        {"atan2 1 0", ironroad_atan2f(1, 0), halfPi},
        {"atan2 -inf -inf", ironroad_atan2f(-inf, -inf), -3 * pi / 4},
        {"atan2 1 -inf", ironroad_atan2f(1, -inf), pi},
        {"atan2 -1 inf", ironroad_atan2f(-1, inf), -0.0f},
        {"atan2 nan 1", ironroad_atan2f(nan, 1), nan},
        {"exp -inf", ironroad_expf(-inf), 0},
        {"exp inf", ironroad_expf(inf), inf},
        {"exp 88.8", ironroad_expf(88.8f), inf},
        {"exp -0", ironroad_expf(-0.0f), 1},
        {"log 1", ironroad_logf(1), 0},
        {"log -0", ironroad_logf(-0.0f), -inf},
        {"log -1", ironroad_logf(-1), nan},
        {"log inf", ironroad_logf(inf), inf},
        {"pow nan 0", ironroad_powf(nan, 0), 1},
        {"pow 1 nan", ironroad_powf(1, nan), 1},
        {"pow -2 3", ironroad_powf(-2, 3), -8},
        {"pow -2 0.5", ironroad_powf(-2, 0.5f), nan},
        {"pow +0 -1", ironroad_powf(0.0f, -1), inf},
        {"pow -0 -3", ironroad_powf(-0.0f, -3), -inf},
        {"pow -0 3", ironroad_powf(-0.0f, 3), -0.0f},
        {"pow -0 2", ironroad_powf(-0.0f, 2), 0.0f},
        {"pow -1 inf", ironroad_powf(-1, inf), 1},
        {"pow 0.5 -inf", ironroad_powf(0.5f, -inf), inf},
        {"pow 2 -inf", ironroad_powf(2, -inf), 0},
        {"pow -inf 3", ironroad_powf(-inf, 3), -inf},
        {"pow -inf -3", ironroad_powf(-inf, -3), -0.0f},
        {"pow -inf 0.5", ironroad_powf(-inf, 0.5f), inf},
        {"pow 2 200", ironroad_powf(2, 200), inf},
        {"pow 2 -200", ironroad_powf(2, -200), 0},
        {"pow 2 -149", ironroad_powf(2, -149), 0x1p-149f},
        {"pow -3 1e30", ironroad_powf(-3, 1e30f), inf},
    };
    for (const Case& c : cases) {
        // NaN differs from itself and may carry various bits, so being NaN is enough. The other
        // rows compare bits, because -0.0f == 0.0f would hide a lost sign.
        if (std::isnan(c.want))
            EXPECT_TRUE(std::isnan(c.got)) << c.what << ": " << c.got;
        else
            EXPECT_EQ(std::bit_cast<std::uint32_t>(c.got), std::bit_cast<std::uint32_t>(c.want)) << c.what << ": " << c.got;
    }
}

// The program's own calls (std:: and glm's float overloads) and the shared physics library's land
// on these functions, not the C library's: the arguments are ones where the desktop's C library
// gives another last bit.
TEST(PortableMath, TakesThePlaceOfTheCLibrarysFunctions) {
    // volatile keeps the compiler from working out the std:: calls at compile time with its own
    // math, which would bypass the functions linked in.
    volatile float a = 0x1.b4e4b2p-4f, b = 0x1.b0d992p-4f, c = -0x1.fab0c4p-1f, d = 0x1.99999ap-4f;
    EXPECT_EQ(std::sin(a), ironroad_sinf(a));
    EXPECT_EQ(std::pow(b, 1.7f), ironroad_powf(b, 1.7f));
    EXPECT_EQ(std::acos(c), ironroad_acosf(c));
    EXPECT_EQ(std::atan2(d, 0.37f), ironroad_atan2f(d, 0.37f));
    // What the physics library calls resolves to the same definitions.
    using F = float (*)(float);
    using F2 = float (*)(float, float);
    // RTLD_DEFAULT searches in the order the dynamic linker uses for global symbols, so equal
    // addresses mean a by-name lookup finds the definition this program uses. The cast to F picks
    // the float signature.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "sinf"), reinterpret_cast<void*>(static_cast<F>(&sinf)));
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "acosf"), reinterpret_cast<void*>(static_cast<F>(&acosf)));
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "atan2f"), reinterpret_cast<void*>(static_cast<F2>(&atan2f)));
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "powf"), reinterpret_cast<void*>(static_cast<F2>(&powf)));
}

} // namespace

/* The float functions of the C maths library that the simulation uses (ours, glm's and the physics
 * library's), computed the same on every platform: the desktop's C library and the browser's
 * give different last bits for some arguments (their sinf, cosf, powf... are different code),
 * and one such bit, fed back through the physics, makes a seeded run drift after some seconds.
 *
 * Each function works in double with only +, -, *, / and sqrt (exactly rounded by IEEE 754 on
 * both, with contraction off) and rounds once to float at the end: within half a unit in the
 * last place but for a few hard cases, and bit-identical everywhere. The C names below are
 * defined in the executable, so they take the place of the C library's for the whole program,
 * the shared physics library included (its calls bind to the executable's definitions).
 *
 * Written in C: the C++ headers declare these names with exception specifications that differ
 * between the two standard libraries. */

#include "engine/PortableMath.h"

#include <stdint.h>
#include <string.h>

static const double kPi = 3.14159265358979323846264338327950288;
static const double kHalfPi = 1.57079632679489661923132169163975144;
static const double kQuarterPi = 0.785398163397448309615660845819875721;
static const double kTwoOverPi = 0.636619772367581343075535053490057448;
/* pi/2 in three parts, the first two of 30 bits: n * part is exact for |n| < 2^23. */
static const double kHalfPi1 = 0x1.921fb54p+0;
static const double kHalfPi2 = 0x1.10b46118p-30;
static const double kHalfPi3 = 0x1.313198a2e037p-61;
static const double kLn2 = 0.693147180559945309417232121458176568;
/* ln 2 in two parts, the first of 32 bits: k * part is exact for |k| < 2^21. */
static const double kLn2Hi = 0x1.62e42feep-1;
static const double kLn2Lo = 0x1.a39ef35793c76p-33;
static const double kSqrt2 = 1.41421356237309504880168872420969808;

static uint64_t bitsOf(double x) {
    uint64_t u;
    memcpy(&u, &x, sizeof u);
    return u;
}
static double fromBits(uint64_t u) {
    double x;
    memcpy(&x, &u, sizeof x);
    return x;
}
static int isNan(double x) { return x != x; }
static int isInf(double x) { return x == x && x - x != x - x; }
static double absOf(double x) { return fromBits(bitsOf(x) & 0x7fffffffffffffffull); }
/* The nearest integer (ties away from zero), for |x| < 2^52. */
static double nearest(double x) {
    const double t = absOf(x) + 0.5;
    const double r = (double)(int64_t)t;
    return x < 0 ? -r : r;
}
/* 2^k as a double, k within the normal range. */
static double twoTo(int k) { return fromBits((uint64_t)(k + 1023) << 52); }

/* sin and cos of r, |r| <= pi/4: their series to r^17 and r^16 (the rest is below 1e-17). */
static double sinSeries(double r) {
    const double r2 = r * r;
    double p = 1.0 / 355687428096000.0; /* 1/17! */
    p = p * r2 - 1.0 / 1307674368000.0;
    p = p * r2 + 1.0 / 6227020800.0;
    p = p * r2 - 1.0 / 39916800.0;
    p = p * r2 + 1.0 / 362880.0;
    p = p * r2 - 1.0 / 5040.0;
    p = p * r2 + 1.0 / 120.0;
    p = p * r2 - 1.0 / 6.0;
    return r == 0 ? r : r + r * r2 * p; /* -0 stays -0 */
}
static double cosSeries(double r) {
    const double r2 = r * r;
    double p = 1.0 / 20922789888000.0; /* 1/16! */
    p = p * r2 - 1.0 / 87178291200.0;
    p = p * r2 + 1.0 / 479001600.0;
    p = p * r2 - 1.0 / 3628800.0;
    p = p * r2 + 1.0 / 40320.0;
    p = p * r2 - 1.0 / 720.0;
    p = p * r2 + 1.0 / 24.0;
    p = p * r2 - 0.5;
    return 1.0 + r2 * p;
}

/* x = n * pi/2 + r with |r| about pi/4 at most; returns n mod 4. */
static int reduce(double x, double* r) {
    if (absOf(x) <= kQuarterPi) {
        *r = x;
        return 0;
    }
    /* Far from zero (floats there are whole numbers), whole turns of a double 2 pi go first,
     * exactly (fmod is exact in every C library): such arguments have no meaningful angle, the
     * result only has to be the same everywhere. */
    if (absOf(x) >= 8388608.0) x = __builtin_fmod(x, 4.0 * kHalfPi);
    const double n = nearest(x * kTwoOverPi);
    *r = ((x - n * kHalfPi1) - n * kHalfPi2) - n * kHalfPi3;
    return (int)((int64_t)n & 3);
}

static void sinCos(double x, double* s, double* c) {
    double r;
    const int q = reduce(x, &r);
    const double sr = sinSeries(r), cr = cosSeries(r);
    switch (q) {
    case 0: *s = sr, *c = cr; break;
    case 1: *s = cr, *c = -sr; break;
    case 2: *s = -sr, *c = -cr; break;
    default: *s = -cr, *c = sr; break;
    }
}

/* atan of t >= 0: 1/t past 1, then two halvings of the angle (tan(a/2) = t / (1 + sqrt(1 + t^2)))
 * to |t| <= tan(pi/16), then the series to t^25. */
static double atanPositive(double t) {
    int inverted = 0;
    if (t > 1) {
        t = 1.0 / t;
        inverted = 1;
    }
    t = t / (1.0 + __builtin_sqrt(1.0 + t * t));
    t = t / (1.0 + __builtin_sqrt(1.0 + t * t));
    const double t2 = t * t;
    double p = 1.0 / 25.0;
    p = p * -t2 + 1.0 / 23.0;
    p = p * -t2 + 1.0 / 21.0;
    p = p * -t2 + 1.0 / 19.0;
    p = p * -t2 + 1.0 / 17.0;
    p = p * -t2 + 1.0 / 15.0;
    p = p * -t2 + 1.0 / 13.0;
    p = p * -t2 + 1.0 / 11.0;
    p = p * -t2 + 1.0 / 9.0;
    p = p * -t2 + 1.0 / 7.0;
    p = p * -t2 + 1.0 / 5.0;
    p = p * -t2 + 1.0 / 3.0;
    p = p * -t2 + 1.0;
    const double a = 4.0 * (t * p);
    return inverted ? kHalfPi - a : a;
}

static double atan2d(double y, double x) {
    if (isNan(x) || isNan(y)) return x + y;
    const int negativeY = bitsOf(y) >> 63, negativeX = bitsOf(x) >> 63;
    double a;
    if (y == 0) {
        a = negativeX ? kPi : 0.0;
    } else if (isInf(x)) {
        a = isInf(y) ? (negativeX ? 3.0 * kQuarterPi : kQuarterPi) : (negativeX ? kPi : 0.0);
    } else if (x == 0 || isInf(y)) {
        a = kHalfPi;
    } else {
        a = atanPositive(absOf(y) / absOf(x));
        if (negativeX) a = kPi - a;
    }
    return negativeY ? -a : a;
}

/* e^x for |x| below about 745 (beyond, the caller has already decided): x = k ln 2 + r, the
 * series of e^r to r^14, times 2^k in two steps (k may pass the normal exponents). */
static double expd(double x) {
    const double k = nearest(x / kLn2);
    const double r = (x - k * kLn2Hi) - k * kLn2Lo;
    double p = 1.0 / 87178291200.0; /* 1/14! */
    p = p * r + 1.0 / 6227020800.0;
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = 1.0 + r + r * r * p;
    const int ki = (int)k, half = ki / 2;
    return p * twoTo(half) * twoTo(ki - half);
}

/* ln x for finite x > 0: x = 2^e m with m in [sqrt(1/2), sqrt(2)), s = (m - 1) / (m + 1),
 * ln m = 2 atanh s by its series to s^25. */
static double logd(double x) {
    int e = 0;
    if (x < 2.2250738585072014e-308) { /* below the normal doubles (not from a float) */
        x *= 18014398509481984.0;      /* 2^54 */
        e = -54;
    }
    const uint64_t u = bitsOf(x);
    e += (int)((u >> 52) & 0x7ff) - 1023;
    double m = fromBits((u & 0x000fffffffffffffull) | 0x3ff0000000000000ull);
    if (m > kSqrt2) {
        m *= 0.5;
        ++e;
    }
    const double s = (m - 1.0) / (m + 1.0), s2 = s * s;
    double p = 1.0 / 25.0;
    p = p * s2 + 1.0 / 23.0;
    p = p * s2 + 1.0 / 21.0;
    p = p * s2 + 1.0 / 19.0;
    p = p * s2 + 1.0 / 17.0;
    p = p * s2 + 1.0 / 15.0;
    p = p * s2 + 1.0 / 13.0;
    p = p * s2 + 1.0 / 11.0;
    p = p * s2 + 1.0 / 9.0;
    p = p * s2 + 1.0 / 7.0;
    p = p * s2 + 1.0 / 5.0;
    p = p * s2 + 1.0 / 3.0;
    const double lnM = 2.0 * s + 2.0 * s * s2 * p;
    return e * kLn2Hi + (e * kLn2Lo + lnM);
}

static const float kNanF = __builtin_nanf("");
static const float kInfF = __builtin_inff();

float ironroad_sinf(float x) {
    if (isInf(x) || isNan(x)) return x - x;
    double s, c;
    sinCos(x, &s, &c);
    return (float)s;
}

float ironroad_cosf(float x) {
    if (isInf(x) || isNan(x)) return x - x;
    double s, c;
    sinCos(x, &s, &c);
    return (float)c;
}

void ironroad_sincosf(float x, float* s, float* c) {
    if (isInf(x) || isNan(x)) {
        *s = *c = x - x;
        return;
    }
    double sd, cd;
    sinCos(x, &sd, &cd);
    *s = (float)sd;
    *c = (float)cd;
}

float ironroad_tanf(float x) {
    if (isInf(x) || isNan(x)) return x - x;
    double s, c;
    sinCos(x, &s, &c);
    return (float)(s / c);
}

float ironroad_atan2f(float y, float x) { return (float)atan2d(y, x); }

float ironroad_atanf(float x) {
    if (isNan(x)) return x;
    const double a = atanPositive(absOf(x));
    return (float)((bitsOf(x) >> 63) ? -a : a); /* -0 too */
}

float ironroad_asinf(float x) {
    if (isNan(x) || absOf(x) > 1) return kNanF;
    const double d = x;
    return (float)atan2d(d, __builtin_sqrt((1.0 - d) * (1.0 + d)));
}

float ironroad_acosf(float x) {
    if (isNan(x) || absOf(x) > 1) return kNanF;
    const double d = x;
    return (float)atan2d(__builtin_sqrt((1.0 - d) * (1.0 + d)), d);
}

float ironroad_expf(float x) {
    if (isNan(x)) return x;
    if (x > 89.0f) return kInfF;
    if (x < -104.0f) return 0.0f;
    return (float)expd(x);
}

float ironroad_logf(float x) {
    if (isNan(x) || x < 0) return kNanF;
    if (x == 0) return -kInfF;
    if (isInf(x)) return x;
    return (float)logd(x);
}

/* 0: y is not a whole number; 1: an odd one; 2: an even one. */
static int wholeKind(float y) {
    if (isInf(y)) return 2;
    if (absOf(y) >= 16777216.0f) return 2; /* every float there is even */
    const int64_t i = (int64_t)y;
    if ((float)i != y) return 0;
    return (i & 1) ? 1 : 2;
}

float ironroad_powf(float x, float y) {
    if (y == 0 || x == 1) return 1.0f;
    if (isNan(x) || isNan(y)) return x + y;
    const int kind = wholeKind(y);
    const int negative = (bitsOf(x) >> 63) && kind == 1; /* the result takes x's sign */
    const double ax = absOf(x);
    if (isInf(y)) {
        if (ax == 1) return 1.0f;
        return (ax < 1) == (y < 0) ? kInfF : 0.0f;
    }
    if (x == 0 || isInf(x)) {
        const int big = (x == 0) == (y < 0);
        const float r = big ? kInfF : 0.0f;
        return negative ? -r : r;
    }
    if (x < 0 && kind == 0) return kNanF;
    const double l = (double)y * logd(ax);
    float r;
    if (l > 89.0)
        r = kInfF;
    else if (l < -104.0)
        r = 0.0f;
    else
        r = (float)expd(l);
    return negative ? -r : r;
}

/* The C library's names, for every caller in the program. */
float sinf(float x) { return ironroad_sinf(x); }
float cosf(float x) { return ironroad_cosf(x); }
void sincosf(float x, float* s, float* c) { ironroad_sincosf(x, s, c); }
float tanf(float x) { return ironroad_tanf(x); }
float atan2f(float y, float x) { return ironroad_atan2f(y, x); }
float atanf(float x) { return ironroad_atanf(x); }
float asinf(float x) { return ironroad_asinf(x); }
float acosf(float x) { return ironroad_acosf(x); }
float expf(float x) { return ironroad_expf(x); }
float logf(float x) { return ironroad_logf(x); }
float powf(float x, float y) { return ironroad_powf(x, y); }

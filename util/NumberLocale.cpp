#include "util/NumberLocale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ironroad {
namespace {

thread_local NumberLocale tCurrent;

constexpr int kSignificant = 15;

} // namespace

const NumberLocale& NumberLocale::enUS() {
    static const NumberLocale locale;
    return locale;
}

const NumberLocale& NumberLocale::current() { return tCurrent; }

void NumberLocale::setCurrent(const NumberLocale& locale) { tCurrent = locale; }

std::string NumberLocale::formatFixed(double value, int decimals) const {
    if (std::isnan(value)) return notANumber;
    if (std::isinf(value)) return value > 0 ? positiveInfinity : negativeInfinity;
    decimals = std::clamp(decimals, 0, 100);

    // 15 significant digits, rounded from the exact binary value: "d.dddddddddddddde+XX".
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*e", kSignificant - 1, std::fabs(value));
    char digits[kSignificant + 1];
    int count = 0;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9' && count < kSignificant) digits[count++] = *p;
    int exponent = (*p == 'e') ? std::atoi(p + 1) : 0;
    // Digits before the decimal point.
    int scale = value == 0 ? 1 : exponent + 1;

    // Round the decimal digits at the requested place, halves away from zero.
    int keep = scale + decimals; // digits that stay
    bool nonZero = false;
    if (keep < 0) {
        count = 0;
    } else if (keep < count) {
        bool up = digits[keep] >= '5';
        count = keep;
        if (up) {
            int i = count - 1;
            for (; i >= 0; --i) {
                if (digits[i] == '9') {
                    digits[i] = '0';
                } else {
                    ++digits[i];
                    break;
                }
            }
            if (i < 0) {
                // 9.99 -> 10.0: a new leading digit.
                for (int j = count; j > 0; --j) digits[j] = digits[j - 1];
                digits[0] = '1';
                ++count;
                ++scale;
            }
        }
    }
    for (int i = 0; i < count; ++i)
        if (digits[i] != '0') nonZero = true;

    auto digitAt = [&](int pos) { return pos >= 0 && pos < count ? digits[pos] : '0'; };
    std::string out;
    out.reserve(static_cast<std::size_t>(std::max(scale, 1) + decimals + 4));
    if (value < 0 && nonZero) out += negativeSign;
    if (scale <= 0) {
        out += '0';
    } else {
        for (int i = 0; i < scale; ++i) out += digitAt(i);
    }
    if (decimals > 0) {
        out += decimalSeparator;
        for (int i = 0; i < decimals; ++i) out += digitAt(scale + i);
    }
    return out;
}

std::string formatFixed(double value, int decimals) { return NumberLocale::current().formatFixed(value, decimals); }

} // namespace ironroad

#pragma once
// The calling thread's number-formatting locale: how this thread writes numbers as text (the
// decimal separator, the minus sign, the texts for infinities and NaN). Each thread has its
// own; a new thread starts with en-US. Only the text formatters of util follow it (My's
// formatters and formatFixed below); the C and C++ standard locales are never touched.

#include <string>

namespace ironroad {

class NumberLocale {
public:
    std::string name = "en-US";
    std::string decimalSeparator = ".";
    std::string negativeSign = "-";
    std::string positiveInfinity = "Infinity";
    std::string negativeInfinity = "-Infinity";
    std::string notANumber = "NaN";

    /// US English: "1234.5", "-3", "Infinity", "-Infinity", "NaN" (no group separators).
    static const NumberLocale& enUS();

    /// The calling thread's locale (en-US until setCurrent is called on this thread).
    static const NumberLocale& current();
    /// Replaces the calling thread's locale for all later formatting on this thread.
    static void setCurrent(const NumberLocale& locale);

    /// `value` in fixed-point notation with `decimals` digits after the separator (negative
    /// counts as 0, more than 100 as 100) and no group separators. The value is first reduced
    /// to 15 significant digits, then rounded to `decimals` with halves away from zero
    /// (2.5 -> "3", -2.5 -> "-3"); a result that rounds to zero has no minus sign. Infinities
    /// and NaN give the locale's texts for them.
    std::string formatFixed(double value, int decimals) const;
};

/// NumberLocale::current().formatFixed(value, decimals).
std::string formatFixed(double value, int decimals);

} // namespace ironroad

#pragma once
// The package's clock: UTC wall time and Unix timestamps in whole seconds.

#include <chrono>
#include <cstdint>
#include <functional>

namespace Tessavo::Helpers {

class DateTimeHelpers {
public:
    using Clock = std::chrono::system_clock; // counts Unix time (UTC, no leap seconds)
    using TimePoint = Clock::time_point;

    DateTimeHelpers() = delete;

    /// The current UTC time (from the clock set by SetClock, else the system clock).
    static TimePoint UtcNow();
    /// The current UTC time in whole seconds since 1970-01-01 00:00:00, truncated toward zero.
    /// The argument plays no part: the stamp is always taken now, when an event URL is built.
    static std::int64_t UnixTimestamp(TimePoint ignored = {});
    /// Replaces the clock (tests pin the time with it); an empty function restores the system clock.
    static void SetClock(std::function<TimePoint()> clock);
};

} // namespace Tessavo::Helpers

/*
 * Supplies the package's time from one replaceable clock, which the timestamps share with UtcNow.
 */
#include "analytics/Helpers/DateTimeHelpers.h"

namespace Tessavo::Helpers {

namespace {
std::function<DateTimeHelpers::TimePoint()>& clockOverride() {
    // Built on the first call, so it is ready even when another static object's constructor asks
    // for the time.
    static std::function<DateTimeHelpers::TimePoint()> clock;
    return clock;
}
} // namespace

DateTimeHelpers::TimePoint DateTimeHelpers::UtcNow() {
    auto& clock = clockOverride();
    // An empty function tests false, which selects the system clock.
    return clock ? clock() : Clock::now();
}

std::int64_t DateTimeHelpers::UnixTimestamp(TimePoint) {
    // duration_cast truncates toward zero, also before 1970.
    return std::chrono::duration_cast<std::chrono::seconds>(UtcNow().time_since_epoch()).count();
}

void DateTimeHelpers::SetClock(std::function<TimePoint()> clock) { clockOverride() = std::move(clock); }

} // namespace Tessavo::Helpers

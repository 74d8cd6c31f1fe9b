#pragma once
// One play session: started when the application comes to the front, ended (and reported) on
// every pause. Its event URL is apiRoot + "/" + Unix time + "/" + seconds component of the
// length + "/" + level.

#include "analytics/Helpers/DateTimeHelpers.h"
#include "analytics/Interfaces/ITessavoEventPathGenerator.h"

#include <cstdint>
#include <string>

namespace Tessavo::Events {

class TessavoSession : public Interfaces::ITessavoEventPathGenerator {
public:
    using TimePoint = Helpers::DateTimeHelpers::TimePoint;
    using Duration = Helpers::DateTimeHelpers::Clock::duration;

    TimePoint StartTime{};
    TimePoint EndTime{};
    /// Level reported with the session; "0" when the session is created.
    std::string Level = "0";

    /// EndTime - StartTime; negative when the clock was set back during the session.
    virtual Duration SessionLength() const { return EndTime - StartTime; }

    /// Set StartTime / EndTime to the current UTC time.
    void Start();
    void End();

    std::string GenerateEventPath(const std::string& apiRoot) const override;

    /// The whole seconds of `span` (truncated toward zero) modulo 60: 0..59, or -59..0 for a
    /// negative span. Minutes and hours are not included (2 min 5 s gives 5).
    static std::int64_t SecondsComponent(Duration span);
};

} // namespace Tessavo::Events

/*
 * Stamps a session's two ends from the package clock and turns the session into its request URL.
 * SessionLength is virtual, so the length piece follows the session's own type.
 */
#include "analytics/Events/TessavoSession.h"

#include "engine/Log.h"

#include <chrono>

namespace Tessavo::Events {

void TessavoSession::Start() { StartTime = Helpers::DateTimeHelpers::UtcNow(); }

void TessavoSession::End() { EndTime = Helpers::DateTimeHelpers::UtcNow(); }

std::int64_t TessavoSession::SecondsComponent(Duration span) {
    // C++ division truncates toward zero and % keeps the dividend's sign: -125 s gives -5.
    return std::chrono::duration_cast<std::chrono::seconds>(span).count() % 60;
}

std::string TessavoSession::GenerateEventPath(const std::string& apiRoot) const {
    const std::string time = std::to_string(Helpers::DateTimeHelpers::UnixTimestamp(EndTime));
    const std::string length = std::to_string(SecondsComponent(SessionLength()));
    // The format supplies the slash after apiRoot. A 125 s session at level "3", sent at Unix time
    // 1000, gives apiRoot/1000/5/3.
    return engine::formatText("{0}/{1}/{2}/{3}", {apiRoot, time, length, Level});
}

} // namespace Tessavo::Events

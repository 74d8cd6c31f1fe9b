/*
 * Passes each progression event to the wrapped service and then reports it to the collector as a
 * GET request that carries everything in its URL. Settings and device identifier are looked up
 * anew for each event, so nothing is kept here between events.
 */
#include "analytics/CollectorProgressionAnalytics.h"

#include "analytics/Helpers/DeviceIdentifier.h"
#include "analytics/Settings.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/http/HttpClient.h"

#include <chrono>

namespace ironroad {

// The base must bring its own final slash. Base "b/", application "a", device "d", time 100, Start
// and "3" give "b/progression/a/d/100/start/3".
std::string CollectorProgressionAnalytics::url(const std::string& base, const std::string& appId, const std::string& device, long long time,
                                               GAProgressionStatus status, const std::string& progression) {
    return base + "progression/" + appId + "/" + device + "/" + std::to_string(time) + "/" + progressionStatusName(status) + "/" +
           progression;
}

void CollectorProgressionAnalytics::addProgressionEvent(GAProgressionStatus status, const std::string& progression) {
    // The wrapped service comes first, so it gets the event even when no request can be made
    // below.
    inner_->addProgressionEvent(status, progression);
    if (status == GAProgressionStatus::Undefined) return; // the local service has said so
    engine::World* world = engine::World::currentOrNull();
    engine::HttpClient* http = world ? world->module<engine::HttpClient>() : nullptr;
    auto settings = Tessavo::Settings::Get();
    if (!http || !settings) {
        engine::log::warning("Progression to the collector: no HTTP client or no analytics settings; event not sent");
        return;
    }
    const long long now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const std::string target = url(settings->Url, settings->AppId, Tessavo::Helpers::DeviceIdentifier::Get(), now, status, progression);
    // The callback holds its own copy of the URL, since the answer may come after this function
    // has returned.
    http->get(target, 10, [target](const engine::HttpResult& r) {
        if (!r.success) engine::log::warning("Failed to send progression " + target + ": " + r.error);
    });
}

} // namespace ironroad

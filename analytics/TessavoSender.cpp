#include "analytics/TessavoSender.h"

#include "analytics/Settings.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/http/HttpClient.h"

namespace Tessavo {

namespace {
void reportFailure(const std::string& uri, const std::string& error, const std::function<void(bool)>& complete) {
    // Calling an empty std::function throws, hence the test.
    if (complete) complete(false);
    engine::log::warning("Failed to ping tessavo " + uri + ": " + error);
}
} // namespace

TessavoSender::TessavoSender(std::string userId, std::shared_ptr<const Settings> settings)
    : _userId(std::move(userId)), _settings(std::move(settings)) {}

std::string TessavoSender::ApiRoot() const {
    const std::string url = _settings ? _settings->Url : std::string();
    const std::string appId = _settings ? _settings->AppId : std::string();
    // With AppId "game" and user "u1" the text ends in "event/game/u1"; no separator is added
    // after Url.
    return url + "event/" + appId + "/" + _userId;
}

void TessavoSender::SendEvents(std::span<const Interfaces::ITessavoEventPathGenerator* const> events) const {
    if (!_settings || _settings->Url.empty()) {
        // No address (the browser page's default): the events stay here, and nothing is asked of
        // the network (an empty root would make every event path relative to the page).
        engine::log::info("Tessavo: no analytics address; events not sent");
        return;
    }
    engine::log::info("Tessavo sending events");
    const std::string apiRoot = ApiRoot();
    for (const Interfaces::ITessavoEventPathGenerator* event : events) {
        if (!event) continue;
        PingUri(event->GenerateEventPath(apiRoot), [](bool) {});
    }
}

void TessavoSender::PingUri(const std::string& uri, std::function<void(bool)> complete) {
    engine::log::info("Sending ping to " + uri);
    engine::World* world = engine::World::currentOrNull();
    engine::HttpClient* http = world ? world->module<engine::HttpClient>() : nullptr;
    if (!http) {
        // Without a client nothing could ever complete the request: report it as failed at once.
        reportFailure(uri, world ? "no HTTP client in this world" : "no world is running", complete);
        return;
    }
    // The callback owns copies of the address and of `complete`, because it runs in a later frame,
    // when the caller's arguments may be gone. It captures nothing of the sender, which may be
    // destroyed meanwhile.
    http->get(uri, static_cast<long>(SendTimeout.count()), [uri, complete = std::move(complete)](const engine::HttpResult& r) {
        if (!r.success) {
            reportFailure(uri, r.error, complete);
            return;
        }
        engine::log::info("Pinged tessavo event");
        if (complete) complete(true);
    });
}

} // namespace Tessavo

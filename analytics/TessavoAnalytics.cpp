#include "analytics/TessavoAnalytics.h"

#include "analytics/DefaultEvents.h"
#include "analytics/LoggingSocialSdk.h"
#include "analytics/Settings.h"
#include "analytics/Tessavo.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/http/HttpClient.h"

namespace Tessavo {

namespace {

struct CustomEventSignal : engine::Signal<const std::string&, const std::string&> {};

struct HubState {
    engine::Signal<> paused;
    engine::Signal<> started;
    engine::Signal<> resumed;
    CustomEventSignal custom;
    std::shared_ptr<const Settings> settings;
    std::shared_ptr<Interfaces::ISocialSdk> socialSdk;
    std::string urlOverride;
    bool initialized = false;
    std::vector<std::shared_ptr<Interfaces::IAnalytics>> analytics;

    HubState() { analytics.push_back(std::make_shared<Tessavo>()); }
    // The back ends unsubscribe when they go, so they must go while the notifications exist.
    ~HubState() { analytics.clear(); }
};

// Lives until Reset or the end of the process (never destroyed at exit: back ends may still be
// referenced by other static objects then).
HubState*& hubSlot() {
    static HubState* slot = nullptr;
    return slot;
}

HubState& hub() {
    HubState*& slot = hubSlot();
    if (!slot) slot = new HubState();
    return *slot;
}

} // namespace

void TessavoAnalytics::Init(std::shared_ptr<const Settings> settings) {
    HubState& h = hub();
    if (!settings) {
        engine::log::error("TessavoAnalytics: no settings given, analytics is off");
        return;
    }
    if (h.initialized) {
        // A second run of the back ends would subscribe them twice and send every event twice.
        engine::log::warning("TessavoAnalytics: already initialized, the second Init is ignored");
        return;
    }
    if (!h.urlOverride.empty()) {
        auto copy = std::make_shared<Settings>(*settings);
        copy->Url = h.urlOverride;
        settings = std::move(copy);
        engine::log::info("TessavoAnalytics: Url replaced by " + h.urlOverride);
    }
    if (engine::World* world = engine::World::currentOrNull()) engine::HttpClient::ensure(*world);
    h.initialized = true;
    h.settings = settings;
    // A copy: a back end's Init could touch the list through analytics().
    auto backEnds = h.analytics;
    for (auto& backEnd : backEnds) backEnd->Init(settings);
    if (!h.socialSdk) h.socialSdk = std::make_shared<LoggingSocialSdk>();
    h.socialSdk->Init();
}

void TessavoAnalytics::ApplicationPaused() {
    engine::log::info("TessavoAnalytics -> ApplicationPaused");
    hub().paused.dispatch();
}

void TessavoAnalytics::ApplicationStarted() {
    engine::log::info("TessavoAnalytics -> ApplicationStarted");
    hub().started.dispatch();
}

void TessavoAnalytics::ApplicationResumed() {
    engine::log::info("TessavoAnalytics -> ApplicationResumed");
    hub().resumed.dispatch();
}

void TessavoAnalytics::CustomEvent(const std::string& eventName, const std::string& value) { hub().custom.dispatch(eventName, value); }

void TessavoAnalytics::SetLevel(std::int32_t level) { CustomEvent(std::string(DefaultEvents::Level), std::to_string(level)); }

engine::ListenerId TessavoAnalytics::SubscribeApplicationPaused(std::function<void()> handler) {
    return hub().paused.add(std::move(handler));
}
engine::ListenerId TessavoAnalytics::SubscribeApplicationStarted(std::function<void()> handler) {
    return hub().started.add(std::move(handler));
}
engine::ListenerId TessavoAnalytics::SubscribeApplicationResumed(std::function<void()> handler) {
    return hub().resumed.add(std::move(handler));
}
engine::ListenerId TessavoAnalytics::SubscribeCustomEvent(std::function<void(const std::string&, const std::string&)> handler) {
    return hub().custom.add(std::move(handler));
}

// Unsubscribing never builds the hub: back ends unsubscribe while it is being torn down.
void TessavoAnalytics::UnsubscribeApplicationPaused(engine::ListenerId id) {
    if (HubState* h = hubSlot()) h->paused.remove(id);
}
void TessavoAnalytics::UnsubscribeApplicationStarted(engine::ListenerId id) {
    if (HubState* h = hubSlot()) h->started.remove(id);
}
void TessavoAnalytics::UnsubscribeApplicationResumed(engine::ListenerId id) {
    if (HubState* h = hubSlot()) h->resumed.remove(id);
}
void TessavoAnalytics::UnsubscribeCustomEvent(engine::ListenerId id) {
    if (HubState* h = hubSlot()) h->custom.remove(id);
}

void TessavoAnalytics::warnUnlessFolderUrl(const std::string& url) {
    if (!url.empty() && url.back() != '/')
        engine::log::warning("TessavoAnalytics: the analytics URL " + engine::escapeControl(url) +
                             " does not end with '/'; \"event/\" is appended to it as it is");
}

void TessavoAnalytics::setUrlOverride(std::string url) {
    warnUnlessFolderUrl(url);
    hub().urlOverride = std::move(url);
}

const std::string& TessavoAnalytics::urlOverride() { return hub().urlOverride; }

void TessavoAnalytics::setSocialSdk(std::shared_ptr<Interfaces::ISocialSdk> sdk) { hub().socialSdk = std::move(sdk); }

bool TessavoAnalytics::initialized() { return hubSlot() && hubSlot()->initialized; }

std::shared_ptr<const Settings> TessavoAnalytics::settings() { return hubSlot() ? hubSlot()->settings : nullptr; }

const std::vector<std::shared_ptr<Interfaces::IAnalytics>>& TessavoAnalytics::analytics() { return hub().analytics; }

void TessavoAnalytics::Reset() {
    // Detached first so that unsubscribing back ends see no hub instead of a half-destroyed one.
    std::unique_ptr<HubState> old(hubSlot());
    hubSlot() = nullptr;
    old.reset();
}

} // namespace Tessavo

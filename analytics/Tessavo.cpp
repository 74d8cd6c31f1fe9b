/*
 * Turns the hub's pause, resume and custom-event notifications into session reports. Init builds
 * the sender, subscribes, reports the application start and opens the first session; from then on
 * a pause reports the current session and a resume replaces it. All reports leave through send,
 * which needs the sender that Init creates.
 */
#include "analytics/Tessavo.h"

#include "analytics/DefaultEvents.h"
#include "analytics/Events/ZeroTessavoSession.h"
#include "analytics/Helpers/DeviceIdentifier.h"
#include "analytics/TessavoAnalytics.h"
#include "engine/Log.h"

namespace Tessavo {

Tessavo::~Tessavo() {
    // The handlers capture this, so they must leave the hub before the object goes. Without a
    // registration the three ids were never assigned.
    if (!registered_) return;
    TessavoAnalytics::UnsubscribeApplicationPaused(pausedId_);
    TessavoAnalytics::UnsubscribeApplicationResumed(resumedId_);
    TessavoAnalytics::UnsubscribeCustomEvent(customId_);
}

void Tessavo::Init(std::shared_ptr<const Settings> settings) {
    engine::log::info("Tessavo initializing");
    // Comes before the zero session, because send drops an event while there is no sender.
    _tessavoSender = std::make_unique<TessavoSender>(Helpers::DeviceIdentifier::Get(), std::move(settings));
    RegisterEvents();
    SendZeroSession();
    auto session = std::make_unique<Events::TessavoSession>();
    session->Start();
    _tessavoSession = std::move(session);
}

void Tessavo::RegisterEvents() {
    if (registered_) return; // subscribing twice would send every event twice
    registered_ = true;
    pausedId_ = TessavoAnalytics::SubscribeApplicationPaused([this] { ApplicationPaused(); });
    resumedId_ = TessavoAnalytics::SubscribeApplicationResumed([this] { ApplicationResumed(); });
    customId_ =
        TessavoAnalytics::SubscribeCustomEvent([this](const std::string& name, const std::string& value) { OnCustomEvent(name, value); });
}

void Tessavo::SendZeroSession() {
    Events::ZeroTessavoSession zero;
    zero.Level = Level;
    zero.Start();
    zero.End();
    // The zero session is a local object, so it never becomes the current session that a pause
    // would report.
    send(zero);
}

void Tessavo::SendApplicationStart() { SendZeroSession(); }

void Tessavo::ApplicationPaused() {
    if (!_tessavoSession) {
        engine::log::warning("Tessavo session empty on pause!");
        return;
    }
    // The session stays in place, so a second pause without a resume sends it again with the same
    // start and a later end.
    _tessavoSession->End();
    send(*_tessavoSession);
}

void Tessavo::ApplicationResumed() {
    auto session = std::make_unique<Events::TessavoSession>();
    session->Start();
    _tessavoSession = std::move(session);
}

void Tessavo::OnCustomEvent(const std::string& eventName, const std::string& value) {
    if (eventName.empty() || !_tessavoSession) return;
    if (eventName != DefaultEvents::Level) return;
    // Two copies serve two uses: the tracker's Level goes into later zero sessions, the session's
    // own into the report at the next pause.
    Level = value;
    _tessavoSession->Level = value;
}

void Tessavo::send(const Events::TessavoSession& session) {
    if (!_tessavoSender) {
        engine::log::warning("Tessavo: event not sent, the tracker is not initialized");
        return;
    }
    // SendEvents takes a group of events, so the single session is wrapped in an array of one
    // pointer; the caller still owns it.
    const Interfaces::ITessavoEventPathGenerator* batch[] = {&session};
    _tessavoSender->SendEvents(batch);
}

} // namespace Tessavo

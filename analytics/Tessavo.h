#pragma once
// The session tracker: sends a zero session when initialised, then ends and sends the current
// session on every pause and opens a new one on every resume. A "level" custom event sets the
// level sent with the current session.

#include "analytics/Events/TessavoSession.h"
#include "analytics/Interfaces/IAnalytics.h"
#include "analytics/TessavoSender.h"
#include "engine/SignalHub.h"

#include <memory>
#include <string>

namespace Tessavo {

class Tessavo final : public Interfaces::IAnalytics {
public:
    Tessavo() = default;
    ~Tessavo() override;
    Tessavo(const Tessavo&) = delete;
    Tessavo& operator=(const Tessavo&) = delete;

    /// Logs "Tessavo initializing", creates the sender with the device identifier, subscribes to
    /// the hub, sends the zero session and opens the first session (level "0").
    void Init(std::shared_ptr<const Settings> settings) override;
    /// Subscribes ApplicationPaused, ApplicationResumed and OnCustomEvent to the hub (not the
    /// started notification). A second call changes nothing.
    void RegisterEvents();
    /// Sends one zero session carrying the tracker's Level; it is not kept.
    void SendZeroSession();
    /// The same as SendZeroSession.
    void SendApplicationStart();
    /// Ends and sends the current session, which stays current. Without one logs
    /// "Tessavo session empty on pause!" and sends nothing.
    void ApplicationPaused();
    /// Replaces the current session with a new started one (level "0"); the old one is not sent.
    void ApplicationResumed();
    /// A "level" event sets Level and the current session's level to `value`; other names, or
    /// no current session, change nothing.
    void OnCustomEvent(const std::string& eventName, const std::string& value);

    /// The last value of a "level" event; "0" at first.
    std::string Level = "0";

    const Events::TessavoSession* currentSession() const { return _tessavoSession.get(); }
    const TessavoSender* sender() const { return _tessavoSender.get(); }

private:
    void send(const Events::TessavoSession& session);

    std::unique_ptr<Events::TessavoSession> _tessavoSession;
    std::unique_ptr<TessavoSender> _tessavoSender;
    bool registered_ = false;
    engine::ListenerId pausedId_, resumedId_, customId_;
};

} // namespace Tessavo

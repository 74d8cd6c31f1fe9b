#pragma once
// The analytics hub: holds the back ends (one Tessavo tracker, made on first use), initialises
// them with the settings and turns the application's lifecycle into notifications they
// subscribe to. Everything is static and runs on the main thread.
//
// Notifications call their handlers in subscription order; one without subscribers does nothing.

#include "analytics/Interfaces/IAnalytics.h"
#include "analytics/Interfaces/ISocialSdk.h"
#include "engine/SignalHub.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Tessavo {

class Settings;

class TessavoAnalytics {
public:
    TessavoAnalytics() = delete;

    /// Stores the settings (with Url replaced by the override when one is set), calls Init on
    /// every back end in order and initialises the social-network SDK. Runs once per run: a
    /// second call, or a null `settings`, logs why and changes nothing.
    static void Init(std::shared_ptr<const Settings> settings);
    /// Log "TessavoAnalytics -> ApplicationPaused" / "... -> ApplicationStarted" /
    /// "... -> ApplicationResumed", then raise the notification.
    static void ApplicationPaused();
    static void ApplicationStarted();
    static void ApplicationResumed();
    /// Raises the custom-event notification; writes no log line.
    static void CustomEvent(const std::string& eventName, const std::string& value);
    /// CustomEvent("level", decimal text of `level`).
    static void SetLevel(std::int32_t level);

    static engine::ListenerId SubscribeApplicationPaused(std::function<void()> handler);
    static engine::ListenerId SubscribeApplicationStarted(std::function<void()> handler);
    static engine::ListenerId SubscribeApplicationResumed(std::function<void()> handler);
    static engine::ListenerId SubscribeCustomEvent(std::function<void(const std::string&, const std::string&)> handler);
    /// Unknown or already removed ids are ignored.
    static void UnsubscribeApplicationPaused(engine::ListenerId id);
    static void UnsubscribeApplicationStarted(engine::ListenerId id);
    static void UnsubscribeApplicationResumed(engine::ListenerId id);
    static void UnsubscribeCustomEvent(engine::ListenerId id);

    /// Replaces Settings.Url for every later Init (the executable's --analytics-url); empty
    /// restores the authored value. The URL should end with "/", as "event/" is appended to it.
    static void setUrlOverride(std::string url);
    /// Logs one warning when `url` does not end with "/" (the requests would go to a sibling path).
    static void warnUnlessFolderUrl(const std::string& url);
    static const std::string& urlOverride();
    /// The social-network SDK initialised by Init (default: LoggingSocialSdk); null restores it.
    static void setSocialSdk(std::shared_ptr<Interfaces::ISocialSdk> sdk);

    static bool initialized();
    /// The settings given to Init (after the override), or null before it.
    static std::shared_ptr<const Settings> settings();
    /// The back ends; builds the list (one Tessavo tracker) on first use.
    static const std::vector<std::shared_ptr<Interfaces::IAnalytics>>& analytics();

    /// Forgets everything: back ends, subscriptions, settings, the override and the SDK. The next
    /// use builds a new tracker. For tests, which start several application runs in one process.
    static void Reset();
};

} // namespace Tessavo

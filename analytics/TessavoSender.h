#pragma once
// Sends events to the collecting service: one HTTP GET per event, all content in the URL,
// no body, a 10-second time-out, nothing retried or stored.

#include "analytics/Interfaces/ITessavoEventPathGenerator.h"

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace Tessavo {

class Settings;

class TessavoSender {
public:
    /// Time-out of every request (whole seconds are used).
    static constexpr std::chrono::seconds SendTimeout{10};

    TessavoSender(std::string userId, std::shared_ptr<const Settings> settings);

    /// Url + "event/" + AppId + "/" + user identifier (missing texts give empty pieces).
    std::string ApiRoot() const;

    /// Logs "Tessavo sending events", then starts one request per element in order, each URL
    /// built just before its request starts. Does not wait for any of them.
    void SendEvents(std::span<const Interfaces::ITessavoEventPathGenerator* const> events) const;

    /// Logs "Sending ping to <uri>" and starts a GET through the running world's HTTP client.
    /// On completion (main thread, a later frame): success logs "Pinged tessavo event" and then
    /// calls complete(true); failure calls complete(false) and then logs
    /// "Failed to ping tessavo <uri>: <error text>". Failed when the transport fails or the status
    /// is 400 or above. `complete` may be empty.
    static void PingUri(const std::string& uri, std::function<void(bool)> complete);

    const std::string& userId() const { return _userId; }

private:
    std::string _userId;
    std::shared_ptr<const Settings> _settings;
};

} // namespace Tessavo

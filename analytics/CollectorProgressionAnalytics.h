#pragma once
// Sends each progression event to the session collector as well, on a path of its own beside
// the session events:
//   GET {Url}progression/{AppId}/{device}/{time}/{status}/{level}
// and hands it on to the service it wraps (the local file). Off unless the executable is asked
// for it (--progression-to-collector); a failed request is logged and dropped, like a session's.

#include "analytics/IProgressionAnalytics.h"

#include <memory>

namespace ironroad {

class CollectorProgressionAnalytics final : public IProgressionAnalytics {
public:
    explicit CollectorProgressionAnalytics(std::shared_ptr<IProgressionAnalytics> inner) : inner_(std::move(inner)) {}

    void initialize() override { inner_->initialize(); }
    void addProgressionEvent(GAProgressionStatus status, const std::string& progression) override;

    /// The request's URL for an event at Unix time `time`.
    static std::string url(const std::string& base, const std::string& appId, const std::string& device, long long time,
                           GAProgressionStatus status, const std::string& progression);

private:
    std::shared_ptr<IProgressionAnalytics> inner_;
};

} // namespace ironroad

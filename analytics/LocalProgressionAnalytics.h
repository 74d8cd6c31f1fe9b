#pragma once
// The default game-analytics service: appends each progression event as one JSON line,
//   {"status":"start","progression":"0"}
// to progression.jsonl in the data folder (created when missing), flushed at once, and writes
// the same line to the log. With no data folder the events go to the log only. A file that
// cannot be written is reported once per failing spell, not once per event.

#include "analytics/IProgressionAnalytics.h"

#include <filesystem>

namespace ironroad {

class LocalProgressionAnalytics final : public IProgressionAnalytics {
public:
    static constexpr const char* FileName = "progression.jsonl";

    /// Empty `dataDir`: the running world's data folder at the moment of each event.
    explicit LocalProgressionAnalytics(std::filesystem::path dataDir = {}) : dataDir_(std::move(dataDir)) {}

    void initialize() override;
    void addProgressionEvent(GAProgressionStatus status, const std::string& progression) override;

    /// The JSON line of one event (without the line end).
    static std::string eventLine(GAProgressionStatus status, const std::string& progression);

private:
    void failed(const std::string& what);

    std::filesystem::path dataDir_;
    bool failing_ = false; ///< the last write failed (said once, until one works)
};

} // namespace ironroad

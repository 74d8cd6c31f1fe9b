#pragma once

#include "analytics/GAProgressionStatus.h"

#include <string>

namespace ironroad {

/// The game-analytics service as the progression bridge uses it.
class IProgressionAnalytics {
public:
    virtual ~IProgressionAnalytics() = default;
    /// Initialises the service with its own configuration; may be called again on every scene load.
    virtual void initialize() = 0;
    /// One progression event with a single progression name and no score.
    virtual void addProgressionEvent(GAProgressionStatus status, const std::string& progression) = 0;
};

} // namespace ironroad

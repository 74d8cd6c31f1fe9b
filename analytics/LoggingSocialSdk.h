#pragma once

#include "analytics/Interfaces/ISocialSdk.h"

namespace Tessavo {

/// The default social-network SDK: there is none on this platform, so initialising it only
/// writes "Social network SDK initialized" to the log.
class LoggingSocialSdk final : public Interfaces::ISocialSdk {
public:
    void Init() override;
};

} // namespace Tessavo

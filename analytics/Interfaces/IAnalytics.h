#pragma once

#include <memory>

namespace Tessavo {
class Settings;
}

namespace Tessavo::Interfaces {

/// An analytics back end driven by the hub (TessavoAnalytics).
class IAnalytics {
public:
    virtual ~IAnalytics() = default;
    /// Called once by TessavoAnalytics::Init with the package's settings (never null).
    virtual void Init(std::shared_ptr<const Settings> settings) = 0;
};

} // namespace Tessavo::Interfaces

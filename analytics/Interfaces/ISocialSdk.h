#pragma once

namespace Tessavo::Interfaces {

/// The social-network SDK as the hub uses it: it is only initialised, with no callbacks and with
/// identifiers from its own configuration.
class ISocialSdk {
public:
    virtual ~ISocialSdk() = default;
    virtual void Init() = 0;
};

} // namespace Tessavo::Interfaces

#pragma once

namespace Vantrel {

/// Marker of a system that takes part in at least one lifecycle step. The four step interfaces
/// derive from it virtually, so a system implementing several holds one IGameSystem.
class IGameSystem {
public:
    virtual ~IGameSystem() = default;
};

} // namespace Vantrel

#pragma once

#include "framework/IGameSystem.h"

namespace Vantrel {

class IUpdating : public virtual IGameSystem {
public:
    /// Runs every frame while the state is current, from one frame after its entry.
    virtual void OnUpdate() = 0;
};

} // namespace Vantrel

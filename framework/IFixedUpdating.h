#pragma once

#include "framework/IGameSystem.h"

namespace Vantrel {

class IFixedUpdating : public virtual IGameSystem {
public:
    /// Runs every physics step while the state is current, from one frame after its entry.
    virtual void OnFixedUpdate() = 0;
};

} // namespace Vantrel

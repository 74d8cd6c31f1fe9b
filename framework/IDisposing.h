#pragma once

#include "framework/IGameSystem.h"

namespace Vantrel {

class IDisposing : public virtual IGameSystem {
public:
    /// Runs when a restarting state is left, and for every state when the game restarts.
    virtual void OnDispose() = 0;
};

} // namespace Vantrel

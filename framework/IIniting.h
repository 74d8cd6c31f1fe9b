#pragma once

#include "framework/IGameSystem.h"

namespace Vantrel {

class IIniting : public virtual IGameSystem {
public:
    /// Runs when the system's state is entered (once, or on every entry of a restarting state).
    virtual void OnInit() = 0;
};

} // namespace Vantrel

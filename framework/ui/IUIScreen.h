#pragma once

#include "framework/EGamestate.h"
#include "framework/ui/IUIElement.h"

namespace Vantrel {

class IUIScreen : public IUIElement {
public:
    /// The state whose screen this is.
    virtual EGamestate Type() const = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
};

} // namespace Vantrel

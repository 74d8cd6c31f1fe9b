#pragma once

namespace Vantrel {

class IUIElement {
public:
    virtual ~IUIElement() = default;
    /// Brings the element's widgets up to date with what it shows.
    virtual void Refresh() = 0;
};

} // namespace Vantrel

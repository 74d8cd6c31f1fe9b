#pragma once
// Base of the UI elements: a component with a rectangle laid out inside its parent widget
// (or the canvas). Anchors are fractions of the parent's rectangle (0,0 top-left .. 1,1
// bottom-right); offsets are pixels of the reference resolution the canvas scales from.
// A widget on an object that is not active in the hierarchy is neither drawn nor clickable.

#include "engine/Component.h"
#include "engine/ui/UiPainter.h"

namespace engine {

class Widget : public Component {
    IRONROAD_CLASS(Widget, Component)
public:
    static void bind(ClassBuilder<Widget>& c);

    Vec2 anchorMin{0, 0};
    Vec2 anchorMax{1, 1};
    Vec2 offsetMin{0, 0};  ///< pixels added to the anchored top-left corner
    Vec2 offsetMax{0, 0};  ///< pixels added to the anchored bottom-right corner
    bool raycastTarget = true;

    /// Screen rectangle from the last layout (pixels, top-left origin).
    const UiRect& screenRect() const { return rect_; }

private:
    friend class UiModule;
    UiRect rect_;
};

} // namespace engine

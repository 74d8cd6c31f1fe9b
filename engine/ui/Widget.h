#pragma once
// Base of the UI elements: a component with a rectangle laid out inside its parent widget
// (or the canvas). Anchors are fractions of the parent's rectangle (0,0 top-left .. 1,1
// bottom-right); offsets are pixels of the reference resolution the canvas scales from.
// A widget on an object that is not active in the hierarchy is neither drawn nor clickable;
// a disabled widget component is not drawn or hit, but its children still are.
//
// The parent rectangle of an object's widgets is that of the first widget on the nearest
// ancestor object that has one (below the canvas), else the canvas's rectangle. A plain Widget
// draws nothing: use it as a layout container.

#include "engine/Component.h"
#include "engine/ui/UiPainter.h"

namespace engine {

class Widget : public Component {
    IRONROAD_CLASS(Widget, Component)
public:
    static void bind(ClassBuilder<Widget>& c);

    Vec2 anchorMin{0, 0};
    Vec2 anchorMax{1, 1};
    Vec2 offsetMin{0, 0};      ///< pixels added to the anchored top-left corner
    Vec2 offsetMax{0, 0};      ///< pixels added to the anchored bottom-right corner
    bool raycastTarget = true; ///< the pointer hits it (and blocks what lies under it)

    /// Screen rectangle from the last layout (pixels, top-left origin).
    const UiRect& screenRect() const { return rect_; }
    /// Screen pixels per reference pixel in the last layout (its canvas's scale).
    float layoutScale() const { return scale_; }

    /// Draws the widget into screenRect(). Called by the UI module in hierarchy order.
    virtual void paint(UiPainter& painter) const {}

private:
    friend class UiModule;
    UiRect rect_;
    float scale_ = 1;
};

} // namespace engine

#pragma once
// The UI layer of the frame loop.
//
// beginFrame: lays out every enabled canvas of the world (its screen size is read every frame,
//   so a resized window re-flows) and handles the primary pointer from the world's Input
//   module (add Input before this module). A button is clicked when the pointer went down over
//   it and is released over it; the click's method and listeners run here, before physics and
//   the per-frame steps.
// render: lays out again (objects and the camera moved during the frame) and draws through
//   the painter given to setPainter, if any. A renderer that draws the UI inside its own pass
//   calls draw() instead and sets no painter.
// Widgets are hit topmost first: the last drawn under the pointer with raycastTarget on wins,
// and a press reaches the nearest Button on it or its ancestors below the canvas. Layout and
// drawing allocate nothing once the lists have grown.

#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/WorldModule.h"
#include "engine/ui/UiPainter.h"

#include <vector>

namespace engine {

class Button;
class Canvas;
class SceneObject;
class Widget;
class World;

class UiModule : public WorldModule {
public:
    void setPainter(UiPainter* painter) { painter_ = painter; }
    UiPainter* painter() const { return painter_; }

    /// Lays out every canvas of `world` now (Widget::screenRect, Canvas::screenRect).
    void layout(World& world);
    /// Lays out and draws every visible widget through `painter`.
    void draw(World& world, UiPainter& painter);

    /// The topmost widget with raycastTarget under a screen point, from the last layout
    /// (valid until objects are destroyed); null when none.
    Widget* widgetAt(Vec2 screenPixels) const;
    /// The pointer was over a raycast target in this frame's begin step.
    bool pointerOverUi() const { return pointerOverUi_; }
    /// The button held down by the pointer, or null.
    Button* pressedButton() const;

    void beginFrame(World& world) override;
    void render(World& world) override;
    void sceneUnloading(World& world) override;

private:
    struct Entry {
        Widget* widget;
        Canvas* canvas;
    };
    void layoutTree(SceneObject& object, const UiRect& parent, float scale, Canvas& canvas);
    Button* buttonFor(Widget* hit) const;
    void setPressed(Button* b);

    UiPainter* painter_ = nullptr;
    std::vector<Canvas*> canvases_;
    std::vector<Entry> entries_; // draw order
    Ref<Button> pressed_;
    bool pointerOverUi_ = false;
};

} // namespace engine

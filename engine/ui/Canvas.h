#pragma once
// The root of a tree of widgets. Every widget on the canvas's object and its descendants is
// laid out inside the canvas's rectangle (a descendant with a Canvas of its own starts a
// separate tree).
//
// ScreenSpace: the rectangle is the whole screen. Reference pixels (widget offsets, font sizes)
//   become screen pixels by one scale: the screen-to-reference ratio of the width
//   (matchWidthOrHeight 0), of the height (1), or a blend of the two on a log scale between.
//   With fitInside the scale is at most the height's ratio too, so a screen wider than the
//   reference (a landscape window) shrinks the layout to its height instead of letting text
//   authored for a tall screen run into its neighbours.
// WorldSpace: a rectangle of `size` reference pixels centred on the canvas object and facing
//   the screen, one reference pixel being lossyScale().x world units; it is projected with the
//   main camera each layout (health bars over enemies) and hidden when behind the near plane.
//
// Canvases draw world-space ones first (farther first among equal sortOrder), then screen-space
// ones; each group in ascending sortOrder, later on top; input goes to the topmost first.

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/ui/UiPainter.h"

namespace engine {

enum class CanvasMode { ScreenSpace, WorldSpace };

class Canvas : public Component {
    IRONROAD_CLASS(Canvas, Component)
public:
    static void bind(ClassBuilder<Canvas>& c);
    ~Canvas() override;

    CanvasMode mode = CanvasMode::ScreenSpace;
    Vec2 referenceResolution{1080, 1920}; ///< ScreenSpace: the resolution the screen was authored for
    float matchWidthOrHeight = 0;         ///< ScreenSpace: 0 keeps the width, 1 the height
    bool fitInside = false;               ///< ScreenSpace: never larger than the height allows
    int sortOrder = 0;
    Vec2 size{100, 100}; ///< WorldSpace: the rectangle in reference pixels

    /// ScreenSpace scale for a screen of width x height pixels.
    float scaleFor(int width, int height) const;

    /// From the last layout: the canvas rectangle on screen, its scale, whether it was shown.
    const UiRect& screenRect() const { return rect_; }
    float layoutScale() const { return scale_; }
    bool visible() const { return visible_; }
    /// WorldSpace: distance along the main camera's view axis in the last layout.
    float depth() const { return depth_; }

protected:
    void onEnabled() override;
    void onDisabled() override;
    void onDestroyed() override;

private:
    friend class UiModule;
    void leaveLiveList();
    UiRect rect_;
    float scale_ = 1;
    float depth_ = 0;
    bool visible_ = false;
    std::uint64_t enableSerial_ = 0;
    bool listed_ = false;
};

} // namespace engine

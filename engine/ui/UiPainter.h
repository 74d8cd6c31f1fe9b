#pragma once
// What the UI layer needs from the renderer to draw itself. The renderer implements it; with
// no renderer (headless without a screenshot) the UI lays out and handles input but draws
// nothing. Coordinates are screen pixels from the top-left corner.

#include "engine/Color.h"
#include "engine/Math.h"

#include <memory>
#include <string_view>

namespace engine {

class Texture;

struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
};

enum class TextAlign { Left, Center, Right };

/// A colour as it can be shown: components within 0..1 (an alpha above 1 is opaque).
inline Color displayColor(const Color& c) {
    auto clamp01 = [](float v) { return v < 0 ? 0.0f : v > 1 ? 1.0f : v; };
    return {clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(c.a)};
}

class UiPainter {
public:
    virtual ~UiPainter() = default;
    /// A filled rectangle; with a texture, the picture tinted by the colour.
    virtual void fillRect(const UiRect& rect, const Color& color, const Texture* picture = nullptr) = 0;
    /// One line of text whose top edge is at rect.y, aligned within rect's width.
    virtual void drawText(const UiRect& rect, std::string_view text, float pixelSize, const Color& color, TextAlign align) = 0;
    /// Width in pixels of one line of text at a size.
    virtual float measureText(std::string_view text, float pixelSize) = 0;
};

} // namespace engine

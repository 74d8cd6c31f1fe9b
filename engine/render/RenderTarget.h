#pragma once
// An off-screen picture to draw into: a colour buffer (RGBA8) and a depth buffer of a size.
// One target is current at a time (or none: drawing goes to the window). Pixel rectangles are
// given from the top-left corner, and pixels read back come row 0 at the top.
//
//   RenderTarget target(64, 64, 32);
//   target.makeCurrent();
//   RenderTarget::clear({0, 0, 0, 0});
//   RenderTarget::drawTexture(picture);           // scaled over the whole target
//   RenderTarget::readPixels(0, 0, 64, 64, out);  // into a Texture's memory
//
// Everything here needs the platform layer's GL context: without one the constructor throws
// and the static calls log a line and do nothing.

#include "engine/Color.h"
#include "engine/ui/UiPainter.h"

#include <cstdint>
#include <vector>

namespace engine {

class Texture;

class RenderTarget {
public:
    /// depthBits: 0 (none), 16, 24 or 32. Throws std::runtime_error naming the size and the
    /// framebuffer status when GL refuses it.
    RenderTarget(int width, int height, int depthBits = 24);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int depthBits() const { return depthBits_; }
    /// The colour buffer as a GL texture name (for drawing the target elsewhere).
    unsigned colorTexture() const { return color_; }

    /// Draws into this target from now on; the viewport covers all of it.
    void makeCurrent();
    /// The current target, or null when drawing goes to the window.
    static RenderTarget* current();
    /// Draws into the window again; its size (the viewport) is what the caller's screen says.
    static void makeWindowCurrent(int windowWidth, int windowHeight);
    /// Size of whatever is current (for the window: the size given to makeWindowCurrent, 0 x 0
    /// before any).
    static int currentWidth();
    static int currentHeight();

    /// Clears the current target's colour (and depth).
    static void clear(const Color& color, bool depth = true);
    /// Draws `picture` tinted by `tint` over `rect` of the current target in a projection
    /// with (0, 0) at the top-left and (1, 1) at the bottom-right corner: the default rect fills
    /// the target. No depth test; blending off (the picture's pixels replace the target's).
    static void drawTexture(Texture& picture, const UiRect& rect = {0, 0, 1, 1}, const Color& tint = {1, 1, 1, 1});
    /// Draws another target's colour scaled over the whole current target, upright, blending
    /// off (a smaller 3D pass scaled up to the window): each pixel the nearest source pixel
    /// when the sizes are whole multiples of the source's, else bilinear. `source` must not be
    /// current.
    static void drawTarget(const RenderTarget& source);
    /// Reads a rectangle of the current target into `into` at (dstX, dstY); pixels that fall
    /// outside `into` are dropped. `into` is marked for upload again. False with a log line
    /// when the rectangle leaves the target or GL fails.
    static bool readPixels(int x, int y, int width, int height, Texture& into, int dstX = 0, int dstY = 0);
    /// The whole current target, RGBA8, row 0 at the top. `out` keeps its capacity.
    static bool readPixels(std::vector<std::uint8_t>& out, int& width, int& height);

private:
    /// `tint` null: a plain copy.
    static void drawColor(unsigned texture, const UiRect& rect, const Color* tint, bool flip);
    int width_ = 0, height_ = 0, depthBits_ = 0;
    mutable bool nearest_ = false; // the colour's filter: bilinear as made, drawTarget switches it
    unsigned fbo_ = 0, color_ = 0, depth_ = 0;
    std::uint64_t context_ = 0;
};

} // namespace engine

#pragma once
// A TrueType font baked once into a picture (the atlas) for drawing text: the printable ASCII
// and Latin-1 characters (code points 32..255; others show as '?'). Text is UTF-8. Works
// without a GL context (measuring, laying out); the atlas texture uploads on first draw.
// The atlas also holds a small white block, so plain rectangles and text share one texture.

#include "engine/Math.h"

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

class Texture;

class Font {
public:
    /// The font the UI uses: fonts/DejaVuSans.ttf under the assets folder when present, else
    /// the system's DejaVu Sans.
    static std::filesystem::path defaultPath(const std::filesystem::path& assetsRoot);
    /// Reads and bakes a .ttf at `bakePixelSize`; throws std::runtime_error naming the file.
    static std::unique_ptr<Font> load(const std::filesystem::path& ttf, float bakePixelSize = 48);
    ~Font();

    struct GlyphQuad {
        float x0, y0, x1, y1; ///< screen pixels, y down
        float u0, v0, u1, v1; ///< atlas coordinates, v = 0 at the top row
    };

    /// Width in pixels of one line at a pixel size (the height of the em box).
    float measure(std::string_view utf8, float pixelSize) const;
    /// Distance from the top of a line to its baseline, in pixels.
    float ascent(float pixelSize) const { return ascent_ * pixelSize / bakeSize_; }
    float lineHeight(float pixelSize) const { return (ascent_ - descent_ + lineGap_) * pixelSize / bakeSize_; }

    /// Calls emit(const GlyphQuad&) for every visible glyph of one line whose top edge is at
    /// `top` and which starts at `left`.
    template <class Emit> void layout(std::string_view utf8, float pixelSize, float left, float top, Emit&& emit) const {
        float scale = pixelSize / bakeSize_;
        float pen = left;
        float baseline = top + ascent_ * scale;
        std::size_t i = 0;
        while (i < utf8.size()) {
            const Glyph& g = glyph(nextCodePoint(utf8, i));
            if (g.x1 > g.x0) {
                GlyphQuad q;
                q.x0 = pen + g.xoff * scale;
                q.y0 = baseline + g.yoff * scale;
                q.x1 = q.x0 + static_cast<float>(g.x1 - g.x0) * scale;
                q.y1 = q.y0 + static_cast<float>(g.y1 - g.y0) * scale;
                q.u0 = static_cast<float>(g.x0) / static_cast<float>(atlasSize_);
                q.v0 = static_cast<float>(g.y0) / static_cast<float>(atlasSize_);
                q.u1 = static_cast<float>(g.x1) / static_cast<float>(atlasSize_);
                q.v1 = static_cast<float>(g.y1) / static_cast<float>(atlasSize_);
                emit(q);
            }
            pen += g.xadvance * scale;
        }
    }

    Texture& atlas() { return *atlas_; }
    /// Atlas coordinates inside the white block.
    Vec2 whiteUv() const { return whiteUv_; }

    /// Decodes one UTF-8 code point at `i` and moves past it; malformed bytes give U+FFFD.
    static char32_t nextCodePoint(std::string_view s, std::size_t& i);

private:
    struct Glyph {
        unsigned short x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        float xoff = 0, yoff = 0, xadvance = 0;
    };
    Font() = default;
    const Glyph& glyph(char32_t c) const {
        if (c >= 32 && c <= 255 && !(c >= 127 && c < 160)) return glyphs_[c - 32];
        return glyphs_['?' - 32];
    }

    float bakeSize_ = 48;
    float ascent_ = 0, descent_ = 0, lineGap_ = 0; // at the bake size
    int atlasSize_ = 1024;
    std::vector<Glyph> glyphs_; // code points 32..255
    std::shared_ptr<Texture> atlas_;
    Vec2 whiteUv_{0, 0};
};

} // namespace engine

/*
 * Bakes a TrueType file into one square atlas with per-glyph metrics, and measures UTF-8 text from
 * them. load() fills everything once at the bake size. measure() and the header's layout() then
 * walk a string with nextCodePoint(), look each code point up through glyph() and scale by
 * pixelSize / bakeSize_, so a measured width matches the advance of the laid-out text.
 */
#include "engine/render/Font.h"

#include "engine/FileRead.h"
#include "engine/render/Texture.h"

#include <stb_truetype.h>

#include <stdexcept>

namespace engine {

std::filesystem::path Font::defaultPath(const std::filesystem::path& assetsRoot) {
    std::filesystem::path own = assetsRoot / "fonts" / "DejaVuSans.ttf";
    // The error_code overload makes a failed lookup count as "not there" instead of throwing, so
    // the system path is returned.
    std::error_code ec;
    if (std::filesystem::is_regular_file(own, ec)) return own;
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

Font::~Font() = default;

std::unique_ptr<Font> Font::load(const std::filesystem::path& ttf, float bakePixelSize) {
    std::string bytes;
    try {
        bytes = readFileBytes(ttf);
    } catch (const FileReadError& e) {
        throw std::runtime_error(ttf.string() + ": cannot open the font file (" + e.reason() + ")");
    }
    std::vector<unsigned char> data(bytes.begin(), bytes.end());
    if (data.empty()) throw std::runtime_error(ttf.string() + ": the font file is empty");

    // info keeps a pointer into data, so data has to outlive each stbtt call that uses info.
    stbtt_fontinfo info;
    int offset = stbtt_GetFontOffsetForIndex(data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info, data.data(), offset)) throw std::runtime_error(ttf.string() + ": not a TrueType font");

    std::unique_ptr<Font> font(new Font());
    font->bakeSize_ = bakePixelSize;
    // The browser build ships only these glyphs (cmake/web/WebPage.cmake cuts the font to them).
    constexpr int kFirst = 32, kCount = 224;
    std::vector<stbtt_bakedchar> baked(kCount);
    std::vector<unsigned char> coverage;
    int rowsUsed = -1;
    // Tries 512, 1024, 2048 and 4096 until all glyphs fit; stb returns a positive row count only
    // then. A 512 atlas with 510 rows used exceeds 508, so it counts as a failure and 1024 is
    // tried.
    for (int size = 512; size <= 4096 && rowsUsed <= 0; size *= 2) {
        coverage.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0);
        rowsUsed = stbtt_BakeFontBitmap(data.data(), offset, bakePixelSize, coverage.data(), size, size, kFirst, kCount, baked.data());
        font->atlasSize_ = size;
        // The white block needs a few free rows below the glyphs.
        if (rowsUsed > size - 4) rowsUsed = -1;
    }
    if (rowsUsed <= 0) throw std::runtime_error(ttf.string() + ": the glyphs do not fit a 4096 x 4096 atlas");

    float scale = stbtt_ScaleForPixelHeight(&info, bakePixelSize);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    // stb's descent is normally negative, which is why lineHeight() subtracts it.
    font->ascent_ = static_cast<float>(ascent) * scale;
    font->descent_ = static_cast<float>(descent) * scale;
    font->lineGap_ = static_cast<float>(gap) * scale;

    font->glyphs_.resize(kCount);
    for (int i = 0; i < kCount; ++i) {
        const stbtt_bakedchar& b = baked[static_cast<std::size_t>(i)];
        // Index i holds code point 32 + i, matching glyph()'s c - 32: 'A' (65) sits at 33.
        font->glyphs_[static_cast<std::size_t>(i)] = {b.x0, b.y0, b.x1, b.y1, b.xoff, b.yoff, b.xadvance};
    }

    const int n = font->atlasSize_;
    font->atlas_ = std::make_shared<Texture>(n, n, Color{1, 1, 1, 0});
    auto& px = font->atlas_->mutablePixels();
    // Only alpha carries the glyph shapes; the colour stays white everywhere.
    for (std::size_t i = 0; i < coverage.size(); ++i) px[i * 4 + 3] = coverage[i];
    // A 4x4 white block in the bottom-right corner; sampled at its centre.
    for (int y = n - 4; y < n; ++y)
        for (int x = n - 4; x < n; ++x)
            px[(static_cast<std::size_t>(y) * static_cast<std::size_t>(n) + static_cast<std::size_t>(x)) * 4 + 3] = 255;
    // n - 2 is the corner shared by the block's four middle texels, so bilinear filtering blends
    // white alone; for n = 512 it gives 510 / 512.
    font->whiteUv_ = {(static_cast<float>(n) - 2) / static_cast<float>(n), (static_cast<float>(n) - 2) / static_cast<float>(n)};
    font->atlas_->setFilter(FilterMode::Bilinear);
    return font;
}

float Font::measure(std::string_view utf8, float pixelSize) const {
    float width = 0;
    std::size_t i = 0;
    while (i < utf8.size()) width += glyph(nextCodePoint(utf8, i)).xadvance;
    return width * pixelSize / bakeSize_;
}

// Needs i < s.size(). It consumes at least one byte even on malformed input, so callers' loops
// end.
char32_t Font::nextCodePoint(std::string_view s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i++);
    if (c < 0x80) return c;
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) return 0xFFFD; // a stray continuation byte or an invalid lead
    // Strips the lead byte's length bits. For C3 A9, extra is 1: C3 & 1F = 3, then (3 << 6) | 29
    // hex = 233, "é".
    char32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // A truncated sequence is one replacement character; the byte that broke it starts
        // the next one.
        if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    return cp;
}

} // namespace engine

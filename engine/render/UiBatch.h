#pragma once
// The renderer's side of the UI: collects rectangles, pictures and text in painter's order
// (later calls draw over earlier ones) and draws them in as few calls as the textures allow.
// begin() starts a frame of the given size in pixels, the UI layer paints, flush() draws.
// measureText works with no GL context at all.

#include "engine/ui/UiPainter.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace engine {

class Font;
class ShaderProgram;
class Texture;

class UiBatch final : public UiPainter {
public:
    /// Loads the font; a missing font is logged once and text is then not drawn.
    explicit UiBatch(const std::filesystem::path& fontFile);
    ~UiBatch() override;
    UiBatch(const UiBatch&) = delete;
    UiBatch& operator=(const UiBatch&) = delete;

    void fillRect(const UiRect& rect, const Color& color, const Texture* picture = nullptr) override;
    void drawText(const UiRect& rect, std::string_view text, float pixelSize, const Color& color, TextAlign align) override;
    float measureText(std::string_view text, float pixelSize) override;

    /// Starts collecting for a target of `width` x `height` pixels.
    void begin(int width, int height);
    /// Draws what was collected into the current target (blended, no depth) and empties the batch.
    void flush();
    std::size_t quadCount() const { return vertices_.size() / 4; }
    std::size_t drawCallsLastFlush() const { return drawCalls_; }
    Font* font() const { return font_.get(); }

private:
    struct Vertex {
        float x, y, u, v, r, g, b, a;
    };
    struct Run {
        Texture* texture; // null: the font atlas
        std::uint32_t firstQuad, quadCount;
    };
    void addQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, const Color& c, Texture* texture);
    void ensureGpu();

    std::unique_ptr<Font> font_;
    std::shared_ptr<Texture> white_; // for rectangles when there is no font atlas
    std::vector<Vertex> vertices_;
    std::vector<Run> runs_;
    int width_ = 1, height_ = 1;
    std::size_t drawCalls_ = 0;

    std::unique_ptr<ShaderProgram> program_;
    unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
    std::size_t gpuQuads_ = 0; // capacity of the GPU buffers in quads
    int uScreen_ = -1, uTexture_ = -1;
    std::uint64_t context_ = 0;
};

} // namespace engine

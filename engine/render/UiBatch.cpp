/*
 * Turns UI painting calls into textured quads and draws them in one pass. begin() sets the target
 * size and empties the lists, the painting calls append four vertices per quad through addQuad(),
 * and flush() sends the vertices and issues one indexed draw per run. A run is a stretch of
 * consecutive quads sharing a texture, and a null texture stands for the font atlas. GL objects
 * are created in flush(), so collecting and measuring need no context. Runs hold plain pointers,
 * so a picture passed to fillRect() has to live until flush().
 */
#include "engine/render/UiBatch.h"

#include "engine/Log.h"
#include "engine/render/Font.h"
#include "engine/render/GlState.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Texture.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>

namespace engine {
namespace {

// Maps pixels to clip space and flips y: on an 800 x 600 target, (0, 0) becomes (-1, 1) and (400,
// 300) becomes (0, 0).
const char* kUiVertex = R"(
layout(location = 0) in vec2 a_position;  // pixels from the top-left
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = vec4(a_position.x / u_screen.x * 2.0 - 1.0, 1.0 - a_position.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";

const char* kUiFragment = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 o_color;
void main() { o_color = texture(u_texture, v_uv) * v_color; }
)";

} // namespace

UiBatch::UiBatch(const std::filesystem::path& fontFile) {
    try {
        font_ = Font::load(fontFile);
    } catch (const std::exception& e) {
        log::error(formatText("UI text will not be drawn: {0}", {e.what()}));
        // Without an atlas there is no white texel to borrow, so rectangles get their own texture.
        // Creating it touches memory only; the upload waits for flush().
        white_ = std::make_shared<Texture>(1, 1, Color{1, 1, 1, 1});
    }
    vertices_.reserve(4 * 4096);
    runs_.reserve(256);
}

UiBatch::~UiBatch() {
    // If the context has gone, its objects went with it and the stored names mean nothing.
    if (GlState::alive(context_)) {
        glDeleteVertexArrays(1, &vao_);
        glDeleteBuffers(1, &vbo_);
        glDeleteBuffers(1, &ibo_);
    }
}

void UiBatch::begin(int width, int height) {
    // The vertex shader divides by this size, so a minimised window of 0 x 0 has to count as 1 x
    // 1.
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    vertices_.clear();
    runs_.clear();
}

// Joins a quad to the last run only, never to an earlier one, because that would change what
// covers what. Textures A, A, B, A give three runs. Corners go top-left, top-right, bottom-right,
// bottom-left, the order the index pattern in flush() expects.
void UiBatch::addQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, const Color& c, Texture* texture) {
    auto quad = static_cast<std::uint32_t>(vertices_.size() / 4);
    if (runs_.empty() || runs_.back().texture != texture) runs_.push_back({texture, quad, 0});
    ++runs_.back().quadCount;
    vertices_.push_back({x0, y0, u0, v0, c.r, c.g, c.b, c.a});
    vertices_.push_back({x1, y0, u1, v0, c.r, c.g, c.b, c.a});
    vertices_.push_back({x1, y1, u1, v1, c.r, c.g, c.b, c.a});
    vertices_.push_back({x0, y1, u0, v1, c.r, c.g, c.b, c.a});
}

void UiBatch::fillRect(const UiRect& rect, const Color& color, const Texture* picture) {
    if (rect.width <= 0 || rect.height <= 0 || color.a <= 0) return;
    float x1 = rect.x + rect.width, y1 = rect.y + rect.height;
    if (picture) {
        // The batch only reads it; uploading is what needs the mutable object.
        addQuad(rect.x, rect.y, x1, y1, 0, 0, 1, 1, color, const_cast<Texture*>(picture));
    } else if (font_) {
        // Plain rectangles sample a white spot of the font atlas, so they share a run with text: a
        // panel, its label and another panel take one draw call.
        Vec2 w = font_->whiteUv();
        addQuad(rect.x, rect.y, x1, y1, w.x, w.y, w.x, w.y, color, nullptr);
    } else {
        addQuad(rect.x, rect.y, x1, y1, 0, 0, 1, 1, color, white_.get());
    }
}

// Only the rectangle's left edge, top and width are used; nothing is clipped or wrapped. With x
// 100, width 200 and text 80 wide, centred text starts at 160 and right-aligned text at 220. Text
// wider than the rectangle starts left of it when centred or right-aligned.
void UiBatch::drawText(const UiRect& rect, std::string_view text, float pixelSize, const Color& color, TextAlign align) {
    if (!font_ || text.empty() || pixelSize <= 0 || color.a <= 0) return;
    float left = rect.x;
    if (align != TextAlign::Left) {
        float w = font_->measure(text, pixelSize);
        left = align == TextAlign::Center ? rect.x + (rect.width - w) * 0.5f : rect.x + rect.width - w;
    }
    font_->layout(text, pixelSize, left, rect.y,
                  [&](const Font::GlyphQuad& q) { addQuad(q.x0, q.y0, q.x1, q.y1, q.u0, q.v0, q.u1, q.v1, color, nullptr); });
}

float UiBatch::measureText(std::string_view text, float pixelSize) {
    if (font_) return font_->measure(text, pixelSize);
    // Counts bytes, not characters: 10 bytes at size 20 measure 110.
    return 0.55f * pixelSize * static_cast<float>(text.size()); // a guess that keeps layouts sane
}

// Builds the program and buffers once per context. The vertex array remembers the attribute layout
// and the index buffer, so flush() has only to bind it.
void UiBatch::ensureGpu() {
    if (program_ && context_ == GlState::generation()) return;
    program_ = std::make_unique<ShaderProgram>();
    program_->build("ui", kUiVertex, kUiFragment);
    uScreen_ = program_->uniform("u_screen");
    uTexture_ = program_->uniform("u_texture");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, r)));
    glBindVertexArray(0);
    // The new buffers have no storage yet; 0 forces flush() to allocate it and write the indices.
    gpuQuads_ = 0;
    // Stamped last, so if build() throws, the old stamp stays and a later flush() starts over.
    context_ = GlState::generation();
}

void UiBatch::flush() {
    drawCalls_ = 0;
    if (vertices_.empty()) return;
    if (!GlState::available()) {
        // Dropped even though nothing is drawn, so the lists do not carry over.
        vertices_.clear();
        runs_.clear();
        return;
    }
    ensureGpu();
    std::size_t quads = vertices_.size() / 4;
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    if (quads > gpuQuads_) {
        // Grow to the next power of two; the index pattern is the same for every quad.
        std::size_t capacity = std::max<std::size_t>(gpuQuads_, 1024);
        while (capacity < quads) capacity *= 2;
        if (capacity * 4 > 0xFFFFFFFFu) capacity = 0x3FFFFFFF;
        std::vector<std::uint32_t> indices(capacity * 6);
        for (std::size_t q = 0; q < capacity; ++q) {
            auto b = static_cast<std::uint32_t>(q * 4);
            std::uint32_t* i = indices.data() + q * 6;
            // Two triangles sharing the diagonal: quad 2 has vertices 8 to 11 and gets 8, 9, 10
            // and 8, 10, 11.
            i[0] = b, i[1] = b + 1, i[2] = b + 2, i[3] = b, i[4] = b + 2, i[5] = b + 3;
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
                     GL_STATIC_DRAW);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity * 4 * sizeof(Vertex)), nullptr, GL_STREAM_DRAW);
        gpuQuads_ = capacity;
    } else {
        // Orphan the old contents so the driver does not wait for the previous frame.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(gpuQuads_ * 4 * sizeof(Vertex)), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data());

    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: 0.5 over 1 gives 0.5 + 1 *
    // 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    program_->use();
    glUniform2f(uScreen_, static_cast<float>(width_), static_cast<float>(height_));
    glUniform1i(uTexture_, 0);
    // Selected before the loop because gpuTexture() may bind and upload, and that acts on the
    // active unit.
    glActiveTexture(GL_TEXTURE0);
    for (const Run& run : runs_) {
        Texture* tex = run.texture ? run.texture : (font_ ? &font_->atlas() : nullptr);
        unsigned name = tex ? tex->gpuTexture() : 0;
        // A texture that cannot be uploaded loses its own quads only; the other runs still draw.
        if (!name) continue;
        glBindTexture(GL_TEXTURE_2D, name);
        // The last argument is a byte offset into the index buffer: a run starting at quad 10
        // begins at 10 * 6 * 4 = 240.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.quadCount * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<std::uintptr_t>(run.firstQuad) * 6 * sizeof(std::uint32_t)));
        ++drawCalls_;
    }
    glBindVertexArray(0);
    // glClear obeys the depth mask, so leaving it off would stop a later depth clear from working.
    glDepthMask(GL_TRUE);
    GlState::check("UI drawing");
    vertices_.clear();
    runs_.clear();
}

} // namespace engine

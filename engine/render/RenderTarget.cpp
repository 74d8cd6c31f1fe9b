/*
 * Creates off-screen framebuffers, tracks which one (or the window) receives drawing, and copies
 * pictures between targets, textures and main memory. makeCurrent and makeWindowCurrent bind in GL
 * and update the file's mirror, from which the static calls take the current size; code that binds
 * a framebuffer directly would leave that mirror wrong. drawTexture and drawTarget both end in
 * drawColor, which uses a quad and two programs built on first need. Objects remember the context
 * generation they were made in, and GL names are deleted only while that context lives.
 */
#include "engine/render/RenderTarget.h"

#include "engine/Log.h"
#include "engine/render/GlState.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Texture.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace engine {
namespace {

// What the one GL context has bound, mirrored: every world that draws shares the context, so
// they share this too.
RenderTarget* gCurrent = nullptr;
// The window's size as its last makeWindowCurrent gave it (the viewport while it is current).
int gWindowWidth = 0, gWindowHeight = 0;

// a_corner runs over the unit square with y downwards. For u_rect (0.5, 0, 0.5, 1) x covers
// 0.5..1, which becomes clip 0..1, the right half; y 0 becomes clip +1, the top edge.
const char* kBlitVertex = R"(
layout(location = 0) in vec2 a_corner;
uniform vec4 u_rect;  // x, y, width, height in 0..1 from the top-left
uniform float u_flip;  // 1: the picture's rows run bottom-up
out vec2 v_uv;
void main() {
    vec2 p = u_rect.xy + a_corner * u_rect.zw;
    v_uv = vec2(a_corner.x, mix(a_corner.y, 1.0 - a_corner.y, u_flip));
    gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);
}
)";

// Compiled twice: the TINTED define, placed in front of this text, adds the tint uniform and the
// multiplication.
const char* kBlitFragment = R"(
in vec2 v_uv;
uniform sampler2D u_texture;
#ifdef TINTED
uniform vec4 u_tint;
#endif
out vec4 o_color;
void main() {
#ifdef TINTED
    o_color = texture(u_texture, v_uv) * u_tint;
#else
    o_color = texture(u_texture, v_uv);
#endif
}
)";

struct BlitProgram {
    ShaderProgram program;
    // Uniform locations; -1 is the value GL ignores when a uniform is set. The copy program
    // declares no u_tint.
    int rect = -1, tint = -1, texture = -1, flip = -1;

    void build(const char* name, const std::string& define) {
        program.build(name, kBlitVertex, define + kBlitFragment);
        rect = program.uniform("u_rect");
        tint = program.uniform("u_tint");
        texture = program.uniform("u_texture");
        flip = program.uniform("u_flip");
    }
};

// The quad and programs for drawTexture (tinted) and drawTarget (a plain copy: the less a
// software rasterizer does per pixel of a whole screen, the better), made once per GL context.
struct Blitter {
    BlitProgram tinted, copy;
    unsigned vao = 0, vbo = 0;
    std::uint64_t context = 0;
};

// Returns the shared quad and programs, building them on the first call and again when the context
// generation has changed, since GL names from one context mean nothing in another.
Blitter& blitter() {
    static std::unique_ptr<Blitter> b;
    if (!b || b->context != GlState::generation()) {
        // Names of a context that is gone must not be deleted: the same numbers may by now belong
        // to objects of the new one.
        if (b && GlState::alive(b->context)) {
            glDeleteVertexArrays(1, &b->vao);
            glDeleteBuffers(1, &b->vbo);
        }
        b = std::make_unique<Blitter>();
        b->tinted.build("blit", "#define TINTED 1\n");
        b->copy.build("copy", "");
        // Two triangles, (0,0) (1,0) (1,1) and (0,0) (1,1) (0,1), which together cover the unit
        // square; drawColor draws these six vertices.
        const float corners[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
        glGenVertexArrays(1, &b->vao);
        glGenBuffers(1, &b->vbo);
        glBindVertexArray(b->vao);
        glBindBuffer(GL_ARRAY_BUFFER, b->vbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
        glBindVertexArray(0);
        b->context = GlState::generation();
    }
    return *b;
}

const char* statusText(GLenum s) {
    switch (s) {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return "incomplete attachment";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "missing attachment";
    case GL_FRAMEBUFFER_UNSUPPORTED: return "unsupported";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE: return "incomplete multisample";
    default: return "incomplete";
    }
}

} // namespace

RenderTarget::RenderTarget(int width, int height, int depthBits) : width_(width), height_(height), depthBits_(depthBits) {
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    // The context, size and depth checks come before any GL object is made, so a throw from them
    // has nothing to release.
    if (!GlState::available()) throw std::runtime_error("render target " + size + ": no OpenGL context");
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (width <= 0 || height <= 0 || width > maxSize || height > maxSize)
        throw std::runtime_error("render target " + size + ": size must be 1.." + std::to_string(maxSize));
    GLenum depthFormat = 0;
    switch (depthBits) {
    // depthFormat stays 0, and the depth attachment below is skipped.
    case 0: break;
    case 16: depthFormat = GL_DEPTH_COMPONENT16; break;
    case 24: depthFormat = GL_DEPTH_COMPONENT24; break;
    case 32: depthFormat = GL_DEPTH_COMPONENT32F; break;
    default: throw std::runtime_error("render target " + size + ": depth bits must be 0, 16, 24 or 32, not " + std::to_string(depthBits));
    }
    context_ = GlState::generation();
    // Remembered and bound again after set-up, so that making a target does not redirect drawing
    // that is under way.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);

    glGenTextures(1, &color_);
    glBindTexture(GL_TEXTURE_2D, color_);
    // Null data allocates the storage but leaves its contents undefined: clear the target or cover
    // it fully before showing it.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // GL's default minifying filter expects mipmaps, and without them the texture would be
    // incomplete. Linear also matches nearest_ starting as false.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Without clamping, bilinear samples at the border would mix in colour from the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    if (depthFormat) {
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    }
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // The destructor does not run for an object whose constructor throws, so the names are
        // released here.
        if (depth_) glDeleteRenderbuffers(1, &depth_);
        glDeleteFramebuffers(1, &fbo_);
        glDeleteTextures(1, &color_);
        throw std::runtime_error("render target " + size + ": framebuffer " + statusText(status));
    }
    GlState::check("render target creation");
}

// A current target unhooks itself first, so gCurrent never dangles. Drawing then goes to the
// window, but the viewport stays as it was until the next makeCurrent or makeWindowCurrent.
RenderTarget::~RenderTarget() {
    if (gCurrent == this) {
        gCurrent = nullptr;
        if (GlState::alive(context_)) glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    if (!GlState::alive(context_)) return;
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    glDeleteFramebuffers(1, &fbo_);
    glDeleteTextures(1, &color_);
}

// With the context gone this changes nothing: the target that was current stays current in the
// mirror.
void RenderTarget::makeCurrent() {
    if (!GlState::alive(context_)) {
        log::error("RenderTarget: its OpenGL context is gone");
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, width_, height_);
    gCurrent = this;
}

RenderTarget* RenderTarget::current() { return gCurrent; }

void RenderTarget::makeWindowCurrent(int windowWidth, int windowHeight) {
    gCurrent = nullptr;
    // Stored even without a context, so currentWidth and currentHeight still answer; negative
    // sizes become 0.
    gWindowWidth = std::max(windowWidth, 0);
    gWindowHeight = std::max(windowHeight, 0);
    if (!GlState::available()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, gWindowWidth, gWindowHeight);
}

int RenderTarget::currentWidth() { return gCurrent ? gCurrent->width_ : gWindowWidth; }
int RenderTarget::currentHeight() { return gCurrent ? gCurrent->height_ : gWindowHeight; }

void RenderTarget::clear(const Color& color, bool depth) {
    if (!GlState::available()) {
        log::error("RenderTarget::clear: no OpenGL context");
        return;
    }
    glClearColor(color.r, color.g, color.b, color.a);
    // glClear obeys the depth mask, so a mask left off by an earlier draw would keep the old depth
    // values. The mask stays on afterwards.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | (depth ? GL_DEPTH_BUFFER_BIT : 0));
}

void RenderTarget::drawTexture(Texture& picture, const UiRect& rect, const Color& tint) {
    if (!GlState::available()) {
        log::error("RenderTarget::drawTexture: no OpenGL context");
        return;
    }
    // Asked for before drawColor sets up its own state; 0 means there is no texture to draw.
    unsigned name = picture.gpuTexture();
    if (!name) return; // the upload has logged why
    drawColor(name, rect, &tint, false);
    GlState::check("RenderTarget::drawTexture");
}

void RenderTarget::drawTarget(const RenderTarget& source) {
    if (!GlState::alive(source.context_)) {
        log::error("RenderTarget::drawTarget: the source's OpenGL context is gone");
        return;
    }
    // Where every source pixel becomes a whole block of pixels here, the nearest one is exact
    // and cheaper than bilinear (a software rasterizer samples four); elsewhere bilinear.
    const int w = currentWidth(), h = currentHeight();
    // A 640x360 source on 1280x720 leaves no remainder, so nearest is used. On 1000x720 the width
    // leaves 360, and when shrinking to 320x180 both remainders are non-zero, so these get
    // bilinear.
    const bool blocks = w % source.width_ == 0 && h % source.height_ == 0;
    // The filter is stored in the texture object, so GL is told only when the answer changes.
    // nearest_ is mutable because the source is const and its picture stays the same.
    if (source.nearest_ != blocks) {
        const GLint filter = blocks ? GL_NEAREST : GL_LINEAR;
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, source.color_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        source.nearest_ = blocks;
    }
    // A target's rows run bottom-up (GL's order), a picture's top-down: flip.
    drawColor(source.color_, {0, 0, 1, 1}, nullptr, true);
    GlState::check("RenderTarget::drawTarget");
}

// Shared by both draws: covers rect with texture `name`. Depth test, blending and face culling are
// left off afterwards, so a caller that needs them must enable them again.
void RenderTarget::drawColor(unsigned name, const UiRect& rect, const Color* tint, bool flip) {
    Blitter& b = blitter();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    const BlitProgram& p = tint ? b.tinted : b.copy;
    p.program.use();
    glUniform4f(p.rect, rect.x, rect.y, rect.width, rect.height);
    if (tint) glUniform4f(p.tint, tint->r, tint->g, tint->b, tint->a);
    glUniform1f(p.flip, flip ? 1.0f : 0.0f);
    // Sampler unit 0 matches the unit the texture is bound to just below.
    glUniform1i(p.texture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
    glBindVertexArray(b.vao);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(0);
}

// Copies a rectangle in three steps: checks it against the current target, reads it into a
// temporary buffer, then writes it row by row into the texture's memory, clipped to the texture's
// size.
bool RenderTarget::readPixels(int x, int y, int width, int height, Texture& into, int dstX, int dstY) {
    if (!GlState::available()) {
        log::error("RenderTarget::readPixels: no OpenGL context");
        return false;
    }
    int tw = currentWidth(), th = currentHeight();
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > tw || y + height > th) {
        log::error(formatText(
            "RenderTarget::readPixels: rectangle ({0}, {1}, {2}x{3}) is outside the {4}x{5} target",
            {std::to_string(x), std::to_string(y), std::to_string(width), std::to_string(height), std::to_string(tw), std::to_string(th)}));
        return false;
    }
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // Packs rows tightly whatever was set before; with an alignment of 8, an odd width would get 4
    // bytes of padding per row.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL counts y from the bottom: the top 16 rows of a 64-high target start at 64 - 0 - 16 = 48.
    glReadPixels(x, th - y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    if (!GlState::check("RenderTarget::readPixels")) return false;
    // Asked for only once the read has worked, so a failure leaves the texture as it was.
    auto& px = into.mutablePixels();
    const int iw = into.width(), ih = into.height();
    for (int row = 0; row < height; ++row) {
        int ty = dstY + row;
        if (ty < 0 || ty >= ih) continue;
        // GL rows run bottom-up.
        const std::uint8_t* src = rows.data() + static_cast<std::size_t>(height - 1 - row) * static_cast<std::size_t>(width) * 4;
        for (int col = 0; col < width; ++col) {
            int tx = dstX + col;
            if (tx < 0 || tx >= iw) continue;
            // Four bytes per pixel on both sides; the clipping above keeps the destination index
            // inside the texture.
            std::memcpy(px.data() + (static_cast<std::size_t>(ty) * static_cast<std::size_t>(iw) + static_cast<std::size_t>(tx)) * 4,
                        src + static_cast<std::size_t>(col) * 4, 4);
        }
    }
    return true;
}

bool RenderTarget::readPixels(std::vector<std::uint8_t>& out, int& width, int& height) {
    if (!GlState::available()) {
        log::error("RenderTarget::readPixels: no OpenGL context");
        return false;
    }
    width = currentWidth();
    height = currentHeight();
    std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    // Without a context the outputs stay untouched. Past this point they are resized, even if the
    // read then fails.
    out.resize(rowBytes * static_cast<std::size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    if (!GlState::check("RenderTarget::readPixels")) return false;
    // Flip in place to top-first rows.
    for (int y = 0; y < height / 2; ++y) {
        // Row y changes places with its mirror: for height 5, rows 0 and 4, then 1 and 3, while
        // the middle row stays.
        std::uint8_t* a = out.data() + static_cast<std::size_t>(y) * rowBytes;
        std::uint8_t* b = out.data() + static_cast<std::size_t>(height - 1 - y) * rowBytes;
        std::swap_ranges(a, a + rowBytes, b);
    }
    return true;
}

} // namespace engine

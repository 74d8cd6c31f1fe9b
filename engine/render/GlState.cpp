#include "engine/render/GlState.h"

#include "engine/Log.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <string>

namespace engine {
namespace {
bool gAvailable = false;
std::uint64_t gGeneration = 0;

const char* errorName(GLenum e) {
    switch (e) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    default: return "unknown GL error";
    }
}
} // namespace

bool GlState::available() { return gAvailable; }
std::uint64_t GlState::generation() { return gGeneration; }

void GlState::contextCreated() {
    gAvailable = true;
    ++gGeneration;
}

void GlState::contextDestroyed() { gAvailable = false; }

bool GlState::check(const char* what) {
    if (!gAvailable) return false;
#ifdef __EMSCRIPTEN__
    // In the browser each glGetError waits for the GPU process to run everything sent so far (a
    // frame, or the start's shader compiles and uploads): past the first call (the renderer's
    // set-up) only one call in 64 asks. GL keeps an error until it is read, so none is lost; it
    // is only named after a later step.
    static unsigned calls = 0;
    if (++calls > 1 && calls % 64 != 0) return true;
#endif
    bool ok = true;
    // A lost context can report errors forever; stop after a handful.
    for (int i = 0; i < 8; ++i) {
        GLenum e = glGetError();
        if (e == GL_NO_ERROR) break;
        ok = false;
        char code[16];
        std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(e));
        log::error(formatText("OpenGL: {0}: {1} ({2})", {what, errorName(e), code}));
    }
    return ok;
}

const char* GlState::glslHeader() {
#ifdef IRONROAD_GLES
    return "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
    return "#version 330 core\n";
#endif
}

} // namespace engine

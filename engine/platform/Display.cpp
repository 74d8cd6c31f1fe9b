#include "engine/platform/Display.h"

#include "engine/Log.h"
#include "engine/render/GlState.h"

#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace engine {
namespace {

std::string sdlError() {
    const char* e = SDL_GetError();
    return e && *e ? e : "unknown SDL error";
}

const char* glString(GLenum name) {
    auto s = reinterpret_cast<const char*>(glGetString(name));
    return s ? s : "?";
}

} // namespace

void Display::prepareEnvironment(bool offscreen) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) setenv("XDG_RUNTIME_DIR", "/tmp", 0);
    // Off-screen means off-screen even on a desktop session.
    if (offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
}

Display::Display(const DisplaySettings& settings) : offscreen_(settings.offscreen) {
    const char* what = offscreen_ ? "cannot open an off-screen OpenGL context" : "cannot open a window";
    prepareEnvironment(offscreen_);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw std::runtime_error(std::string(what) + ": SDL video: " + sdlError());
    if (!offscreen_) {
        // Without X11, Wayland or a console display SDL falls back to a driver with no screen,
        // where a window "opens" that nobody sees and the game would run unseen for ever. One
        // asked for by name (SDL_VIDEODRIVER) is the caller's choice.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if (driver && (!asked || !*asked) && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            throw std::runtime_error(std::string(what) + ": there is no display (SDL found no X11, Wayland or console display to open)");
        }
    }

    auto attr = [&](SDL_GLattr a, int v) {
        if (SDL_GL_SetAttribute(a, v) != 0) log::warning(formatText("SDL_GL_SetAttribute({0}): {1}", {std::to_string(a), sdlError()}));
    };
#ifdef IRONROAD_GLES
    attr(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    attr(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    attr(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
    attr(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    attr(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    attr(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
    attr(SDL_GL_DOUBLEBUFFER, 1);
    attr(SDL_GL_DEPTH_SIZE, 24);
    attr(SDL_GL_STENCIL_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | (offscreen_ ? SDL_WINDOW_HIDDEN : (SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN));
#ifdef __EMSCRIPTEN__
    // The page sizes the canvas; it is drawn at the device's pixel ratio.
    flags |= SDL_WINDOW_ALLOW_HIGHDPI;
#endif
    window_ =
        SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings.width, settings.height, flags);
    if (!window_) {
        std::string reason = sdlError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error(std::string(what) + ": " + reason);
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        std::string reason = sdlError();
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error(std::string(what) + ": OpenGL context: " + reason);
    }
    if (SDL_GL_MakeCurrent(window_, context_) != 0) {
        std::string reason = sdlError();
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error(std::string(what) + ": make current: " + reason);
    }
    GlState::contextCreated();
#ifndef __EMSCRIPTEN__ // in a page the browser's animation frame paces the frames
    if (!offscreen_ && SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0) != 0) log::info(formatText("vsync not available: {0}", {sdlError()}));
#endif
    log::info(formatText("OpenGL {0} on {1} ({2})",
                         {glString(GL_VERSION), glString(GL_RENDERER), offscreen_ ? "off-screen" : SDL_GetCurrentVideoDriver()}));
    if (offscreen_) {
        // The off-screen surface is not what we draw into (a render target is), so the
        // size is the one asked for.
        width_ = settings.width;
        height_ = settings.height;
    } else {
        updateSize();
    }
}

Display::~Display() {
    // Marked as gone before the deletion, so GlState::alive() is already false for GPU objects
    // that outlive this display.
    GlState::contextDestroyed();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Display::updateSize() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    if (w <= 0 || h <= 0) return; // minimised: keep the last size
    if (width_ != 0 && (w != width_ || h != height_))
        log::info(formatText("window resized to {0}x{1}", {std::to_string(w), std::to_string(h)}));
    width_ = w;
    height_ = h;
    glViewport(0, 0, w, h);
}

bool Display::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT: return true;
    case SDL_WINDOWEVENT:
        if (event.window.windowID != SDL_GetWindowID(window_)) return false;
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESIZED) {
            if (!offscreen_) updateSize();
        } else if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            return true;
        }
        return false;
    default: return false;
    }
}

void Display::present() {
    if (!offscreen_) SDL_GL_SwapWindow(window_);
}

} // namespace engine

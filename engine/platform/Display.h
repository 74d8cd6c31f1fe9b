#pragma once
// Where the picture goes: a desktop window with an OpenGL context, or an off-screen context
// with no display at all (SDL's "offscreen" video driver over EGL) for headless screenshots.
//
// Window: 540 x 960 (portrait, like a phone) unless told otherwise, resizable; a resize changes
// width()/height() and the GL viewport, and the application hands the size to its world's
// screen (World::screen), so cameras and the UI follow. Vsync when available.
// Closing the window asks to quit (handle() returns true).
// The context is OpenGL 3.3 core, or OpenGL ES 3.0 in builds with IRONROAD_GLES.

#include <SDL.h>

#include <memory>
#include <string>

namespace engine {

struct DisplaySettings {
    int width = 540;
    int height = 960;
    bool offscreen = false; ///< no window: an off-screen context (no display needed)
    bool vsync = true;
    std::string title = "Ironroad";
};

class Display {
public:
    /// Opens the window or the off-screen context and makes its GL context current.
    /// Throws std::runtime_error with SDL's reason ("cannot open a window: ...").
    explicit Display(const DisplaySettings& settings);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool offscreen() const { return offscreen_; }
    /// Drawable size in pixels (the window's, or the off-screen surface's).
    int width() const { return width_; }
    int height() const { return height_; }
    SDL_Window* window() const { return window_; }

    /// Reacts to the events that concern the display (resize, close). Returns true when the
    /// event asks the application to quit. Escape is a key like any other: the game decides
    /// what it does (engine::Input, World::dispatchBack).
    bool handle(const SDL_Event& event);
    /// Shows the frame (swaps buffers); does nothing off-screen.
    void present();

    /// Sets what SDL needs before video starts: XDG_RUNTIME_DIR when unset (SDL complains
    /// without it) and, for off-screen use, the "offscreen" video driver.
    static void prepareEnvironment(bool offscreen);

private:
    void updateSize();

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool offscreen_ = false;
    int width_ = 0, height_ = 0;
};

} // namespace engine

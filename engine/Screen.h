#pragma once
// The size in pixels of the window or off-screen picture a world is shown in. Each world has
// its own (World::screen()); the platform sets it when the display opens and when the window
// is resized, and cameras, the UI and input read it.

namespace engine {

class Screen {
public:
    int width() const { return width_; }
    int height() const { return height_; }
    /// Sizes not above 0 are ignored (a minimised window keeps its last size).
    void setSize(int width, int height) {
        if (width > 0 && height > 0) width_ = width, height_ = height;
    }
    float aspect() const { return height_ > 0 ? static_cast<float>(width_) / static_cast<float>(height_) : 1.0f; }

private:
    int width_ = 540; // a phone held upright, until the platform says otherwise
    int height_ = 960;
};

} // namespace engine

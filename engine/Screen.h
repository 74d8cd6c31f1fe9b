#pragma once
// The size of the window or off-screen target in pixels, kept up to date by the platform.

namespace engine {

struct Screen {
    static int width();
    static int height();
    static void setSize(int width, int height);
    static float aspect() { return height() > 0 ? static_cast<float>(width()) / static_cast<float>(height()) : 1.0f; }
};

} // namespace engine

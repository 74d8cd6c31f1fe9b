#pragma once
// Shared set-up of the render tests: one off-screen GL context for the whole test program
// (kept to the end: GL objects of a test may outlive its world), a world with a main camera
// and an off-screen target to draw into and read back.

#include "engine/EngineTypes.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/camera/Camera.h"
#include "engine/platform/Display.h"
#include "engine/render/Font.h"
#include "engine/render/Renderer.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

namespace rendertest {

inline engine::Display& sharedDisplay() {
    static engine::Display* display = [] {
        engine::DisplaySettings s;
        s.width = 64;
        s.height = 64;
        s.offscreen = true;
        return new engine::Display(s);
    }();
    return *display;
}

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
    friend std::ostream& operator<<(std::ostream& o, const Rgba& c) {
        return o << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
    }
};

/// Colour channels within 3 of 255 of each other (alpha not compared).
inline bool near(const Rgba& a, const Rgba& b) {
    constexpr int tolerance = 3;
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline Rgba expected(float r, float g, float b) {
    auto q = [](float v) { return static_cast<int>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255)); };
    return {q(r), q(g), q(b), 255};
}

/// A world drawn by a Renderer into a w x h target, with a main camera at `eye` looking at the
/// origin.
class RenderScene : public ::testing::Test {
protected:
    void SetUp() override {
        sharedDisplay();
        engine::registerEngineTypes();
        engine::WorldConfig config;
        config.assetsDir = IRONROAD_DEFAULT_ASSETS; // the game's font
        world = std::make_unique<engine::World>(config);
        renderer = std::make_unique<engine::Renderer>(engine::Font::defaultPath(world->assets().root()));
    }
    void TearDown() override {
        renderer.reset();
        world.reset();
        target.reset();
        engine::RenderTarget::makeWindowCurrent(540, 960);
    }

    void useTarget(int w, int h) {
        target = std::make_unique<engine::RenderTarget>(w, h, 24);
        world->screen().setSize(w, h);
        renderer->setTarget(target.get());
    }

    engine::Camera& addCamera(const engine::Vec3& eye, const engine::Vec3& lookAt = {0, 0, 0}) {
        engine::SceneObject& o = world->createObject("Main Camera");
        o.setTag("MainCamera");
        o.transform().setPosition(eye);
        engine::Vec3 up = std::abs(glm::normalize(lookAt - eye).y) > 0.99f ? engine::kForward : engine::kUp;
        o.transform().lookAt(lookAt, up);
        auto& cam = o.add<engine::Camera>();
        cam.fieldOfView = 40;
        cam.background = {0, 0, 0, 1};
        return cam;
    }

    void draw() {
        renderer->render(*world);
        pixels.clear();
        ASSERT_TRUE(engine::RenderTarget::readPixels(pixels, width, height));
    }

    Rgba at(int x, int y) const {
        std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
    Rgba centre() const { return at(width / 2, height / 2); }

    std::unique_ptr<engine::RenderTarget> target;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::Renderer> renderer;
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;
};

} // namespace rendertest

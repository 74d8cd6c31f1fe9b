/*
 * Checks the GPU texture scaling of My by drawing a tiny four-colour texture and reading the
 * result back from memory. The fixture creates one display before its first test and deletes it
 * after its last, and a test body runs only if that creation succeeded. Expected colours follow
 * from how each filter samples a 2x2 source on a larger grid. Argument checks stand outside the
 * fixture, so they run even where no GL context can be made.
 */
#include "util/My.h"

#include "engine/platform/Display.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

using engine::Color;
using engine::FilterMode;
using engine::Texture;
using ironroad::My;

namespace {

// One off-screen GL context for the whole suite.
class TextureScale : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        try {
            engine::DisplaySettings settings;
            settings.width = 64;
            settings.height = 64;
            settings.offscreen = true;
            settings.vsync = false;
            // If the constructor throws, this assignment never happens: display stays null, and
            // SetUp turns that into a skip with the saved reason.
            display = new engine::Display(settings);
        } catch (const std::exception& e) {
            reason = e.what();
        }
    }
    static void TearDownTestSuite() {
        delete display;
        display = nullptr;
    }
    void SetUp() override {
        if (!display) GTEST_SKIP() << "no off-screen OpenGL context: " << reason;
    }

    // red green
    // blue white
    static std::shared_ptr<Texture> checker() {
        auto t = std::make_shared<Texture>(2, 2);
        t->setPixel(0, 0, {1, 0, 0, 1});
        t->setPixel(1, 0, {0, 1, 0, 1});
        t->setPixel(0, 1, {0, 0, 1, 1});
        t->setPixel(1, 1, {1, 1, 1, 1});
        return t;
    }
    static std::array<int, 4> rgba(const Texture& t, int x, int y) {
        const auto& p = t.pixels();
        // Rows are stored one after another at four bytes per pixel: in a 4-wide texture, pixel
        // (1, 1) starts at byte (1 * 4 + 1) * 4 = 20.
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(t.width()) + static_cast<std::size_t>(x)) * 4;
        return {p[i], p[i + 1], p[i + 2], p[i + 3]};
    }

    static inline engine::Display* display = nullptr;
    static inline std::string reason;
};

TEST_F(TextureScale, PointFilterMakesTwoByTwoBlocks) {
    auto src = checker();
    auto scaled = My::TextureScale(*src, 4, 4, FilterMode::Point);
    ASSERT_EQ(scaled->width(), 4);
    ASSERT_EQ(scaled->height(), 4);
    EXPECT_TRUE(scaled->mipmaps());
    EXPECT_EQ(src->filter(), FilterMode::Point);
    const std::array<int, 4> red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Doubling the size gives each source pixel a 2x2 block, so halves of the grid pick
            // the colour: (2, 1) is green.
            const auto& want = y < 2 ? (x < 2 ? red : green) : (x < 2 ? blue : white);
            EXPECT_EQ(rgba(*scaled, x, y), want) << "pixel " << x << "," << y;
        }
}

TEST_F(TextureScale, BilinearFilterBlendsBetweenSourcePixels) {
    auto src = checker();
    auto scaled = My::TextureScale(*src, 4, 4, FilterMode::Bilinear);
    // Corners sit on the edge texels (clamped), the pixel next to a corner is 3/4 of it.
    EXPECT_EQ(rgba(*scaled, 0, 0), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(rgba(*scaled, 3, 3), (std::array<int, 4>{255, 255, 255, 255}));
    // The centre of pixel 1 falls at 1.5 / 4 * 2 = 0.75 source texels, a quarter of the way from
    // red's centre (0.5) to green's (1.5): 0.75 * 255 = 191.25 and 0.25 * 255 = 63.75.
    const auto mid = rgba(*scaled, 1, 0); // 0.75 red + 0.25 green
    EXPECT_NEAR(mid[0], 191, 2);
    EXPECT_NEAR(mid[1], 64, 2);
    EXPECT_EQ(mid[2], 0);
}

TEST_F(TextureScale, RestoresTheCurrentTargetAndGpuScaleKeepsItsOwn) {
    engine::RenderTarget previous(8, 8);
    previous.makeCurrent();
    auto src = checker();
    My::TextureScale(*src, 4, 4, FilterMode::Point);
    EXPECT_EQ(engine::RenderTarget::current(), &previous);

    {
        // The inner scope destroys the target before the last check, which expects no current
        // target, not a return to previous.
        auto target = My::_gpu_scale(*src, 6, 3, FilterMode::Bilinear);
        ASSERT_TRUE(target);
        EXPECT_EQ(engine::RenderTarget::current(), target.get());
        EXPECT_EQ(target->width(), 6);
        EXPECT_EQ(target->height(), 3);
        EXPECT_EQ(target->depthBits(), 32);
        EXPECT_EQ(src->filter(), FilterMode::Bilinear);
    }
    EXPECT_EQ(engine::RenderTarget::current(), nullptr);
}

TEST(TextureScaleArguments, SizesBelowOneAreRefusedBeforeAnyDrawing) {
    Texture src(2, 2);
    for (auto [w, h] : {std::pair{0, 4}, std::pair{4, -1}}) {
        try {
            My::TextureScale(src, w, h, FilterMode::Point);
            FAIL() << "expected std::invalid_argument";
        } catch (const std::invalid_argument& e) {
            // The message must quote the refused size, such as "0x4" or "4x-1".
            EXPECT_NE(std::string(e.what()).find(std::to_string(w) + "x" + std::to_string(h)), std::string::npos) << e.what();
        }
    }
}

} // namespace

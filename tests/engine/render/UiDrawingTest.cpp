// The renderer's UI painter: rectangles, pictures and text land on the pixels they should, and
// the UI module's widgets are drawn over the 3D scene.

#include "RenderTestSupport.h"

#include "engine/render/Font.h"
#include "engine/render/UiBatch.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"

#include <algorithm>
#include <functional>

using namespace engine;
using rendertest::expected;
using rendertest::Rgba;

namespace {

// Bounding box and number of the pixels found by UiDrawingTest::ink, used to judge where text
// landed without knowing its glyph shapes. The minimums start huge and the maximums at -1, so the
// first pixel sets all four. With no pixel the box is inside out, so tests assert any() before
// they use it.
struct Ink {
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    int count = 0;
    bool any() const { return count > 0; }
    // This is the middle of the box, not of the ink's weight: columns 10 to 13 give 11.5.
    float centreX() const { return (static_cast<float>(minX) + static_cast<float>(maxX)) / 2; }
};

class UiDrawingTest : public rendertest::RenderScene {
protected:
    UiBatch& batch() { return renderer->uiBatch(); }
    // Runs one UI pass on its own, without a scene. The flush has to precede the readback so that
    // everything queued by the callback is in the target. A failed read returns from this helper
    // only, not from the calling test.
    void paint(const std::function<void(UiPainter&)>& fn) {
        target->makeCurrent();
        RenderTarget::clear({0, 0, 0, 1});
        batch().begin(target->width(), target->height());
        fn(batch());
        batch().flush();
        pixels.clear();
        ASSERT_TRUE(RenderTarget::readPixels(pixels, width, height));
    }
    // Looks at red alone, so it finds white or red text and passes over a blue background. The
    // threshold leaves out the faint edge pixels of smoothed glyphs.
    Ink ink(int threshold = 100) const {
        Ink k;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y).r > threshold) {
                    k.minX = std::min(k.minX, x), k.maxX = std::max(k.maxX, x);
                    k.minY = std::min(k.minY, y), k.maxY = std::max(k.maxY, y);
                    ++k.count;
                }
        return k;
    }
};

TEST_F(UiDrawingTest, RectanglesFillExactlyTheirPixels) {
    useTarget(32, 32);
    paint([](UiPainter& p) {
        // Starting at 4 with width 8 covers columns 4 to 11, and 6 with height 10 covers rows 6 to
        // 15. Columns 3 and 12 and row 16 are the first that must stay black.
        p.fillRect({4, 6, 8, 10}, {1, 0, 0, 1});
        p.fillRect({20, 20, 4, 4}, {0, 1, 0, 0.5f}); // half see-through over black
    });
    EXPECT_PRED2(rendertest::near, at(4, 6), expected(1, 0, 0));
    EXPECT_PRED2(rendertest::near, at(11, 15), expected(1, 0, 0));
    EXPECT_PRED2(rendertest::near, at(3, 6), expected(0, 0, 0));
    EXPECT_PRED2(rendertest::near, at(12, 6), expected(0, 0, 0));
    EXPECT_PRED2(rendertest::near, at(4, 16), expected(0, 0, 0));
    EXPECT_PRED2(rendertest::near, at(21, 21), expected(0, 0.5f, 0));
}

TEST_F(UiDrawingTest, PicturesAreTintedAndUpright) {
    useTarget(16, 16);
    Texture pic(1, 2);
    pic.setPixel(0, 0, {1, 1, 1, 1}); // top white
    pic.setPixel(0, 1, {0, 0, 1, 1}); // bottom blue
    pic.setFilter(FilterMode::Point);
    // The tint multiplies each channel: white becomes magenta, while blue stays blue. Each source
    // row fills eight target rows, so rows 3 and 12 lie well inside the two halves.
    paint([&](UiPainter& p) { p.fillRect({0, 0, 16, 16}, {1, 0, 1, 1}, &pic); });
    EXPECT_PRED2(rendertest::near, at(8, 3), expected(1, 0, 1)) << at(8, 3);
    EXPECT_PRED2(rendertest::near, at(8, 12), expected(0, 0, 1)) << at(8, 12);
}

TEST_F(UiDrawingTest, TextIsDrawnInsideItsRectangleAsAligned) {
    useTarget(200, 60);
    const float size = 32;
    // The text reads the same both ways, so the middle of its ink should match the middle of its
    // measured width.
    const std::string text = "HIH";
    const float w = batch().measureText(text, size);
    ASSERT_GT(w, 30.0f);
    // Doubling the text or the size doubles the width, so measuring adds no gap at the join and
    // does not round to whole pixels.
    EXPECT_NEAR(batch().measureText(text + text, size), 2 * w, 0.01f);
    EXPECT_NEAR(batch().measureText(text, 2 * size), 2 * w, 0.01f);
    EXPECT_EQ(batch().measureText("", size), 0.0f);

    struct Case {
        TextAlign align;
        float expectCentreX;
    };
    const UiRect rect{20, 10, 160, 40};
    // The rectangle spans columns 20 to 180. Left-aligned text is centred w / 2 after 20,
    // right-aligned text w / 2 before 180, and centred text at 100.
    for (Case c : {Case{TextAlign::Left, 20 + w / 2}, Case{TextAlign::Center, 100}, Case{TextAlign::Right, 180 - w / 2}}) {
        SCOPED_TRACE(static_cast<int>(c.align));
        paint([&](UiPainter& p) { p.drawText(rect, text, size, {1, 1, 1, 1}, c.align); });
        Ink k = ink();
        ASSERT_TRUE(k.any());
        EXPECT_NEAR(k.centreX(), c.expectCentreX, 3.0f);
        EXPECT_GE(k.minY, 10) << "no ink above the rectangle's top";
        EXPECT_LE(k.maxY, 10 + 32) << "capitals stay within one line";
        EXPECT_GT(k.maxY - k.minY, 16) << "capitals are most of the size tall";
    }
}

TEST_F(UiDrawingTest, NonAsciiTextIsMeasuredPerCharacter) {
    // Latin-1 letters are in the atlas; anything else shows as one '?'. Broken UTF-8 never
    // reads past the end.
    EXPECT_NEAR(batch().measureText("\xC3\xA9", 20), batch().measureText("e", 20), 2.0f);      // é
    EXPECT_NEAR(batch().measureText("\xE2\x82\xAC", 20), batch().measureText("?", 20), 0.01f); // €
    // The last byte of a three-byte character is missing; what is left still counts as a single
    // '?'.
    EXPECT_NEAR(batch().measureText("\xE2\x82", 20), batch().measureText("?", 20), 0.01f);
}

TEST_F(UiDrawingTest, TheUiModulesWidgetsAreDrawnOverTheScene) {
    useTarget(120, 80);
    world->addModule(std::make_unique<UiModule>());
    addCamera({0, 0, -6}).background = {0, 0, 1, 1};
    SceneObject& canvasObject = world->createObject("Canvas");
    auto& canvas = canvasObject.add<Canvas>();
    // The reference resolution equals the target's size, so canvas units and pixels coincide.
    canvas.referenceResolution = {120, 80};
    SceneObject& label = world->createObject("Label", &canvasObject.transform());
    auto& t = label.add<Text>();
    t.text = "HI";
    t.fontSize = 30;
    t.color = {1, 0, 0, 1};
    t.alignment = TextAlign::Center;
    draw();
    // The sky has no red, so only the label can count as ink.
    Ink k = ink(150);
    ASSERT_TRUE(k.any()) << "the label was not drawn";
    EXPECT_NEAR(k.centreX(), 60, 4.0f);
    EXPECT_PRED2(rendertest::near, at(2, 2), expected(0, 0, 1)) << "the sky around it";
    EXPECT_GT(renderer->lastFrame().uiQuads, 0);
}

TEST(FontFile, OnlyARegularFontFileIsRead) {
    // One path is a device that never reaches an end, the other a directory. Reading the first
    // until its end would hang, so the kind of file has to be checked first.
    for (const char* path : {"/dev/zero", "/tmp"}) {
        try {
            Font::load(path);
            ADD_FAILURE() << path << " loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

} // namespace

// Textures in memory and on the GPU, off-screen targets, drawing a texture scaled into a
// target and reading pixels back; pictures loaded from files and as resources.

#include "RenderTestSupport.h"

#include "engine/Assets.h"
#include "engine/Log.h"

#include <stb_image_write.h>

#include <fstream>

#include <unistd.h>

using namespace engine;

namespace {

// The tests share one display and follow one path: make a target current, draw into it, read it
// back into a Texture and compare single pixels through expectColor. The static RenderTarget calls
// work on whichever target is current, so makeCurrent has to come before clearing, drawing or
// reading. Pixel (0, 0) is the top-left corner both in memory and in what is read back.
class TextureTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        rendertest::sharedDisplay();
        registerEngineTypes();
    }
    // Which target is current outlasts a test, so each one ends with a 540 by 960 window current.
    // Targets local to the test body are already destroyed by then.
    void TearDown() override { RenderTarget::makeWindowCurrent(540, 960); }

    // Four different corner colours give away any flip, mirroring or swapped row. Point filtering
    // keeps them unblended when enlarged, so tests can expect pure colours.
    static Texture quadrants() {
        Texture t(2, 2);
        t.setPixel(0, 0, {1, 0, 0, 1}); // top-left red
        t.setPixel(1, 0, {0, 1, 0, 1}); // top-right green
        t.setPixel(0, 1, {0, 0, 1, 1}); // bottom-left blue
        t.setPixel(1, 1, {1, 1, 1, 1}); // bottom-right white
        t.setFilter(FilterMode::Point);
        return t;
    }
};

// The tolerance of 0.02 is about five steps of an 8-bit channel (0.02 x 255 = 5.1), enough to
// absorb rounding. The checks are non-fatal, so a wrong pixel reports every channel that differs.
void expectColor(const Texture& t, int x, int y, const Color& c) {
    Color p = t.pixel(x, y);
    EXPECT_NEAR(p.r, c.r, 0.02f) << "at " << x << "," << y;
    EXPECT_NEAR(p.g, c.g, 0.02f) << "at " << x << "," << y;
    EXPECT_NEAR(p.b, c.b, 0.02f) << "at " << x << "," << y;
    EXPECT_NEAR(p.a, c.a, 0.02f) << "at " << x << "," << y;
}

TEST_F(TextureTargetTest, TextureDrawnIntoA4x4TargetReadsBackScaledAndUpright) {
    Texture src = quadrants();
    RenderTarget target(4, 4, 32);
    target.makeCurrent();
    EXPECT_EQ(RenderTarget::current(), &target);
    RenderTarget::clear({0, 0, 0, 0});
    RenderTarget::drawTexture(src);
    Texture out(4, 4);
    ASSERT_TRUE(RenderTarget::readPixels(0, 0, 4, 4, out));
    // Two pixels are taken from each 2x2 block, the outer corner and the one touching the centre.
    // Source pixel (0, 0) covers target pixels 0 and 1 both ways, so (0, 0) and (1, 1) must both
    // be red; blending or a shifted edge would show at the inner ones.
    const struct {
        int x, y;
        Color c;
    } expect[] = {{0, 0, {1, 0, 0, 1}}, {1, 1, {1, 0, 0, 1}}, {3, 0, {0, 1, 0, 1}}, {2, 1, {0, 1, 0, 1}},
                  {0, 3, {0, 0, 1, 1}}, {1, 2, {0, 0, 1, 1}}, {3, 3, {1, 1, 1, 1}}, {2, 2, {1, 1, 1, 1}}};
    for (auto& e : expect) expectColor(out, e.x, e.y, e.c);
}

TEST_F(TextureTargetTest, ClearToTransparentBlackAndPartialDrawKeepTheRest) {
    Texture src = quadrants();
    RenderTarget target(4, 4);
    target.makeCurrent();
    RenderTarget::clear({0, 0, 0, 0});
    // The rectangle is in fractions of the target, measured from the top left: 0.5 x 4 = 2, so it
    // covers columns and rows 2 to 3.
    RenderTarget::drawTexture(src, {0.5f, 0.5f, 0.5f, 0.5f}); // the bottom-right quarter only
    // The half-grey fill differs from the clear colour, so a pixel the read left untouched cannot
    // pass for a cleared one.
    Texture out(4, 4, {0.5f, 0.5f, 0.5f, 0.5f});
    ASSERT_TRUE(RenderTarget::readPixels(0, 0, 4, 4, out));
    expectColor(out, 0, 0, {0, 0, 0, 0});
    expectColor(out, 1, 2, {0, 0, 0, 0});
    // Red at (2, 2) shows that the whole picture was shrunk into the quarter; a cropped one would
    // show its white corner here.
    expectColor(out, 2, 2, {1, 0, 0, 1});
    expectColor(out, 3, 3, {1, 1, 1, 1});
}

TEST_F(TextureTargetTest, ReadingARectangleLandsAtTheDestinationAndClipsToIt) {
    Texture src = quadrants();
    RenderTarget target(4, 4);
    target.makeCurrent();
    RenderTarget::drawTexture(src);
    Texture out(3, 3, {0, 0, 0, 1});
    // Target row 0 goes to row 2 of the picture, and row 1 would go to row 3, which a 3-high
    // picture lacks. That row is dropped and the call still succeeds.
    ASSERT_TRUE(RenderTarget::readPixels(2, 0, 2, 2, out, 1, 2)); // the green quarter; one row falls outside
    expectColor(out, 1, 2, {0, 1, 0, 1});
    expectColor(out, 2, 2, {0, 1, 0, 1});
    // The neighbours to the left and above must keep the black they were created with.
    expectColor(out, 0, 2, {0, 0, 0, 1});
    expectColor(out, 1, 1, {0, 0, 0, 1});
}

TEST_F(TextureTargetTest, ReadingOutsideTheTargetFailsWithALogLine) {
    RenderTarget target(4, 4);
    target.makeCurrent();
    Texture out(4, 4);
    auto sink = std::make_shared<MemoryLogSink>();
    log::addSink(sink);
    // Columns 2 to 5 run past the width of 4, and the next call asks for zero width. Both are
    // refused with the same message, hence the count of two. These checks are non-fatal, so the
    // sink is still removed if one fails.
    EXPECT_FALSE(RenderTarget::readPixels(2, 2, 4, 4, out));
    EXPECT_FALSE(RenderTarget::readPixels(0, 0, 0, 4, out));
    log::removeSink(sink);
    EXPECT_EQ(sink->count("outside the 4x4 target"), 2u);
}

TEST_F(TextureTargetTest, BadTargetsAreRefusedNamingTheSize) {
    EXPECT_THROW(
        {
            try {
                RenderTarget t(0, 4);
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find("0x4"), std::string::npos) << e.what();
                // Rethrowing lets the outer EXPECT_THROW check the type after the message has been
                // checked; swallowed here, the exception would make it fail.
                throw;
            }
        },
        std::runtime_error);
    EXPECT_THROW(RenderTarget(4, 4, 12), std::runtime_error);
    EXPECT_NO_THROW(RenderTarget(4, 4, 0));
}

TEST_F(TextureTargetTest, ChangedPixelsAreSentAgainOnTheNextDraw) {
    Texture src(1, 1, {1, 0, 0, 1});
    RenderTarget target(2, 2);
    target.makeCurrent();
    RenderTarget::drawTexture(src);
    Texture out(2, 2);
    ASSERT_TRUE(RenderTarget::readPixels(0, 0, 2, 2, out));
    expectColor(out, 1, 1, {1, 0, 0, 1});
    // The first draw has already sent the red pixel to the GPU. This changes only the copy in
    // memory, and the next draw has to notice without an explicit upload, or it would paint red
    // again.
    src.setPixel(0, 0, {0, 0, 1, 1});
    RenderTarget::drawTexture(src);
    ASSERT_TRUE(RenderTarget::readPixels(0, 0, 2, 2, out));
    expectColor(out, 1, 1, {0, 0, 1, 1});
}

TEST_F(TextureTargetTest, TargetDrawnIntoABiggerOneComesOutUprightBlockySharpOnlyAtWholeMultiples) {
    // A 2x2 target holding the quadrants, scaled up into 4x4 (each pixel a 2x2 block: nearest)
    // and into 5x5 (no whole multiple: bilinear, so the middle row and column blend).
    Texture src = quadrants();
    RenderTarget small(2, 2, 0);
    small.makeCurrent();
    RenderTarget::drawTexture(src);
    for (int size : {4, 5}) {
        SCOPED_TRACE(size);
        RenderTarget big(size, size, 0);
        big.makeCurrent();
        RenderTarget::clear({0, 0, 0, 0});
        RenderTarget::drawTarget(small);
        Texture out(size, size);
        ASSERT_TRUE(RenderTarget::readPixels(0, 0, size, size, out));
        // The corners stay pure even at size 5: the first pixel's centre falls at 0.5 / 5 x 2 =
        // 0.2 source pixels, before the first source centre at 0.5, so clamping at the edge leaves
        // nothing to blend with.
        expectColor(out, 0, 0, {1, 0, 0, 1});
        expectColor(out, size - 1, 0, {0, 1, 0, 1});
        expectColor(out, 0, size - 1, {0, 0, 1, 1});
        expectColor(out, size - 1, size - 1, {1, 1, 1, 1});
        if (size == 4) {
            expectColor(out, 1, 1, {1, 0, 0, 1});
            expectColor(out, 2, 1, {0, 1, 0, 1});
            expectColor(out, 1, 2, {0, 0, 1, 1});
        } else {
            // The centre of column 2 falls at 2.5 / 5 x 2 = 1.0 source pixels, halfway between the
            // centres 0.5 and 1.5, so red and green should each be near one half. Nearest sampling
            // would leave one of them at 0.
            const Color mid = out.pixel(2, 0); // between red and green
            EXPECT_GT(mid.r, 0.2f);
            EXPECT_GT(mid.g, 0.2f);
        }
    }
}

TEST_F(TextureTargetTest, DestroyingTheCurrentTargetFallsBackToTheWindow) {
    {
        // The inner block ends the target's life while it is current; a pointer kept after that
        // would dangle.
        RenderTarget t(4, 4);
        t.makeCurrent();
    }
    EXPECT_EQ(RenderTarget::current(), nullptr);
}

TEST(TextureMemory, PixelsOutsideThePictureReadTransparentAndWritesAreIgnored) {
    Texture t(2, 2, {1, 1, 1, 1});
    t.setPixel(5, 5, {0, 0, 0, 1});
    t.setPixel(-1, 0, {0, 0, 0, 1});
    // Column 2 is the first one outside. The two white pixels checked below are where the ignored
    // writes would have landed had they been clamped to the edge.
    EXPECT_EQ(t.pixel(2, 0), (Color{0, 0, 0, 0}));
    EXPECT_EQ(t.pixel(1, 1), (Color{1, 1, 1, 1}));
    Texture copy = t;
    EXPECT_EQ(copy.gpuHandle(), 0u) << "a copy uploads its own";
    EXPECT_EQ(copy.pixel(0, 0), (Color{1, 1, 1, 1}));
}

// --- files and resources ---------------------------------------------------------------------

class TextureFiles : public ::testing::Test {
protected:
    void SetUp() override {
        registerEngineTypes();
        // The process id and the test name keep runs going on side by side from sharing a folder,
        // which TearDown deletes whole.
        root = std::filesystem::temp_directory_path() /
               ("ironroad_tex_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root / "textures");
        std::filesystem::create_directories(root / "resources");
        // RGBA bytes, top row first: red and green, then blue and a white with alpha 128. The row
        // stride passed below is 2 pixels x 4 bytes = 8.
        const unsigned char px[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
        ASSERT_TRUE(stbi_write_png((root / "textures/q.png").c_str(), 2, 2, 4, px, 8));
        std::ofstream(root / "textures/broken.png") << "not a picture";
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // test loads it. The name is the one later given to loadResource, without the extension.
    void writeResource(const std::string& name, const std::string& json) { std::ofstream(root / "resources" / (name + ".json")) << json; }
    std::filesystem::path root;
};

TEST_F(TextureFiles, PngLoadsWithRowZeroAtTheTop) {
    auto t = Texture::loadFile(root / "textures/q.png");
    ASSERT_EQ(t->width(), 2);
    ASSERT_EQ(t->height(), 2);
    expectColor(*t, 0, 0, {1, 0, 0, 1});
    expectColor(*t, 1, 0, {0, 1, 0, 1});
    expectColor(*t, 0, 1, {0, 0, 1, 1});
    EXPECT_NEAR(t->pixel(1, 1).a, 128 / 255.0f, 0.01f);
}

TEST_F(TextureFiles, MissingOrBrokenFilesNameTheFile) {
    for (const char* name : {"textures/none.png", "textures/broken.png"}) {
        try {
            Texture::loadFile(root / name);
            // Reached only when the load returns normally, since an exception skips it.
            ADD_FAILURE() << name << " loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
}

TEST_F(TextureFiles, ResourcesLoadFromAFileOrAsASolidColour) {
    // The picture's path starts at the assets root, not at the resources folder that holds this
    // JSON file.
    writeResource("Quads", R"({"class": "Texture", "file": "textures/q.png", "filter": "Point"})");
    writeResource("Solid", R"({"class": "Texture", "width": 3, "height": 2, "color": [0, 0.5, 1, 1]})");
    World world(WorldConfig{root, {}, 0.02f, false});
    Assets& assets = world.assets();
    auto q = assets.loadResource<Texture>("Quads");
    EXPECT_EQ(q->width(), 2);
    EXPECT_EQ(q->filter(), FilterMode::Point);
    expectColor(*q, 1, 0, {0, 1, 0, 1});
    auto s = assets.loadResource<Texture>("Solid");
    EXPECT_EQ(s->width(), 3);
    EXPECT_EQ(s->height(), 2);
    expectColor(*s, 2, 1, {0, 0.5f, 1, 1});
}

TEST_F(TextureFiles, ResourceWithAnUnreadablePictureFailsTheLoadNamingFileAndField) {
    writeResource("Broken", R"({"class": "Texture", "file": "textures/broken.png"})");
    writeResource("Missing", R"({"class": "Texture", "file": "textures/none.png"})");
    // The expected message is about the location, so an absolute path has to be refused for where
    // it points, not for failing to decode as a picture.
    writeResource("Outside", R"({"class": "Texture", "file": "/etc/passwd"})");
    writeResource("Folder", R"({"class": "Texture", "file": "textures"})");
    World world(WorldConfig{root, {}, 0.02f, false});
    const std::pair<const char*, const char*> cases[] = {{"Broken", "broken.png"},
                                                         {"Missing", "none.png"},
                                                         {"Outside", "/etc/passwd: not a path inside the assets folder"},
                                                         {"Folder", "a folder"}};
    for (const auto& [name, fragment] : cases) {
        try {
            world.assets().loadResource(name);
            ADD_FAILURE() << name << " loaded";
        } catch (const LoadError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find(std::string("resources/") + name + ".json"), std::string::npos) << what;
            // The trailing quote matches the end of the quoted field name, so the message must
            // name the field as well as the resource file and the cause.
            EXPECT_NE(what.find("file'"), std::string::npos) << what;
            EXPECT_NE(what.find(fragment), std::string::npos) << what;
        }
    }
}

} // namespace

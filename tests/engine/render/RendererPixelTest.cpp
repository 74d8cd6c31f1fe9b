// Pixel checks of the renderer drawing into an off-screen target: where a box lands, its colour
// seen from every side, the light, blending order, tints, particles and screenshots.

#include "RenderTestSupport.h"

#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleBurst.h"
#include "engine/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiModule.h"

#include <stb_image.h>

#include <filesystem>

#include <unistd.h>

using namespace engine;
using rendertest::expected;
using rendertest::Rgba;

namespace {

class RendererPixelTest : public rendertest::RenderScene {
protected:
    MeshRenderer& addBox(const Vec3& at, const Color& color, const std::string& name = "Box") {
        SceneObject& o = world->createObject(name);
        o.transform().setPosition(at);
        auto& r = o.add<MeshRenderer>();
        r.mesh = PrimitiveMesh::Box;
        r.color = color;
        return r;
    }
    /// An opaque material that leaves the depth buffer alone: what draws after it covers it
    /// even from behind, so the draw order shows in the picture.
    static std::shared_ptr<Material> noDepthWrites(const Color& c) {
        auto m = std::make_shared<Material>(c);
        m->setInt("_ZWrite", 0);
        m->lit = false;
        return m;
    }
};

TEST_F(RendererPixelTest, BoxAtTheCentreCoversTheExpectedPixels) {
    // Square and wide targets: the box stays square on screen (the aspect follows the target).
    struct Case {
        int w, h;
    };
    for (Case c : {Case{64, 64}, Case{96, 48}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // The framework has already run SetUp() once, so the fixture is torn down and rebuilt by
        // hand. Otherwise the second size would find the first case's main camera and box still in
        // the world.
        TearDown();
        SetUp();
        // Has to follow SetUp(), since it sets the screen size on the new world and hands the
        // target to the new renderer.
        useTarget(c.w, c.h);
        addCamera({0, 0, -6});
        addBox({0, 0, 0}, {1, 0, 0, 1});
        draw();
        ASSERT_EQ(width, c.w);
        // The front face at distance 5.5 with a 40 degree view spans +-0.2498 of the half
        // height: 8 pixels of 32, 6 of 24.
        int half = static_cast<int>(0.2498f * static_cast<float>(c.h) / 2.0f);
        // The cast above truncates, so half is 7 for height 64 and 5 for height 48, one less than
        // the true extent. The probes sit 2 pixels to either side of it: at 64 x 64, x = 37 must
        // be red and x = 41 black, while the box ends at 40. At 96 x 48 the same offsets work
        // along x because the extent comes from the height.
        int cx = c.w / 2, cy = c.h / 2;
        EXPECT_PRED2(rendertest::near, centre(), expected(1, 0, 0)) << centre();
        EXPECT_PRED2(rendertest::near, at(cx + half - 2, cy), expected(1, 0, 0));
        EXPECT_PRED2(rendertest::near, at(cx, cy - half + 2), expected(1, 0, 0));
        EXPECT_PRED2(rendertest::near, at(cx + half + 2, cy), expected(0, 0, 0));
        EXPECT_PRED2(rendertest::near, at(cx, cy + half + 2), expected(0, 0, 0));
        EXPECT_PRED2(rendertest::near, at(0, 0), expected(0, 0, 0));
    }
}

TEST_F(RendererPixelTest, EveryFaceOfEveryPrimitiveFacesOutward) {
    // A winding mistake culls the faces the camera should see; look from all six sides.
    useTarget(32, 32);
    const Vec3 eyes[] = {{0, 0, -6}, {0, 0, 6}, {6, 0, 0}, {-6, 0, 0}, {0, 6, 0.01f}, {0, -6, 0.01f}};
    const PrimitiveMesh shapes[] = {PrimitiveMesh::Box, PrimitiveMesh::Sphere, PrimitiveMesh::Cylinder, PrimitiveMesh::Capsule};
    Camera& cam = addCamera(eyes[0]);
    MeshRenderer& r = addBox({0, 0, 0}, {0, 1, 0, 1});
    for (PrimitiveMesh shape : shapes) {
        r.mesh = shape;
        for (const Vec3& eye : eyes) {
            SCOPED_TRACE(enumName(shape) + " seen from " + std::to_string(eye.x) + "," + std::to_string(eye.y) + "," +
                         std::to_string(eye.z));
            cam.transform().setPosition(eye);
            cam.transform().lookAt({0, 0, 0}, std::abs(eye.y) > 1 ? kForward : kUp);
            draw();
            EXPECT_PRED2(rendertest::near, centre(), expected(0, 1, 0)) << centre();
        }
    }
}

TEST_F(RendererPixelTest, LambertShadingFollowsTheLightDirection) {
    // The camera sees the face whose normal is -z. Surface 0.5 grey, ambient 0.2, light 0.6.
    struct Case {
        const char* name;
        Vec3 travel;
        // Surface * (ambient + intensity * cosine), the cosine being that between the face normal
        // and the direction back to the light, cut off at 0. Head-on gives 0.5 * 0.8 = 0.4, or 102
        // of 255; at 60 degrees the cosine is 0.5 and the result 0.25. A light behind the face
        // gives the same 0.1 as a grazing one, not less.
        float expectedGrey;
    };
    const Case cases[] = {
        {"head-on", {0, 0, 1}, 0.5f * (0.2f + 0.6f)},
        {"grazing (from above)", {0, -1, 0}, 0.5f * 0.2f},
        {"from behind the face", {0, 0, -1}, 0.5f * 0.2f},
        {"at 60 degrees", {0, -std::sqrt(3.0f) / 2, 0.5f}, 0.5f * (0.2f + 0.6f * 0.5f)},
    };
    useTarget(32, 32);
    addCamera({0, 0, -6});
    addBox({0, 0, 0}, {0.5f, 0.5f, 0.5f, 1});
    SceneObject& lightObject = world->createObject("Sun");
    auto& light = lightObject.add<Light>();
    light.color = {1, 1, 1, 1};
    light.intensity = 0.6f;
    light.ambient = {0.2f, 0.2f, 0.2f, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Turns the object's forward axis to the direction of travel. The straight-down case is
        // parallel to the usual up vector and needs another; the 60 degree case, with y at -0.87,
        // stays under the limit.
        lightObject.transform().setRotation(lookRotation(glm::normalize(c.travel), std::abs(c.travel.y) > 0.9f ? kForward : kUp));
        draw();
        EXPECT_PRED2(rendertest::near, centre(), expected(c.expectedGrey, c.expectedGrey, c.expectedGrey)) << centre();
    }
    // No light at all: the colour as authored.
    lightObject.setActive(false);
    draw();
    // Ambient comes from the Light too: if it still applied, the grey would be 0.1 instead of 0.5.
    EXPECT_PRED2(rendertest::near, centre(), expected(0.5f, 0.5f, 0.5f)) << centre();
}

TEST_F(RendererPixelTest, BlendedSurfacesDrawFarthestFirstOverOpaqueOnes) {
    useTarget(32, 32);
    addCamera({0, 0, -6});
    // Made nearest first, so only sorting puts them in the right order.
    auto blue = std::make_shared<Material>(Color{0, 0, 1, 0.5f}, MaterialMode::Fade);
    // The same 0.5 alpha on both makes the order visible. Green over red gives (0.5, 0.5, 0), then
    // blue gives (0.25, 0.25, 0.5); drawn the other way round, green and blue would change places.
    auto green = std::make_shared<Material>(Color{0, 1, 0, 0.5f}, MaterialMode::Fade);
    // The white renderer colour leaves the material's colour as it is.
    addBox({0, 0, -2.5f}, {1, 1, 1, 1}, "Near").material = blue;
    addBox({0, 0, -1.2f}, {1, 1, 1, 1}, "Middle").material = green;
    addBox({0, 0, 0}, {1, 0, 0, 1}, "Back");
    draw();
    // red, then green over it, then blue over both.
    EXPECT_PRED2(rendertest::near, centre(), expected(0.25f, 0.25f, 0.5f)) << centre();
}

TEST_F(RendererPixelTest, OpaqueDrawsNearToFarAndWhatEnclosesTheEyeLast) {
    // The nearer surface writes no depth, so whatever draws after it shows through: seeing
    // the farther one at the centre means the nearer one was drawn first.
    struct Case {
        const char* name;
        PrimitiveMesh nearMesh, farMesh;
    };
    const Case cases[] = {
        {"one group (both boxes): its instances near to far", PrimitiveMesh::Box, PrimitiveMesh::Box},
        {"two groups: the one with the nearer member first", PrimitiveMesh::Sphere, PrimitiveMesh::Box},
        {"two groups the other way round", PrimitiveMesh::Box, PrimitiveMesh::Sphere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        useTarget(32, 32);
        addCamera({0, 0, -6});
        // Made far first, so submission order alone would draw them the wrong way.
        MeshRenderer& far = addBox({0, 0, 2}, {0, 1, 0, 1}, "Far");
        far.mesh = c.farMesh;
        far.material = noDepthWrites({0, 1, 0, 1});
        MeshRenderer& near = addBox({0, 0, -2}, {1, 0, 0, 1}, "Near");
        near.mesh = c.nearMesh;
        near.material = noDepthWrites({1, 0, 0, 1});
        draw();
        EXPECT_PRED2(rendertest::near, centre(), expected(0, 1, 0)) << centre();
    }

    // A sky: an inside-out sphere around the eye, in one group with a small sphere near the
    // eye. Its group comes first by that sphere, yet the sky must still draw after the box.
    TearDown();
    SetUp();
    useTarget(32, 32);
    addCamera({0, 0, -6});
    auto skyMaterial = std::make_shared<Material>(Color{1, 1, 1, 1});
    skyMaterial->lit = false;
    MeshRenderer& sky = addBox({0, 0, -6}, {0, 0, 1, 1}, "Sky");
    sky.mesh = PrimitiveMesh::Sphere;
    sky.material = skyMaterial;
    sky.transform().setLocalScale({-200, 200, 200});
    MeshRenderer& pebble = addBox({0.5f, -0.5f, -4}, {0, 0, 1, 1}, "Pebble"); // in view, off the centre
    pebble.mesh = PrimitiveMesh::Sphere;
    pebble.material = skyMaterial;
    pebble.transform().setLocalScale({0.2f, 0.2f, 0.2f});
    addBox({0, 0, 0}, {1, 0, 0, 1}, "Box").material = noDepthWrites({1, 0, 0, 1});
    draw();
    EXPECT_PRED2(rendertest::near, centre(), expected(0, 0, 1)) << "the sky drew over the box: " << centre();
    EXPECT_PRED2(rendertest::near, at(1, 1), expected(0, 0, 1)) << "the sky all around: " << at(1, 1);
}

TEST_F(RendererPixelTest, WhatLiesOutsideTheViewIsNotSent) {
    useTarget(32, 32);
    addCamera({0, 0, -6});
    MeshRenderer& box = addBox({0, 0, 0}, {1, 0, 0, 1});
    struct Case {
        const char* name;
        Vec3 position, scale;
        bool sent;
    };
    const Case cases[] = {
        {"in front", {0, 0, 0}, {1, 1, 1}, true},
        {"behind the eye", {0, 0, -12}, {1, 1, 1}, false},
        {"far to the side", {40, 0, 0}, {1, 1, 1}, false},
        {"beyond the far plane", {0, 0, 2000}, {1, 1, 1}, false},
        {"its centre outside, its side in view", {9, 0, 0}, {16, 1, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box.transform().setPosition(c.position);
        box.transform().setLocalScale(c.scale);
        draw();
        EXPECT_EQ(renderer->lastFrame().instances, c.sent ? 1 : 0);
        EXPECT_EQ(centre().r > 128, c.sent && c.position.x < 1) << centre();
    }
    box.transform().setPosition({9, 0, 0});
    draw();
    EXPECT_PRED2(rendertest::near, at(28, 16), expected(1, 0, 0)) << "the long box's end shows: " << at(28, 16);
}

TEST_F(RendererPixelTest, RenderScaleDrawsTheSceneSmallerUnderAFullSizeUi) {
    useTarget(64, 64);
    world->addModule(std::make_unique<UiModule>());
    addCamera({0, 0, -6});
    MeshRenderer& box = addBox({0, 0, 0}, {1, 0, 0, 1});
    SceneObject& canvasObject = world->createObject("Canvas");
    canvasObject.add<Canvas>().referenceResolution = {64, 64};
    SceneObject& bar = world->createObject("Bar", &canvasObject.transform());
    auto& image = bar.add<Image>();
    image.color = {0, 1, 0, 1};
    image.anchorMin = image.anchorMax = {0, 0};
    image.offsetMin = {3, 3}; // edges on odd pixels: a scaled-up UI could not keep them
    image.offsetMax = {13, 8};
    auto greenPixels = [&] {
        std::vector<int> at;
        for (int i = 0; i < width * height; ++i)
            if (pixels[static_cast<std::size_t>(i) * 4 + 1] > 200) at.push_back(i);
        return at;
    };
    draw();
    const std::vector<int> sharp = greenPixels();
    ASSERT_EQ(sharp.size(), 50u);
    struct Case {
        float scale;
        int sceneWidth;
    };
    // 0.5: every scene pixel a 2 x 2 block; 0.3: 19 pixels scaled to 64 (bilinear).
    for (Case c : {Case{1, 64}, Case{0.5f, 32}, Case{0.3f, 19}}) {
        SCOPED_TRACE(c.scale);
        renderer->setRenderScale(c.scale);
        draw();
        EXPECT_EQ(renderer->lastFrame().sceneWidth, c.sceneWidth);
        EXPECT_EQ(renderer->lastFrame().sceneHeight, c.sceneWidth);
        EXPECT_EQ(width, 64) << "the target keeps its size";
        EXPECT_EQ(greenPixels(), sharp) << "the UI at full size";
        // The box's front face spans +-0.2498 of the half height: 8 pixels of 32.
        EXPECT_PRED2(rendertest::near, centre(), expected(1, 0, 0)) << centre();
        EXPECT_PRED2(rendertest::near, at(32 + 5, 32 - 5), expected(1, 0, 0)) << at(37, 27);
        EXPECT_PRED2(rendertest::near, at(32 + 11, 32), expected(0, 0, 0)) << at(43, 32);
        EXPECT_PRED2(rendertest::near, at(60, 60), expected(0, 0, 0)) << at(60, 60);
    }
    // Nothing 3D to draw: no smaller pass, the clear colour straight in the target.
    box.setEnabled(false);
    draw();
    EXPECT_EQ(renderer->lastFrame().sceneWidth, 64);
    EXPECT_PRED2(rendertest::near, centre(), expected(0, 0, 0)) << centre();
    EXPECT_EQ(greenPixels(), sharp);
    // Out of range means no scaling.
    for (float bad : {0.0f, -1.0f, 2.0f, std::nanf("")}) {
        renderer->setRenderScale(bad);
        EXPECT_EQ(renderer->renderScale(), 1.0f) << bad;
    }
}

TEST_F(RendererPixelTest, MaterialSwitchedToFadingByItsNamedSettingsBlends) {
    useTarget(32, 32);
    addCamera({0, 0, -6});
    // Without a mode the material draws opaque, and its 0.5 alpha has no effect in the first
    // picture.
    auto glass = std::make_shared<Material>(Color{0, 0, 1, 0.5f});
    addBox({0, 0, -2}, {1, 1, 1, 1}, "Glass").material = glass;
    addBox({0, 0, 0}, {1, 0, 0, 1}, "Back");
    draw();
    EXPECT_PRED2(rendertest::near, centre(), expected(0, 0, 1)) << "opaque hides the back box";

    // The same material object stays on the box and has already been drawn once, so these settings
    // must take effect on the next draw without assigning it again.
    glass->setOverrideTag("RenderType", "Transparent");
    glass->setInt("_SrcBlend", static_cast<int>(BlendFactor::SrcAlpha));
    glass->setInt("_DstBlend", static_cast<int>(BlendFactor::OneMinusSrcAlpha));
    // With depth writing off, the near box cannot hide what is drawn behind it.
    glass->setInt("_ZWrite", 0);
    glass->setRenderQueue(Material::kTransparentQueue);
    draw();
    // Half of the blue plus half of the red behind it.
    EXPECT_PRED2(rendertest::near, centre(), expected(0.5f, 0, 0.5f)) << centre();

    // One and Zero replace the destination outright. The override tag is left at Transparent, so
    // the return to solid blue must come from the factors, depth writing and queue.
    glass->setInt("_SrcBlend", static_cast<int>(BlendFactor::One));
    glass->setInt("_DstBlend", static_cast<int>(BlendFactor::Zero));
    glass->setInt("_ZWrite", 1);
    glass->setRenderQueue(-1);
    draw();
    EXPECT_PRED2(rendertest::near, centre(), expected(0, 0, 1)) << centre();
}

TEST_F(RendererPixelTest, TintMultipliesTheMaterialColourAndHiddenRenderersDrawNothing) {
    useTarget(32, 32);
    addCamera({0, 0, -6});
    MeshRenderer& r = addBox({0, 0, 0}, {1, 0, 1, 1});
    r.material = std::make_shared<Material>(Color{1, 1, 0, 1});
    draw();
    EXPECT_PRED2(rendertest::near, centre(), expected(1, 0, 0)) << centre();

    r.color = {0, 1, 0, 1}; // set at run time, as animation does
    draw();
    EXPECT_PRED2(rendertest::near, centre(), expected(0, 1, 0)) << centre();

    r.setEnabled(false);
    draw();
    EXPECT_PRED2(rendertest::near, centre(), expected(0, 0, 0)) << "disabled";
    r.setEnabled(true);
    r.object().setActive(false);
    draw();
    EXPECT_PRED2(rendertest::near, centre(), expected(0, 0, 0)) << "inactive object";
    r.object().setActive(true);
    draw();
    EXPECT_PRED2(rendertest::near, centre(), expected(0, 1, 0)) << "shown again";
}

TEST_F(RendererPixelTest, TexturedQuadShowsItsPictureUprightAndUnmirrored) {
    useTarget(32, 32);
    addCamera({0, 0, -3});
    auto picture = std::make_shared<Texture>(2, 2);
    picture->setPixel(0, 0, {1, 0, 0, 1}); // top-left red
    picture->setPixel(1, 0, {0, 1, 0, 1}); // top-right green
    picture->setPixel(0, 1, {0, 0, 1, 1}); // bottom-left blue
    picture->setPixel(1, 1, {1, 1, 1, 1}); // bottom-right white
    picture->setFilter(FilterMode::Point);
    auto m = std::make_shared<Material>();
    m->texture = picture;
    m->lit = false;
    MeshRenderer& r = addBox({0, 0, 0}, {1, 1, 1, 1}, "Poster");
    r.mesh = PrimitiveMesh::Quad;
    r.material = m;
    r.transform().setLocalScale({1.5f, 1.5f, 1});
    draw();
    EXPECT_PRED2(rendertest::near, at(12, 12), expected(1, 0, 0)) << at(12, 12);
    EXPECT_PRED2(rendertest::near, at(20, 12), expected(0, 1, 0)) << at(20, 12);
    EXPECT_PRED2(rendertest::near, at(12, 20), expected(0, 0, 1)) << at(12, 20);
    EXPECT_PRED2(rendertest::near, at(20, 20), expected(1, 1, 1)) << at(20, 20);
}

TEST_F(RendererPixelTest, ParticlesShowWhilePlayingAndVanishAfterTheirLife) {
    useTarget(32, 32);
    addCamera({0, 0, -6});
    SceneObject& o = world->createObject("Sparks");
    auto& burst = o.add<ParticleBurst>();
    burst.count = 20;
    // With no speed the particles stay at the origin, under the centre pixel; equal start and end
    // sizes and colours make the picture independent of their age.
    burst.speed = 0;
    burst.size = 1.5f;
    burst.endSize = 1.5f;
    burst.color = burst.endColor = {0, 1, 1, 1};
    burst.lifetime = 0.5f;
    // Without variation the particles all end at 0.5 s, so the 0.6 s step below outlives every
    // one.
    burst.lifetimeVariation = 0;
    for (ParticleShape shape : {ParticleShape::Cube, ParticleShape::Quad}) {
        SCOPED_TRACE(enumName(shape));
        burst.shape = shape;
        // Starts the burst afresh for the second shape, after the first has died out. The world is
        // not stepped before the draw, so particles must exist as soon as Play() returns.
        burst.Play();
        draw();
        EXPECT_PRED2(rendertest::near, centre(), expected(0, 1, 1)) << centre();
        // Exactly 20 on the second pass as well: nothing carries over from the earlier burst.
        EXPECT_EQ(renderer->lastFrame().particles, 20);
        burst.simulate(0.6f);
        draw();
        EXPECT_PRED2(rendertest::near, centre(), expected(0, 0, 0)) << centre();
    }
}

TEST_F(RendererPixelTest, ScreenshotIsAnOpaquePngOfTheTargetTopRowFirst) {
    useTarget(40, 30);
    addCamera({0, 0, -6});
    addBox({0, 1.2f, 0}, {1, 1, 0, 1}); // above the centre: shows in the top half
    draw();
    auto file = std::filesystem::temp_directory_path() / ("ironroad_shot_" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(renderer->saveScreenshot(file));
    int w = 0, h = 0, n = 0;
    stbi_uc* png = stbi_load(file.c_str(), &w, &h, &n, 4);
    ASSERT_NE(png, nullptr) << stbi_failure_reason();
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
    auto px = [&](int x, int y) {
        const stbi_uc* p = png + (y * w + x) * 4;
        return Rgba{p[0], p[1], p[2], p[3]};
    };
    // The box's centre is at 0.6 of the half height above the middle: row 6 of 30.
    int topHalfY = 6, bottomHalfY = 30 - 1 - 6;
    EXPECT_PRED2(rendertest::near, px(20, topHalfY), expected(1, 1, 0)) << px(20, topHalfY);
    EXPECT_PRED2(rendertest::near, px(20, bottomHalfY), expected(0, 0, 0)) << px(20, bottomHalfY);
    EXPECT_EQ(px(0, 0).a, 255);
    stbi_image_free(png);
    std::filesystem::remove(file);
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".part"));
}

TEST_F(RendererPixelTest, ScreenshotIntoAMissingFolderFailsWithOneLineNamingTheFile) {
    useTarget(8, 8);
    // The world has no camera here, yet rendering and reading back still have to succeed.
    draw();
    auto sink = std::make_shared<MemoryLogSink>();
    log::addSink(sink);
    std::filesystem::path file = "/nonexistent-folder-for-ironroad/shot.png";
    // A non-fatal check, so the sink is removed even when it fails.
    EXPECT_FALSE(renderer->saveScreenshot(file));
    log::removeSink(sink);
    EXPECT_EQ(sink->count(file.string()), 1u);
}

} // namespace

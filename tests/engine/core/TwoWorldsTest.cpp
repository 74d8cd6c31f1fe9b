// Two worlds in one process: each keeps its own main camera, screen, live lists, assets
// folder, input, sounds and haptics, whichever of them was made last.

#include "engine/EngineTypes.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/camera/Camera.h"
#include "engine/input/Haptics.h"
#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

using namespace engine;

namespace {

Camera& addMainCamera(World& world) {
    SceneObject& o = world.createObject("Main Camera");
    o.setTag("MainCamera");
    return o.add<Camera>();
}

TEST(TwoWorlds, EachHasItsOwnMainCameraAndScreenSize) {
    registerEngineTypes();
    TestWorld a, b;
    Camera& camA = addMainCamera(a.world());
    Camera& camB = addMainCamera(b.world());
    a->screen().setSize(540, 960);
    b->screen().setSize(1000, 1000);

    EXPECT_EQ(Camera::main(a.world()), &camA);
    EXPECT_EQ(Camera::main(b.world()), &camB);
    // A point straight ahead lands in the middle of each camera's own screen.
    const Vec3 ahead{0, 0, 10};
    EXPECT_NEAR(camA.worldToScreenPoint(ahead).x, 270, 1e-3f);
    EXPECT_NEAR(camA.worldToScreenPoint(ahead).y, 480, 1e-3f);
    EXPECT_NEAR(camB.worldToScreenPoint(ahead).x, 500, 1e-3f);
    EXPECT_NEAR(camB.worldToScreenPoint(ahead).y, 500, 1e-3f);

    camB.setEnabled(false); // leaves its own world's list only
    EXPECT_EQ(Camera::main(a.world()), &camA);
    EXPECT_EQ(Camera::main(b.world()), nullptr);
    b->screen().setSize(200, 100);
    EXPECT_FLOAT_EQ(a->screen().aspect(), 540.0f / 960.0f);
}

// The same relative paths hold different files in the two assets folders; the world made first
// must still read its own (a picture through a resource, a model through a scene field).
TEST(TwoWorlds, PicturesAndModelsResolveInTheirOwnWorldsAssetsFolder) {
    registerEngineTypes();
    TestWorld a, b;
    struct Folder {
        TestWorld& world;
        unsigned char red; // of the 1 x 1 picture
        const char* model;
    };
    const Folder folders[] = {{a, 255, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"},
                              {b, 0, "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3\nf 2 4 3\n"}};
    for (const Folder& f : folders) {
        std::filesystem::create_directories(f.world.assetsDir() / "textures");
        const unsigned char px[] = {f.red, 0, 0, 255};
        ASSERT_TRUE(stbi_write_png((f.world.assetsDir() / "textures/p.png").c_str(), 1, 1, 4, px, 4));
        f.world.writeFile("resources/Picture.json", R"({"class": "Texture", "file": "textures/p.png"})");
        f.world.writeFile("models/m.obj", f.model);
    }
    for (const Folder& f : folders) {
        auto picture = f.world->assets().loadResource<Texture>("Picture");
        EXPECT_FLOAT_EQ(picture->pixel(0, 0).r, f.red / 255.0f) << f.world.assetsDir();
    }
    const char* scene = R"({"objects": [{"name": "Truck", "components": [{"class": "MeshRenderer", "model": "models/m.obj"}]}]})";
    a.loadInline(scene);
    b.loadInline(scene);
    EXPECT_EQ(a.component<MeshRenderer>("Truck").drawnMesh()->triangleCount(), 1u);
    EXPECT_EQ(b.component<MeshRenderer>("Truck").drawnMesh()->triangleCount(), 2u);
}

// A mono 16-bit WAV file of `frames` frames at `level`.
std::string tone(int frames, float level) {
    auto u32 = [](std::uint32_t v) { return std::string{char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)}; };
    auto u16 = [](std::uint16_t v) { return std::string{char(v & 0xff), char(v >> 8)}; };
    std::string body;
    const auto sample = static_cast<std::uint16_t>(static_cast<std::int16_t>(level * 32767));
    for (int i = 0; i < frames; ++i) body += u16(sample);
    return "RIFF" + u32(static_cast<std::uint32_t>(36 + body.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(22050) + u32(44100) +
           u16(2) + u16(16) + "data" + u32(static_cast<std::uint32_t>(body.size())) + body;
}

TEST(TwoWorlds, EachHasItsOwnInputSoundsAndHaptics) {
    registerEngineTypes();
    TestWorld a, b;
    Input& inA = Input::install(a.world());
    Input& inB = Input::install(b.world());
    a->screen().setSize(100, 100);
    b->screen().setSize(100, 100);

    // One window each: a finger down in each is that window's pointer, and neither world sees
    // the other's.
    SdlInput windowA, windowB;
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 1;
    finger.tfinger.x = finger.tfinger.y = 0.5f;
    windowA.handle(finger, inA, a.world());
    a.step();
    b.step();
    EXPECT_TRUE(inA.pointerHeld());
    EXPECT_FALSE(inB.pointerHeld());
    finger.tfinger.fingerId = 2;
    windowB.handle(finger, inB, b.world());
    b.step();
    EXPECT_TRUE(inB.pointerHeld()) << "the second window's first finger is its own pointer, not a second finger";
    EXPECT_FALSE(inB.fingerHeld(2));

    // The same file name holds another sound in each assets folder; each world plays its own.
    a.writeFile("sounds/hit.wav", tone(100, 0.5f));
    b.writeFile("sounds/hit.wav", tone(300, 0.25f));
    Audio& audioA = a->addModule(std::make_unique<Audio>(a.world(), AudioConfig{}));
    Audio& audioB = b->addModule(std::make_unique<Audio>(b.world(), AudioConfig{}));
    const char* scene =
        R"({"objects": [{"name": "P", "components": [{"class": "SoundPlayer", "sound": "sounds/hit.wav", "playOnCreate": true}]}]})";
    a.loadInline(scene);
    b.loadInline(scene);
    ASSERT_EQ(audioA.record().size(), 1u);
    ASSERT_EQ(audioB.record().size(), 1u);
    EXPECT_EQ(audioA.record()[0].clip->frames(), 100u);
    EXPECT_EQ(audioB.record()[0].clip->frames(), 300u);
    EXPECT_NE(audioA.record()[0].clip, audioB.record()[0].clip);

    // The player's vibration switch of one world leaves the other's on.
    Haptics::of(a.world()).setEnabled(false);
    EXPECT_FALSE(Haptics::of(a.world()).vibrate());
    Haptics::of(b.world()).vibrate();
    EXPECT_TRUE(Haptics::of(a.world()).requests().empty());
    EXPECT_EQ(Haptics::of(b.world()).requests().size(), 1u);
}

} // namespace

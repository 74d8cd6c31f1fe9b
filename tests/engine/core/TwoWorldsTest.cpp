// Two worlds in one process: each keeps its own main camera, screen, live lists and assets
// folder, whichever of them was made last.

#include "engine/EngineTypes.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/camera/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>
#include <memory>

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

    camB.setEnabled(false);  // leaves its own world's list only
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
        unsigned char red;  // of the 1 x 1 picture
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
    const char* scene =
        R"({"objects": [{"name": "Truck", "components": [{"class": "MeshRenderer", "model": "models/m.obj"}]}]})";
    a.loadInline(scene);
    b.loadInline(scene);
    EXPECT_EQ(a.component<MeshRenderer>("Truck").drawnMesh()->triangleCount(), 1u);
    EXPECT_EQ(b.component<MeshRenderer>("Truck").drawnMesh()->triangleCount(), 2u);
}

} // namespace

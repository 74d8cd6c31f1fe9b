// Projection, rays through screen points and the view volume of the main camera.

#include "engine/SceneObject.h"
#include "engine/World.h"
#include "tests/support/TestWorld.h"
#include "engine/camera/Camera.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

// Allowed error for world-space values. The angle and pixel checks below pass their own, wider or
// tighter, where the size of the numbers calls for it.
constexpr float kEps = 1e-4f;

void expectNear(const Vec3& a, const Vec3& b, float eps = kEps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class CameraTest : public ::testing::Test {
protected:
    // Builds a fresh world for the test with one tagged camera and runs one frame. world and cam
    // point into what tw owns, so they are valid until TearDown resets it.
    void SetUp() override {
        tw = std::make_unique<TestWorld>();
        world = &tw->world();
        SceneObject& o = world->createObject("Main Camera");
        o.setTag("MainCamera");
        cam = &o.add<Camera>();
        world->runFrame(0.02);
    }
    void TearDown() override { tw.reset(); }
    std::unique_ptr<TestWorld> tw;
    World* world = nullptr;
    Camera* cam = nullptr;
};

TEST_F(CameraTest, RayThroughTheCentreRunsAlongTheForwardAxis) {
    // A moved and rotated pose, so a ray left in camera space would fail both checks.
    cam->transform().setPositionAndRotation({1, 2, 3}, fromEuler({20, 70, 0}));
    for (bool ortho : {false, true}) {
        cam->orthographic = ortho;
        // The test screen is 540 by 960 pixels, so {270, 480} is its centre.
        Ray r = cam->screenPointToRay({270, 480});
        expectNear(r.direction, cam->transform().forward());
        // The ray starts at the camera's own position in both projections, not on the near plane.
        expectNear(r.origin, {1, 2, 3});
    }
}

TEST_F(CameraTest, RayThroughTheTopEdgeIsHalfTheFieldOfViewUp) {
    // The field of view is the full vertical angle in degrees: 60 puts the top edge 30 degrees
    // above the forward axis. Pixel y = 0 is the top, so screen y grows downwards while world y
    // grows upwards.
    cam->fieldOfView = 60;
    Ray top = cam->screenPointToRay({270, 0});
    EXPECT_NEAR(angleBetween(top.direction, kForward), 30.0f, 1e-3f);
    EXPECT_GT(top.direction.y, 0);
    Ray right = cam->screenPointToRay({540, 480});
    // The horizontal half angle follows from the aspect ratio through the tangent, not by scaling
    // the angle: tan 30° = 0.5774, times 540 / 960 gives 0.3248, about 18 degrees rather than
    // 16.9.
    float halfWidth = std::atan(std::tan(glm::radians(30.0f)) * 540.0f / 960.0f);
    EXPECT_NEAR(right.direction.x / right.direction.z, std::tan(halfWidth), 1e-4f);
    EXPECT_GT(right.direction.x, 0);
}

TEST_F(CameraTest, WorldToScreenPointInvertsScreenPointToRay) {
    cam->transform().setPositionAndRotation({-4, 3, 10}, fromEuler({15, 200, 5}));
    // Two opposite corners, the centre and two uneven points, so swapped or mirrored axes cannot
    // pass.
    const Vec2 pixels[] = {{0, 0}, {540, 960}, {100, 700}, {270, 480}, {530, 12}};
    for (bool ortho : {false, true}) {
        cam->orthographic = ortho;
        cam->orthographicSize = 7;
        for (Vec2 px : pixels) {
            for (float d : {1.0f, 25.0f}) {
                // Two distances along the same ray must land on the same pixel. This local hides
                // the fixture's world pointer inside the loop.
                Vec3 world = cam->screenPointToRay(px).at(d);
                Vec3 back = cam->worldToScreenPoint(world);
                EXPECT_NEAR(back.x, px.x, 2e-3f) << "ortho " << ortho << " d " << d;
                EXPECT_NEAR(back.y, px.y, 2e-3f) << "ortho " << ortho << " d " << d;
                EXPECT_GT(back.z, 0);
            }
        }
    }
}

TEST_F(CameraTest, PointBehindTheEyeHasNegativeDepth) {
    // The third component is the signed depth along the forward axis. The camera still stands at
    // the origin looking along +z, so z = -5 lies behind it.
    EXPECT_LT(cam->worldToScreenPoint({0, 0, -5}).z, 0);
    EXPECT_NEAR(cam->worldToScreenPoint({0, 0, 5}).z, 5, kEps);
}

TEST_F(CameraTest, ViewVolumePlanesEncloseWhatIsSeen) {
    cam->transform().setPositionAndRotation({0, 0, 0}, Quat{1, 0, 0, 0});
    cam->nearPlane = 0.5f;
    cam->farPlane = 100;
    for (bool ortho : {false, true}) {
        cam->orthographic = ortho;
        cam->orthographicSize = 5;
        Plane planes[6];
        cam->viewVolumePlanes(planes);
        // Normals point into the volume, so a point is inside a plane when its signed distance is
        // zero or more.
        auto inside = [&](const Vec3& p, int plane) { return glm::dot(planes[plane].normal, p) + planes[plane].distance >= 0; };
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(glm::length(planes[i].normal), 1.0f, 1e-5f);
            EXPECT_TRUE(inside({0, 0, 10}, i)) << "plane " << i;
        }
        // left, right, bottom, top, near, far
        EXPECT_FALSE(inside({-1000, 0, 10}, 0));
        EXPECT_FALSE(inside({1000, 0, 10}, 1));
        EXPECT_FALSE(inside({0, -1000, 10}, 2));
        EXPECT_FALSE(inside({0, 1000, 10}, 3));
        // 0.2 falls short of the near plane at 0.5 and 150 lies past the far plane at 100.
        EXPECT_FALSE(inside({0, 0, 0.2f}, 4));
        EXPECT_FALSE(inside({0, 0, 150}, 5));
        // The near plane sits at its distance.
        EXPECT_NEAR(glm::dot(planes[4].normal, Vec3(0, 0, 0.5f)) + planes[4].distance, 0.0f, 1e-3f);
    }
}

TEST_F(CameraTest, MainPrefersTheTaggedCameraAndSkipsDisabledOnes) {
    SceneObject& other = world->createObject("Other");
    Camera& second = other.add<Camera>();
    world->runFrame(0.02);
    // Both cameras are enabled here, so the tag decides.
    EXPECT_EQ(Camera::main(*world), cam);
    cam->setEnabled(false);
    world->runFrame(0.02);
    // With the tagged camera off, an untagged one is accepted.
    EXPECT_EQ(Camera::main(*world), &second);
    // Switching off the object takes its camera out as well, although the component itself stays
    // enabled.
    other.setActive(false);
    world->runFrame(0.02);
    EXPECT_EQ(Camera::main(*world), nullptr);
    cam->setEnabled(true);
    // No frame runs after the switch: main() sees the enabled camera at once.
    EXPECT_EQ(Camera::main(*world), cam);
}

} // namespace

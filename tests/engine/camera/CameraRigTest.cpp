// The virtual-camera rig: which camera is live, damping, blending and the noise stage.

#include "engine/SceneObject.h"
#include "engine/World.h"
#include "tests/support/TestWorld.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraNoise.h"
#include "engine/camera/CameraRig.h"
#include "engine/camera/VirtualCamera.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

constexpr double kDt = 0.02;

// Compares component by component, so eps bounds each axis and not the distance. An eps of 0
// demands exact equality, which the noise test uses to show that a still camera does not move at
// all.
void expectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class CameraRigTest : public ::testing::Test {
protected:
    // The rig and the main camera exist before a test adds any virtual camera. The field of view
    // of 50 is the value tests look for when nothing should have replaced the main camera's lens.
    void SetUp() override {
        tw = std::make_unique<TestWorld>();
        world = &tw->world();
        rig = &world->addModule(std::make_unique<CameraRig>());
        SceneObject& o = world->createObject("Main Camera");
        o.setTag("MainCamera");
        cam = &o.add<Camera>();
        cam->fieldOfView = 50;
    }
    void TearDown() override { tw.reset(); }

    // Blend time is set to 0 so that a switch shows in full on the next frame; a test about
    // blending sets its own. The world owns the object, so the reference is good only while that
    // object lives.
    VirtualCamera& addVirtual(const char* name, int priority, Vec3 at) {
        SceneObject& o = world->createObject(name);
        o.transform().setPosition(at);
        auto& v = o.add<VirtualCamera>();
        v.priority = priority;
        v.blendTime = 0;
        return v;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->runFrame(kDt);
    }
    Vec3 camPos() const { return cam->transform().position(); }

    // Owns the world; the raw pointers below point into it and dangle once TearDown resets it.
    std::unique_ptr<TestWorld> tw;
    World* world = nullptr;
    CameraRig* rig = nullptr;
    Camera* cam = nullptr;
};

TEST_F(CameraRigTest, SortedByPriorityHighestFirst) {
    VirtualCamera& a = addVirtual("A", 10, {});
    VirtualCamera& b = addVirtual("B", 30, {});
    VirtualCamera& c = addVirtual("C", 20, {});
    frames(1);
    auto sorted = CameraRig::sortedByPriority(*world);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0], &b);
    EXPECT_EQ(sorted[1], &c);
    EXPECT_EQ(sorted[2], &a);
    // Deactivating the object, not the component, is enough to drop a camera from the list.
    a.object().setActive(false);
    EXPECT_EQ(CameraRig::sortedByPriority(*world).size(), 2u);
}

TEST_F(CameraRigTest, HighestPriorityDrivesTheMainCameraAndSwitchingFollowsActivation) {
    VirtualCamera& low = addVirtual("Low", 10, {1, 0, 0});
    VirtualCamera& high = addVirtual("High", 20, {2, 0, 0});
    high.fieldOfView = 70;
    low.fieldOfView = 40;
    frames(1);
    EXPECT_EQ(rig->currentLive(), &high);
    expectNear(camPos(), {2, 0, 0});
    EXPECT_FLOAT_EQ(cam->fieldOfView, 70);

    high.object().setActive(false); // the game switches cameras by switching their objects
    frames(1);
    EXPECT_EQ(rig->currentLive(), &low);
    expectNear(camPos(), {1, 0, 0});
    EXPECT_FLOAT_EQ(cam->fieldOfView, 40);

    high.object().setActive(true);
    frames(1);
    expectNear(camPos(), {2, 0, 0});
}

TEST_F(CameraRigTest, EqualPrioritiesGoToTheMostRecentlyEnabled) {
    VirtualCamera& a = addVirtual("A", 10, {1, 0, 0});
    VirtualCamera& b = addVirtual("B", 10, {2, 0, 0});
    frames(1);
    EXPECT_EQ(rig->currentLive(), &b);
    // Turning A off and on makes it the most recently enabled, so it wins the tie although B was
    // created later and neither priority changed.
    a.setEnabled(false);
    a.setEnabled(true);
    frames(1);
    EXPECT_EQ(rig->currentLive(), &a);
    expectNear(camPos(), {1, 0, 0});
}

TEST_F(CameraRigTest, FollowAndLookAtPlaceTheCameraOnTheTarget) {
    SceneObject& truck = world->createObject("Truck");
    truck.transform().setPositionAndRotation({10, 0, 0}, fromEuler({0, 90, 0}));
    VirtualCamera& v = addVirtual("Follow", 10, {});
    v.follow = truck.ref();
    v.lookAt = truck.ref();
    v.followOffset = {0, 5, -10};
    frames(1);
    // By default the offset turns with the target, so the truck's yaw carries the camera around
    // it. In World space, below, the offset is added as it stands: (10, 0, 0) + (0, 5, -10) = (10,
    // 5, -10).
    Vec3 expected = Vec3(10, 0, 0) + truck.transform().rotation() * Vec3(0, 5, -10);
    expectNear(camPos(), expected);
    expectNear(v.transform().position(), expected); // the virtual camera's object shows the view
    expectNear(cam->transform().forward(), glm::normalize(Vec3(10, 0, 0) - expected));
    EXPECT_FLOAT_EQ(cam->fieldOfView, 50); // no lens of its own: the main camera keeps its field of view

    v.followSpace = FollowSpace::World;
    frames(1);
    expectNear(camPos(), {10, 5, -10});
}

TEST_F(CameraRigTest, DampedFollowLagsThenConverges) {
    SceneObject& target = world->createObject("Target");
    VirtualCamera& v = addVirtual("Follow", 10, {});
    v.follow = target.ref();
    v.followOffset = {0, 0, -5};
    v.damping = 0.25f;
    frames(1);
    expectNear(camPos(), {0, 0, -5}); // first frame live: no damping from a stale pose

    target.transform().setPosition({10, 0, 0});
    frames(1);
    float x1 = camPos().x;
    EXPECT_GT(x1, 0.0f);
    EXPECT_LT(x1, 10.0f);
    // Damping acts as a time constant in seconds: one 0.02 s frame at 0.25 closes 1 - exp(-0.08),
    // about 7.7% of the gap, so x reaches about 0.77 of the 10 units.
    EXPECT_NEAR(x1, 10.0f * (1.0f - std::exp(-0.02f / 0.25f)), 1e-3f);
    frames(9);
    float x10 = camPos().x;
    EXPECT_GT(x10, x1);
    EXPECT_LT(x10, 10.0f);
    // 210 frames are 4.2 s, nearly 17 time constants, so what remains of the gap is far below the
    // tolerance.
    frames(200);
    expectNear(camPos(), {10, 0, -5}, 1e-3f);

    v.damping = 0;
    target.transform().setPosition({-3, 0, 0});
    frames(1);
    expectNear(camPos(), {-3, 0, -5});
}

TEST_F(CameraRigTest, SwitchBlendsOverTheNewCamerasBlendTime) {
    VirtualCamera& a = addVirtual("A", 20, {0, 0, 0});
    VirtualCamera& b = addVirtual("B", 10, {10, 0, 0});
    // Only the incoming camera gets a blend time; A keeps 0, so a blend here proves that the new
    // camera's value is the one used.
    b.blendTime = 0.5f;
    frames(1);
    a.object().setActive(false);
    frames(1); // the switch frame starts from the old view
    EXPECT_TRUE(rig->blending());
    expectNear(camPos(), {0, 0, 0});
    frames(12); // 0.24 s in
    // About 48% of the 0.5 s has passed. The wide bounds accept an eased curve as well as a
    // straight one, but not a cut or a blend that has yet to start.
    EXPECT_GT(camPos().x, 2.0f);
    EXPECT_LT(camPos().x, 8.0f);
    // 32 frames after the switch frame make 0.64 s, past the end of the blend.
    frames(20);
    EXPECT_FALSE(rig->blending());
    expectNear(camPos(), {10, 0, 0});
}

TEST_F(CameraRigTest, NoiseShakesInProportionToAmplitudeGain) {
    VirtualCamera& v = addVirtual("Shaky", 10, {0, 1, 0});
    CameraNoise& noise = v.object().add<CameraNoise>();
    noise.amplitudeGain = 0;
    frames(1);
    for (int i = 0; i < 20; ++i) {
        frames(1);
        expectNear(camPos(), {0, 1, 0}, 0);
        expectNear(cam->transform().forward(), kForward, 1e-6f);
    }

    noise.amplitudeGain = 3;
    // The largest offset over a second is kept, because noise may pass close to zero at any single
    // frame.
    float moved = 0;
    for (int i = 0; i < 50; ++i) {
        frames(1);
        moved = std::max(moved, glm::length(camPos() - Vec3(0, 1, 0)));
    }
    EXPECT_GT(moved, 0.01f);

    // The same instant at another gain scales the shake exactly.
    for (double t : {0.0, 0.37, 1.5, 2.25, 10.01}) {
        noise.amplitudeGain = 1;
        CameraNoise::Shake one = noise.sample(t);
        noise.amplitudeGain = 3;
        CameraNoise::Shake three = noise.sample(t);
        expectNear(three.position, one.position * 3.0f, 1e-6f);
        expectNear(three.rotation, one.rotation * 3.0f, 1e-5f);
        noise.amplitudeGain = -0.01f; // a fading gain may dip just below zero: still
        expectNear(noise.sample(t).position, {0, 0, 0}, 0);
    }
}

TEST_F(CameraRigTest, NoiseIsTheSameForTheSameTime) {
    VirtualCamera& v = addVirtual("Shaky", 10, {});
    CameraNoise& noise = v.object().add<CameraNoise>();
    CameraNoise::Shake a = noise.sample(4.2), b = noise.sample(4.2);
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.rotation, b.rotation);
    // A different time must give a different shake, otherwise a constant result would pass the two
    // checks above.
    EXPECT_NE(noise.sample(4.2).position, noise.sample(4.5).position);
}

TEST_F(CameraRigTest, WithoutVirtualCamerasTheMainCameraIsLeftAlone) {
    cam->transform().setPosition({3, 4, 5});
    frames(2);
    expectNear(camPos(), {3, 4, 5});
    EXPECT_FLOAT_EQ(cam->fieldOfView, 50);
}

} // namespace

// Framing, measured through the main camera's projection on a phone-shaped screen: the framed
// point shows at frameScreenY, frameSize at its distance spans frameWidth of the width until
// the field of view hits its bounds, and losing the target hands back the camera's own lens.
TEST_F(CameraRigTest, FramingZoomsSoTheTargetSpansItsShareAtItsPlaceOnScreen) {
    // 360 by 640 is the 9:16 shape that the expected shares and clamped angles depend on.
    world->screen().setSize(360, 640);
    SceneObject& target = world->createObject("Chaser");
    VirtualCamera& v = addVirtual("Fight", 10, {0, 6, 0});
    v.fieldOfView = 60;
    v.frameTarget = target.ref();
    v.frameOffset = {0, 1, 0};
    v.frameSize = 2;
    v.frameWidth = 0.2f;
    v.frameScreenY = 0.4f;
    v.minFieldOfView = 12;
    v.maxFieldOfView = 60;
    // A case checks one thing: fov 0 means the zoom is within bounds and the share is measured,
    // otherwise the field of view must sit on that bound. Spanning 0.2 with 2 units needs a view
    // 10 units wide and about 17.8 tall at the target. From 200 away that is only about 5 degrees,
    // under the minimum of 12; from 3 away it is far more than 60.
    struct Case {
        float distance;
        float share;
        float fov;
    };
    // 2 units at 0.2 of a 9:16 width: 10 / distance is tan of half the horizontal view.
    for (Case c : {Case{30, 0.2f, 0}, Case{60, 0.2f, 0}, Case{200, 0, 12}, Case{3, 0, 60}}) {
        SCOPED_TRACE(c.distance);
        target.transform().setPosition({0, 0, -c.distance});
        frames(1);
        // The framed point is the target's position plus frameOffset, not the target's origin.
        const Vec3 point(0, 1, -c.distance);
        Vec3 p = cam->worldToScreenPoint(point);
        ASSERT_GT(p.z, 0);
        EXPECT_NEAR(p.x, 180, 0.5f);
        EXPECT_NEAR(p.y, 0.4f * 640, 0.5f);
        if (c.fov > 0) {
            EXPECT_NEAR(cam->fieldOfView, c.fov, 1e-3f); // clamped: too far to zoom enough, or too near
        } else {
            // One unit to each side along the camera's own right axis makes 2 units, the same as
            // frameSize, so their width on screen is the share being tested.
            const Vec3 right = cam->transform().rotation() * Vec3(1, 0, 0);
            float width = cam->worldToScreenPoint(point + right).x - cam->worldToScreenPoint(point - right).x;
            EXPECT_NEAR(width / 360, c.share, 0.005f);
        }
    }
    // Zoomed in to 12 of its 60 degrees, a shake turns the view a fifth as far.
    target.transform().setPosition({0, 0, -200});
    CameraNoise& noise = v.object().add<CameraNoise>();
    noise.amplitudeGain = 3;
    // With no positional shake the view differs from the unshaken state by rotation alone.
    noise.positionAmplitude = {0, 0, 0};
    frames(1);
    ASSERT_NEAR(cam->fieldOfView, 12, 1e-3f);
    // The shake is applied on the right, in the camera's own axes, and scaled by 12 / 60 = 0.2. No
    // frame runs in between, so now() is still the time that frame was shaken with.
    Quat expected = v.stateRotation() * fromEuler(noise.sample(world->time().now()).rotation * 0.2f);
    // A quaternion and its negative are the same rotation, hence the absolute value of the dot
    // product.
    EXPECT_GT(std::abs(glm::dot(cam->transform().rotation(), expected)), 1 - 1e-6f);

    world->destroy(target);
    frames(2);
    EXPECT_FALSE(v.framing());
    // Back from the zoomed 12 to the virtual camera's own 60, not to the 50 the main camera
    // started with.
    EXPECT_FLOAT_EQ(cam->fieldOfView, 60);
}

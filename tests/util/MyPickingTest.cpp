/*
 * Checks picking the object under a screen point, standing an object on the colliders below it,
 * and collecting rigid bodies from a hierarchy. The picking calls take no world, so they depend on
 * what the test set up beforehand: physics, input and an object tagged MainCamera. The placement
 * tests share one slab and one crate, and put the crate back before each repeated call. Both
 * groups also fix what a miss gives.
 */
#include "util/My.h"

#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/camera/Camera.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/RigidBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

using engine::SceneObject;
using engine::Transform;
using engine::Vec3;
using ironroad::My;

namespace {

// A miss writes this point over whatever the caller passed in, so a missed pick cannot leave an
// old hit point behind.
const Vec3 kMiss{-1000, -1000, -1000};

// Physics and input, a main camera at (0, 0, -10) looking along +z and a 2 x 2 x 2 box at the
// origin: the middle of the 540 x 960 screen looks at the box's near face (z = -1).
class Picking : public ::testing::Test {
protected:
    void SetUp() override {
        physics = &world.addModule(std::make_unique<engine::PhysicsModule>());
        input = &world.addModule(std::make_unique<engine::Input>());
        SceneObject& eye = world.createObject("Main Camera");
        eye.setTag("MainCamera");
        eye.transform().setPosition({0, 0, -10});
        camera = &eye.add<engine::Camera>();
        box = &world.createObject("Box");
        box->add<engine::BoxCollider>().size = {2, 2, 2};
    }
    void pointAt(float x, float y) {
        input->pointerDown(x, y);
        world.runFrame(0.02);
    }
    engine::World world;
    engine::PhysicsModule* physics = nullptr;
    engine::Input* input = nullptr;
    engine::Camera* camera = nullptr;
    SceneObject* box = nullptr;
};

TEST_F(Picking, ScreenPointHitsTheBoxAndGivesThePoint) {
    Vec3 point;
    // The z of the screen point has no effect on the pick: 55 and 0 hit the same box.
    EXPECT_EQ(My::RayCast(Vec3(270, 480, 55)), box);
    EXPECT_EQ(My::RayCast(Vec3(270, 480, 0), &point), box);
    EXPECT_NEAR(point.x, 0, 1e-3f);
    EXPECT_NEAR(point.y, 0, 1e-3f);
    EXPECT_NEAR(point.z, -1, 1e-3f);

    point = {};
    EXPECT_EQ(My::RayCast(Vec3(5, 5, 0), &point), nullptr);
    EXPECT_EQ(point, kMiss);
}

TEST_F(Picking, PointerIsSeenFromTheMainOrTheGivenCamera) {
    pointAt(270, 480);
    Vec3 point;
    EXPECT_EQ(My::RayCast(), box);
    EXPECT_EQ(My::RayCast(&point), box);
    EXPECT_NEAR(point.z, -1, 1e-3f);

    // Another camera beside the box, looking past it.
    SceneObject& side = world.createObject("Side Camera");
    side.transform().setPosition({10, 0, -10});
    auto& sideCamera = side.add<engine::Camera>();
    // The pointer is still at the screen centre, but this ray runs along x = 10 while the box only
    // reaches x = 1.
    EXPECT_EQ(My::RayCast(sideCamera), nullptr);

    pointAt(10, 10);
    EXPECT_EQ(My::RayCast(&point), nullptr);
    EXPECT_EQ(point, kMiss);
}

TEST_F(Picking, SkipsLayersOutsideTheDefaultMask) {
    box->setLayer(5);
    // The mask keeps each layer bit except bit 5. The same screen point hits the box in the first
    // test, so only the layer can cause the miss.
    physics->setDefaultRaycastMask(engine::PhysicsModule::kAllLayers & ~(1u << 5));
    EXPECT_EQ(My::RayCast(Vec3(270, 480, 0)), nullptr);
}

TEST_F(Picking, NeedsAMainCameraWhenNoneIsGiven) {
    // An inactive object does not count as main camera, and the assertion confirms this before the
    // throws are tested.
    camera->object().setActive(false);
    ASSERT_EQ(engine::Camera::main(world), nullptr);
    Vec3 point;
    EXPECT_THROW(My::RayCast(), std::invalid_argument);
    EXPECT_THROW(My::RayCast(&point), std::invalid_argument);
    EXPECT_THROW(My::RayCast(Vec3(270, 480, 0)), std::invalid_argument);
}

// The camera exists here, so nothing throws: a missing physics module gives null and kMiss, the
// same as a ray that finds no collider.
TEST(PickingWithoutPhysics, IsAMiss) {
    engine::World world;
    SceneObject& eye = world.createObject("Main Camera");
    eye.setTag("MainCamera");
    eye.add<engine::Camera>();
    Vec3 point;
    EXPECT_EQ(My::RayCast(Vec3(270, 480, 0), &point), nullptr);
    EXPECT_EQ(point, kMiss);
    point = {};
    EXPECT_EQ(My::RayCast(&point), nullptr); // no input either
    EXPECT_EQ(point, kMiss);
}

// --- placing on level geometry ------------------------------------------------------------------

// A 20 x 1 x 20 slab on layer 3 whose top is at y = 0.
class LevelPlacement : public ::testing::Test {
protected:
    void SetUp() override {
        world.addModule(std::make_unique<engine::PhysicsModule>());
        ground = &world.createObject("Ground");
        ground->setLayer(3);
        ground->transform().setPosition({0, -0.5f, 0});
        ground->add<engine::BoxCollider>().size = {20, 1, 20};
        crate = &world.createObject("Crate");
        crate->transform().setPosition({1, 3, 2});
    }
    static constexpr std::uint32_t kGround = 1u << 3;
    engine::World world;
    SceneObject* ground = nullptr;
    SceneObject* crate = nullptr;
};

TEST_F(LevelPlacement, HitSetsHeightAndAnglesAsAsked) {
    // y is the expected height: 0 is the slab's top, 3 the crate's starting height. The fallback
    // of 7 must not appear after a hit.
    struct Case {
        bool setHeight, setAngles;
        float y;
    };
    for (Case c : {Case{true, false, 0}, Case{false, false, 3}, Case{false, true, 3}, Case{true, true, 0}}) {
        crate->transform().setPosition({1, 3, 2});
        Transform& back = My::PlaceOnLevel(crate->transform(), kGround, 10, 7, c.setHeight, c.setAngles);
        EXPECT_EQ(&back, &crate->transform());
        EXPECT_NEAR(crate->transform().position().y, c.y, 1e-4f) << c.setHeight << c.setAngles;
        EXPECT_FLOAT_EQ(crate->transform().position().x, 1);
        EXPECT_FLOAT_EQ(crate->transform().position().z, 2);
    }
}

TEST_F(LevelPlacement, AnInfiniteRangeStillFindsTheGround) {
    const float inf = std::numeric_limits<float>::infinity();
    // 1e30f is finite, but adding the crate's height of 3 to it changes nothing in float, so it
    // strains the line's end points much as infinity does.
    for (float range : {inf, 1e30f}) {
        crate->transform().setPosition({1, 3, 2});
        My::PlaceOnLevel(crate->transform(), kGround, range, 7, true, false);
        EXPECT_NEAR(crate->transform().position().y, 0, 1e-3f) << range;
    }
}

TEST_F(LevelPlacement, SetAnglesTakesTheHitNormalAsUp) {
    // The tilt makes the hit normal differ from world up. It is compared with the slab's own up
    // axis, and a dot product of 1 between unit vectors means the same direction.
    ground->transform().setEuler({0, 0, 30});
    My::PlaceOnLevel(crate->transform(), kGround, 10, 7, false, true);
    const Vec3 up = crate->transform().up();
    const Vec3 normal = ground->transform().up();
    EXPECT_NEAR(glm::dot(up, normal), 1.0f, 1e-4f);
}

TEST_F(LevelPlacement, MissGoesToTheNormalHeightWhateverTheFlags) {
    // With setHeight false a hit keeps the height, but a miss still writes the fallback. Range 1
    // ends the line at y = 2, two units above the slab.
    for (bool flag : {false, true}) {
        crate->transform().setPosition({1, 3, 2});
        My::PlaceOnLevel(crate->transform(), kGround, 1, 7, flag, flag); // line from 4 down to 2
        EXPECT_FLOAT_EQ(crate->transform().position().y, 7);
        crate->transform().setPosition({1, 3, 2});
        My::PlaceOnLevel(crate->transform(), 1u << 4, 10, -2, flag, flag); // other layers only
        EXPECT_FLOAT_EQ(crate->transform().position().y, -2);
    }
}

// The bodies are added in another order than the tree's, so the result must come from the walk:
// Truck (b2), Cab without a body, Door (b1), then Wheel (b3), which is listed although it is
// inactive.
TEST(RigidBodies, OnePerObjectInPreOrder) {
    engine::World world;
    SceneObject& root = world.createObject("Truck");
    SceneObject& cab = world.createObject("Cab", &root.transform());
    SceneObject& door = world.createObject("Door", &cab.transform());
    SceneObject& wheel = world.createObject("Wheel", &root.transform());
    auto& b1 = door.add<engine::RigidBody>();
    auto& b2 = root.add<engine::RigidBody>();
    auto& b3 = wheel.add<engine::RigidBody>();
    wheel.setActive(false);
    EXPECT_EQ(My::GetRigidBodyRecursively(root), (std::vector<engine::RigidBody*>{&b2, &b1, &b3}));
    EXPECT_TRUE(My::GetRigidBodyRecursively(cab).size() == 1);
}

} // namespace

/*
 * Checks that physics components and physics settings come out of JSON as written, and that bad
 * input is reported with its exact place. The scene tests pass inline scene text to the fixture's
 * world, which already has a physics module, and then look components up by object path. The
 * settings tests build their own TestWorld and write layers.json and physics.json before the
 * module is created, because the settings are read at that moment.
 */
#include "PhysicsFixture.h"

#include "engine/Assets.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/HeightfieldCollider.h"
#include "engine/physics/WheelCollider.h"

using namespace engine;
using namespace physicstest;

namespace {

using Authoring = PhysicsTest;

TEST_F(Authoring, ComponentsAndTheirFieldsComeFromSceneFiles) {
    t.loadInline(R"({"objects": [
        {"name": "Crate", "position": [0, 3, 0], "components": [
            {"class": "RigidBody", "mass": 5, "useGravity": false, "drag": 0.5, "centerOfMass": [0, -0.25, 0]},
            {"class": "BoxCollider", "size": [1, 2, 1], "center": [0, 0.5, 0]}],
         "children": [{"name": "Sensor", "components": [
            {"class": "SphereCollider", "radius": 2, "isTrigger": true},
            {"class": "CapsuleCollider", "radius": 0.2, "height": 1, "direction": 2},
            {"class": "WheelCollider", "radius": 0.35, "steerAngle": 10}]}]},
        {"name": "Ground", "components": [
            {"class": "HeightfieldCollider", "columns": 2, "rows": 2, "heights": [0, 0, 0, 0], "size": [10, 1, 10]}]}]})");
    t.step(1);
    auto& rb = t.component<RigidBody>("Crate");
    EXPECT_EQ(rb.mass, 5);
    EXPECT_FALSE(rb.useGravity);
    EXPECT_EQ(rb.centerOfMass(), Vec3(0, -0.25f, 0));
    EXPECT_EQ(t.component<BoxCollider>("Crate").size, Vec3(1, 2, 1));
    auto& sensor = t.component<SphereCollider>("Crate/Sensor");
    EXPECT_TRUE(sensor.isTrigger);
    // Sensor has no RigidBody of its own, so its colliders attach to the one on its parent, Crate.
    EXPECT_EQ(sensor.attachedRigidBody(), &rb);
    EXPECT_EQ(t.component<CapsuleCollider>("Crate/Sensor").direction, 2);
    EXPECT_EQ(t.component<WheelCollider>("Crate/Sensor").attachedRigidBody(), &rb);
    EXPECT_TRUE(t.component<HeightfieldCollider>("Ground").simulated());
    // Ground carries a collider but no RigidBody, so only Crate counts as a body. Five collider
    // components are authored and four are expected in the count.
    EXPECT_EQ(physics->bodyCount(), 1u);
    EXPECT_EQ(physics->colliderCount(), 4u);
}

TEST_F(Authoring, ABadFieldNamesTheFileObjectAndField) {
    try {
        t.loadInline(R"({"objects": [{"name": "Crate", "components": [{"class": "RigidBody", "mass": "heavy"}]}]})", "scenes/crates.json");
        FAIL() << "no error";
    } catch (const LoadError& e) {
        // The error text is not compared, only its parts: the name passed to loadInline, the
        // object's path, and the field written as class, dot, field.
        EXPECT_EQ(e.file(), "scenes/crates.json");
        EXPECT_EQ(e.objectPath(), "Crate");
        EXPECT_EQ(e.field(), "RigidBody.mass");
    }
}

TEST(PhysicsSettings, LayerPairsGravityAndRayLayersComeFromPhysicsJson) {
    TestWorld t;
    t.writeFile("layers.json", R"({"layers": ["Default", "TransparentFX", "Ignore Raycast", "Bullet", "Enemy"]})");
    t.writeFile("physics.json", R"({"gravity": [0, -20, 0], "ignore": [["Bullet", "Bullet"], ["Bullet", "Default"]],
                                    "raycastIgnore": ["Enemy"]})");
    PhysicsModule& physics = PhysicsModule::install(t.world());
    EXPECT_EQ(physics.gravity(), Vec3(0, -20, 0));
    // A layer's number is its position in layers.json, counted from 0, so Bullet is 3 and Enemy is
    // 4. The pair Bullet and Default is listed once but must hold in both argument orders.
    EXPECT_FALSE(physics.layersCollide(3, 3));
    EXPECT_FALSE(physics.layersCollide(0, 3));
    EXPECT_FALSE(physics.layersCollide(3, 0));
    EXPECT_TRUE(physics.layersCollide(3, 4));
    // Bit 4 is Enemy, from raycastIgnore. Bit 2 is "Ignore Raycast", which is left out although
    // physics.json does not list it.
    EXPECT_EQ(physics.defaultRaycastMask(), PhysicsModule::kAllLayers & ~(1u << 2) & ~(1u << 4));
}

TEST(PhysicsSettings, AMalformedFileFailsWithTheFieldAndChangesNothing) {
    struct Case {
        const char* text;
        const char* field;
    };
    // The expected field points at the smallest wrong part: ignore[0][1] is the second name of the
    // first pair, while ignore[0] is a whole pair with a name too few.
    for (Case c : {Case{R"({"ignore": [["Bullet", "Nope"]]})", "ignore[0][1]"}, Case{R"({"gravity": [0, 1]})", "gravity"},
                   Case{R"({"ignore": [["Bullet"]]})", "ignore[0]"}, Case{R"({"raycastIgnore": [3]})", "raycastIgnore[0]"}}) {
        TestWorld t;
        t.writeFile("layers.json", R"({"layers": ["Default", "Bullet"]})");
        t.writeFile("physics.json", c.text);
        try {
            PhysicsModule physics(t.world());
            FAIL() << c.text;
        } catch (const LoadError& e) {
            EXPECT_EQ(e.file(), "physics.json") << c.text;
            EXPECT_EQ(e.field(), c.field) << c.text;
        }
    }
    TestWorld t;
    // Gravity is valid here and only the pair is bad, so a loader that applied values as it read
    // them would leave -1 behind instead of the default -9.81.
    t.writeFile("physics.json", R"({"gravity": [0, -1, 0], "ignore": [["Default", "Nope"]]})");
    PhysicsModule physics;
    EXPECT_THROW(physics.loadSettings(t->assets()), LoadError);
    EXPECT_EQ(physics.gravity(), Vec3(0, -9.81f, 0));
    EXPECT_TRUE(physics.layersCollide(0, 0));
}

TEST(PhysicsSettings, ComponentsEnabledBeforeTheModuleIsAddedAreTakenIn) {
    TestWorld t;
    SceneObject& ball = t->createObject("Ball");
    ball.transform().setPosition({0, 10, 0});
    ball.add<SphereCollider>();
    ball.add<RigidBody>();
    t.step(1); // no module yet: nothing moves
    EXPECT_EQ(ball.transform().position().y, 10);
    PhysicsModule& physics = PhysicsModule::install(t.world());
    // Counted before any further step: installing the module is enough to register a body that was
    // enabled earlier.
    EXPECT_EQ(physics.bodyCount(), 1u);
    t.step(10);
    EXPECT_LT(ball.transform().position().y, 10);
}

} // namespace

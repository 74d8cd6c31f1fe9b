/*
 * Builds one busy scene from scratch, steps it, and reduces the resulting root transforms to a
 * single number, so that two runs can be compared exactly. Each run owns its world, so equal
 * hashes mean the outcome depends only on the scene and the number of steps. Objects are created
 * in a fixed order with values computed from their index, with no random source.
 */
#include "engine/Hash.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/WheelCollider.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace engine;

namespace {

/// A pile of boxes, spheres and capsules, a trigger, and a truck driving into the pile.
/// Returns a hash of every transform after `steps` frames.
std::uint64_t runPile(int steps) {
    TestWorld t;
    PhysicsModule::install(t.world());
    SceneObject& ground = t->createObject("Ground");
    ground.transform().setPosition({0, -0.5f, 0});
    ground.add<BoxCollider>().size = {100, 1, 100};
    SceneObject& zone = t->createObject("Zone");
    zone.transform().setPosition({0, 2, 10});
    auto& zb = zone.add<BoxCollider>();
    zb.size = {6, 4, 6};
    zb.isTrigger = true;
    for (int i = 0; i < 60; ++i) {
        SceneObject& o = t->createObject("Item" + std::to_string(i));
        // Four columns in x, with a new layer every four items. Item 13 lands at x = -0.5, y = 0.5
        // + 3 * 1.1 = 3.8 and z = 10.3.
        o.transform().setPosition({float(i % 4) - 1.5f, 0.5f + float(i / 4) * 1.1f, 10 + float(i % 3) * 0.3f});
        o.transform().setEuler({float(i * 7 % 30), float(i * 13 % 90), 0});
        if (i % 3 == 0)
            o.add<BoxCollider>().size = {0.8f, 0.8f, 0.8f};
        else if (i % 3 == 1)
            o.add<SphereCollider>().radius = 0.45f;
        else
            o.add<CapsuleCollider>().radius = 0.3f, o.find<CapsuleCollider>()->height = 1;
        o.add<RigidBody>().mass = 1 + float(i % 5);
    }
    SceneObject& truck = t->createObject("Truck");
    truck.transform().setPosition({0, 1, 0});
    truck.add<BoxCollider>().size = {2, 0.5f, 4};
    truck.add<RigidBody>().mass = 800;
    for (int i = 0; i < 4; ++i) {
        SceneObject& w = t->createObject("Wheel", &truck.transform());
        // i % 2 picks the side and i < 2 the front pair, which is also the pair that steers.
        w.transform().setLocalPosition({i % 2 ? 0.9f : -0.9f, 0, i < 2 ? 1.4f : -1.4f});
        auto& wc = w.add<WheelCollider>();
        wc.radius = 0.4f;
        wc.motorTorque = 600;
        wc.steerAngle = i < 2 ? 5.0f : 0.0f;
    }
    t.step(steps);
    Fnv1a h;
    // Only roots are visited. The wheels are children of the truck and count only through their
    // effect on it.
    for (SceneObject* root : t->roots()) {
        const Transform& tr = root->transform();
        Vec3 p = tr.position();
        Quat q = tr.rotation();
        // The hash depends on order, so both the root order and this component order must stay the
        // same between runs.
        for (float v : {p.x, p.y, p.z, q.w, q.x, q.y, q.z}) h.value(v);
    }
    return h.digest();
}

TEST(PhysicsDeterminism, TheSameSceneGivesTheSameTransformsBitForBit) {
    std::uint64_t first = runPile(400);
    std::uint64_t second = runPile(400);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, runPile(399)); // the hash does see the motion
}

} // namespace

#include "engine/EngineTypes.h"
#include "engine/physics/PhysicsModule.h"
#include "tests/support/TestWorld.h"
#include "framework/pooling/PoolingTypes.h"
#include "framework/utils/CollisionListener.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

TEST(CollisionListenerTest, RaisesContactsWithTheOtherSidesObject) {
    registerEngineTypes();
    Vantrel::registerPoolingAndUtilityTypes();
    TestWorld t;
    PhysicsModule::install(t.world());
    // A ball falls through a trigger onto a floor; the listener sits on the ball's child collider
    // owner (the ball itself), so collisions name the floor and triggers the gate.
    t.loadInline(R"({"objects": [
        {"name": "Floor", "position": [0, -0.5, 0], "components": [{"class": "BoxCollider", "size": [20, 1, 20]}]},
        {"name": "Gate", "position": [0, 2, 0], "components": [{"class": "BoxCollider", "size": [4, 0.5, 4], "isTrigger": true}]},
        {"name": "Ball", "position": [0, 4, 0], "components": [{"class": "RigidBody"}, {"class": "SphereCollider", "radius": 0.5},
                                                               {"class": "CollisionListener"}]}]})");
    auto& listener = t.component<Vantrel::CollisionListener>("Ball");
    std::vector<std::string> seen;
    listener.CollisionEnterEvent.add([&](SceneObject& o) { seen.push_back("hit " + o.name()); });
    listener.TriggerEnterEvent.add([&](SceneObject& o) { seen.push_back("in " + o.name()); });
    listener.TriggetExitEvent.add([&](SceneObject& o) { seen.push_back("out " + o.name()); });
    t.step(150, 0.02);
    EXPECT_EQ(seen, (std::vector<std::string>{"in Gate", "out Gate", "hit Floor"}));
}

} // namespace

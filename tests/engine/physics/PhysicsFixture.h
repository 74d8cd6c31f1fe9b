/*
 * Common ground for the physics tests: it sets up a world per test, builds scene objects in one
 * call each, and records what they hear. SetUp has to run before any builder, because it registers
 * ContactLog, empties the journal and installs the physics module. Builders return references, so
 * a test can go on adjusting the component they made.
 */
#pragma once
// A world with the physics layer, builders for bodies and colliders, and a component that
// writes every contact step it hears (and its per-frame steps) to one journal.

#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace physicstest {

// Being an inline function, this yields one vector for all source files that include it, and its
// lines outlive a test. Appending can invalidate iterators, so take them after stepping.
inline std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

// Matches whole lines only. An entry logged with recordFrames on ends in "@" and a number and is
// not counted by its plain text.
inline long count(const std::string& line) { return std::count(journal().begin(), journal().end(), line); }

/// Writes "<object>:<step>:<other object>" for contact steps, "<object>:frame" per frame
/// (when recordFrames), and keeps the last Collision it was given.
class ContactLog : public engine::Component {
    IRONROAD_CLASS(ContactLog, engine::Component)
public:
    static void bind(engine::ClassBuilder<ContactLog>& c) { c.field("recordFrames", &ContactLog::recordFrames); }
    bool recordFrames = false;
    engine::Collision lastBegan;
    engine::Vec3 otherAtEntry{0, 0, 0}, otherAtExit{0, 0, 0};
    int began = 0, ended = 0, entered = 0, left = 0;

protected:
    std::string me() const { return object().name(); }
    std::string frame() const { return std::string("@").append(std::to_string(world().time().frameCount())); }
    void onFrame() override {
        if (recordFrames) journal().push_back(me() + ":frame" + frame());
    }
    void onTriggerEntered(engine::Collider& other) override {
        ++entered;
        // Read inside the callback, so it holds the place at the moment of the report, whatever
        // moves later.
        otherAtEntry = other.transform().position();
        journal().push_back(me() + ":entered:" + other.object().name() + (recordFrames ? frame() : ""));
    }
    void onTriggerLeft(engine::Collider& other) override {
        ++left;
        otherAtExit = other.transform().position();
        journal().push_back(me() + ":left:" + other.object().name());
    }
    void onCollisionBegan(const engine::Collision& c) override {
        ++began;
        lastBegan = c;
        journal().push_back(me() + ":began:" + c.collider->object().name());
    }
    void onCollisionEnded(const engine::Collision& c) override {
        ++ended;
        journal().push_back(me() + ":ended:" + c.collider->object().name());
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::registerClass<ContactLog>();
        journal().clear();
        physics = &engine::PhysicsModule::install(t.world());
    }

    // The position is set after parenting and is in world space: a child placed at z = 9 under a
    // parent at z = 10 stands at 9.
    engine::SceneObject& object(const std::string& name, const engine::Vec3& position, engine::Transform* parent = nullptr) {
        engine::SceneObject& o = t->createObject(name, parent);
        o.transform().setPosition(position);
        return o;
    }
    // Size is the full edge length, so {2, 2, 2} reaches 1 m each way from the centre.
    engine::BoxCollider& box(engine::SceneObject& o, const engine::Vec3& size, bool trigger = false) {
        auto& b = o.add<engine::BoxCollider>();
        b.size = size;
        b.isTrigger = trigger;
        return b;
    }
    engine::SphereCollider& sphere(engine::SceneObject& o, float radius, bool trigger = false) {
        auto& s = o.add<engine::SphereCollider>();
        s.radius = radius;
        s.isTrigger = trigger;
        return s;
    }
    engine::RigidBody& body(engine::SceneObject& o, float mass = 1, bool gravity = true, bool kinematic = false) {
        auto& rb = o.add<engine::RigidBody>();
        rb.mass = mass;
        rb.useGravity = gravity;
        rb.isKinematic = kinematic;
        return rb;
    }
    ContactLog& listen(engine::SceneObject& o) { return o.add<ContactLog>(); }

    engine::TestWorld t;
    // Points into the world owned by t and is null until SetUp has run.
    engine::PhysicsModule* physics = nullptr;
};

} // namespace physicstest

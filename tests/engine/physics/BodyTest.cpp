/*
 * Drives rigid bodies through the fixture's world and reads back their velocity, transform and log
 * lines. Each test builds objects with colliders and a body, changes something between steps, then
 * steps on, because forces and moved transforms reach the simulation at the next step. Expected
 * values follow from the fixed step of 0.02 s, so ten steps are 0.2 s.
 */
#include "PhysicsFixture.h"

#include "engine/Assets.h"
#include "engine/physics/RaycastHit.h"

#include <cmath>

using namespace engine;
using namespace physicstest;

namespace {

using Bodies = PhysicsTest;

struct ForceCase {
    const char* name;
    // Decides whether mass and step length enter the result. With amount 10 and mass 2, a
    // continuous force gives 10 / 2 * 0.02 = 0.1, an acceleration 10 * 0.02 = 0.2, an impulse 10 /
    // 2 = 5 and a velocity change 10.
    ForceKind kind;
    float mass;
    float amount;
    float velocity; // after one 0.02 s step
};

class ForceKinds : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceKinds, ActOnceAtTheNextStep) {
    const ForceCase& c = GetParam();
    SceneObject& o = object("Body", {0, 0, 0});
    sphere(o, 0.5f);
    RigidBody& rb = body(o, c.mass, false);
    t.step(1);
    rb.addForce({c.amount, 0, 0}, c.kind);
    t.step(1);
    EXPECT_NEAR(rb.velocity().x, c.velocity, 1e-5) << c.name;
    // The position already advances with the new velocity in the same step; with the old one it
    // would still be 0.
    EXPECT_NEAR(o.transform().position().x, c.velocity * 0.02f, 1e-6) << c.name;
    t.step(1); // cleared after its step: the velocity stays
    EXPECT_NEAR(rb.velocity().x, c.velocity, 1e-5) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ForceKinds,
                         ::testing::Values(ForceCase{"force", ForceKind::ContinuousForce, 1, 10, 0.2f},
                                           ForceCase{"force_heavy", ForceKind::ContinuousForce, 2, 10, 0.1f},
                                           ForceCase{"acceleration", ForceKind::ContinuousAcceleration, 2, 10, 0.2f},
                                           ForceCase{"impulse", ForceKind::Impulse, 2, 10, 5},
                                           ForceCase{"velocity_change", ForceKind::VelocityChange, 2, 10, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Bodies, AForceAddedRightAfterASpawnMovesTheCopy) {
    t.writeFile("templates/bullet.json", R"({"name": "Bullet", "components": [
        {"class": "RigidBody", "mass": 2, "useGravity": false},
        {"class": "SphereCollider", "radius": 0.1, "isTrigger": true}]})");
    auto tmpl = t->assets().loadTemplate("templates/bullet.json");
    t.step(1);
    SceneObject& copy = t->spawn(*tmpl, {0, 1, 0}, Quat(1, 0, 0, 0));
    RigidBody* rb = copy.find<RigidBody>();
    ASSERT_NE(rb, nullptr);
    // No step runs between the spawn and this call, so the body has to accept a force before it
    // has ever been simulated.
    rb->addForce(Vec3(0, 0, 1) * 400000.0f * 0.02f);
    t.step(1);
    EXPECT_NEAR(rb->velocity().z, 8000.0f / 2 * 0.02f, 1e-2);
    EXPECT_NEAR(copy.transform().position().y, 1, 1e-6);
    // The force is 8000, which gives 8000 / 2 * 0.02 = 80 units per second and so 1.6 units of
    // travel in the one step.
    EXPECT_GT(copy.transform().position().z, 1.5f);
}

TEST_F(Bodies, GravityFollowsUseGravityAndTheSetting) {
    SceneObject& a = object("A", {0, 100, 0});
    sphere(a, 0.5f);
    RigidBody& falling = body(a);
    SceneObject& b = object("B", {5, 100, 0});
    sphere(b, 0.5f);
    body(b, 1, false);
    t.step(10);
    EXPECT_NEAR(falling.velocity().y, -9.81f * 0.2f, 1e-4);
    EXPECT_EQ(b.transform().position().y, 100);

    physics->setGravity({0, 0, 0});
    Vec3 v = falling.velocity();
    t.step(5);
    // Turning gravity off stops the acceleration but keeps the speed already gained.
    EXPECT_NEAR(falling.velocity().y, v.y, 1e-5);
}

TEST_F(Bodies, DragSlowsByOnePlusDragTimesStep) {
    SceneObject& o = object("Body", {0, 0, 0});
    sphere(o, 0.5f);
    RigidBody& rb = body(o, 1, false);
    rb.drag = 1;
    rb.angularDrag = 0;
    rb.setVelocity({10, 0, 0});
    t.step(1);
    // 10 / 1.02 is about 9.804. The tolerance is tight enough to reject the similar formulas 10 *
    // (1 - 0.02) = 9.8 and 10 * exp(-0.02), about 9.802.
    EXPECT_NEAR(rb.velocity().x, 10 / 1.02f, 1e-3);
}

TEST_F(Bodies, KinematicWhileParentedFollowsItsParentAndFallsOnceDetached) {
    SceneObject& armour = object("Armour", {0, 5, 0});
    SceneObject& fragment = object("Fragment", {0, 5, 0}, &armour.transform());
    box(fragment, {0.5f, 0.5f, 0.5f});
    RigidBody& rb = body(fragment);
    rb.kinematicWhileParented = true;
    t.step(20);
    EXPECT_TRUE(rb.kinematic());
    EXPECT_EQ(fragment.transform().position(), Vec3(0, 5, 0));

    // Moving the parent moves the kinematic body in the simulation too.
    armour.transform().setPosition({3, 5, 0});
    // The ray below is cast against the simulation, so a step must first carry the parent's move
    // over to the body.
    t.step(1);
    RaycastHit hit;
    ASSERT_TRUE(physics->raycast({3, 10, 0}, {0, -1, 0}, 20, PhysicsModule::kAllLayers, hit));
    EXPECT_EQ(hit.object, &fragment);
    EXPECT_EQ(hit.rigidBody, &rb);

    ASSERT_TRUE(fragment.transform().setParent(nullptr));
    t.step(20);
    EXPECT_FALSE(rb.kinematic());
    // Detaching keeps the world position that the fragment had under its moved parent.
    EXPECT_NEAR(fragment.transform().position().x, 3, 1e-4);
    // Twenty steps of free fall drop it by about 0.82, from 5 to 4.18, at a speed of about 3.9.
    EXPECT_LT(fragment.transform().position().y, 4.5f);
    EXPECT_LT(rb.velocity().y, -3);
}

TEST_F(Bodies, MovingADynamicBodyByCodeTeleportsItAndKeepsItsVelocity) {
    SceneObject& o = object("Body", {0, 0, 0});
    sphere(o, 0.5f);
    RigidBody& rb = body(o, 1, false);
    rb.setVelocity({1, 0, 0});
    t.step(1);
    o.transform().setPosition({10, 2, 0});
    t.step(1);
    // One step of travel is added to the new place. If the jump were treated as motion, the
    // velocity would be in the hundreds instead of 1.
    EXPECT_NEAR(o.transform().position().x, 10.02f, 1e-5);
    EXPECT_NEAR(o.transform().position().y, 2, 1e-6);
    EXPECT_NEAR(rb.velocity().x, 1, 1e-6);
}

TEST_F(Bodies, ABodySwitchedOffAndOnStartsAtRestWhereItsTransformIs) {
    SceneObject& o = object("Shell", {0, 0, 0});
    sphere(o, 0.2f);
    RigidBody& rb = body(o, 1, false);
    rb.setVelocity({0, 0, 20});
    t.step(5);
    EXPECT_NEAR(o.transform().position().z, 2, 1e-4);
    o.setActive(false); // back to a pool
    // Moved while switched off: the body must restart from this place, not from the z = 2 where it
    // stopped.
    o.transform().setPosition({5, 0, 0});
    t.step(2);
    EXPECT_FALSE(rb.simulated());
    o.setActive(true);
    t.step(2);
    EXPECT_EQ(o.transform().position(), Vec3(5, 0, 0));
    EXPECT_EQ(rb.velocity(), Vec3(0, 0, 0));
}

TEST_F(Bodies, CentreOfMassIsTheCollidersCentreUnlessSet) {
    SceneObject& a = object("A", {0, 10, 0});
    box(a, {1, 1, 1}).center = {0, 1, 0};
    RigidBody& automatic = body(a, 1, false);
    SceneObject& b = object("B", {5, 10, 0});
    box(b, {1, 1, 1}).center = {0, 1, 0};
    RigidBody& low = body(b, 1, false);
    low.setCenterOfMass({0, 0.2f, 0});
    t.step(1);
    EXPECT_NEAR(automatic.centerOfMass().y, 1, 1e-6);
    EXPECT_EQ(low.centerOfMass(), Vec3(0, 0.2f, 0));

    // A push through the box's middle turns only the body whose mass sits elsewhere.
    automatic.addForceAtPosition({100, 0, 0}, {0, 11, 0});
    // World height 11 is the box's middle, 10 + 1. The centre of mass of this body is at 10.2, so
    // the push has an arm of 0.8 and turns it.
    low.addForceAtPosition({100, 0, 0}, {5, 11, 0});
    t.step(1);
    EXPECT_NEAR(glm::length(automatic.angularVelocity()), 0, 1e-5);
    EXPECT_GT(glm::length(low.angularVelocity()), 0.1f);
    // The box itself stays where the collider is: the object origin is not the body's centre.
    RaycastHit hit;
    ASSERT_TRUE(physics->raycast({0, 20, 0}, {0, -1, 0}, 30, PhysicsModule::kAllLayers, hit));
    // The box's top is 10 + 1 + 0.5 = 11.5. The push has moved it only 0.04 sideways, so it is
    // still under the ray.
    EXPECT_NEAR(hit.point.y, 11.5f, 0.01f);
}

TEST_F(Bodies, FreezeRotationIgnoresTorques) {
    SceneObject& o = object("Body", {0, 0, 0});
    box(o, {1, 1, 1});
    RigidBody& rb = body(o, 1, false);
    rb.freezeRotation = true;
    rb.addTorque({0, 50, 0});
    t.step(2);
    EXPECT_EQ(rb.angularVelocity(), Vec3(0, 0, 0));
    rb.freezeRotation = false;
    rb.addTorque({0, 50, 0});
    t.step(1);
    // A uniform unit cube of mass 1 has an inertia of 1/6, so this torque gives about 50 * 6 *
    // 0.02 = 6, far above the bound.
    EXPECT_GT(rb.angularVelocity().y, 0.1f);
}

TEST_F(Bodies, ASleepingBodyWakesForAForce) {
    SceneObject& ground = object("Ground", {0, -0.5f, 0});
    box(ground, {20, 1, 20});
    // The ground's top is at y = 0, so the ball starts just touching it and can settle without a
    // fall.
    SceneObject& o = object("Ball", {0, 0.5f, 0});
    sphere(o, 0.5f);
    RigidBody& rb = body(o);
    t.step(300);
    // Stops the test here if the ball is still awake after 6 s, since the force would then prove
    // nothing about waking.
    ASSERT_TRUE(rb.isSleeping());
    rb.addForce({0, 500, 0});
    t.step(1);
    EXPECT_FALSE(rb.isSleeping());
    EXPECT_GT(rb.velocity().y, 5);
}

TEST_F(Bodies, BadNumbersAreRefusedWithALogLine) {
    SceneObject& o = object("Crate", {0, 0, 0});
    box(o, {1, 1, 1});
    RigidBody& rb = body(o, 0, false); // no mass: a tiny one is used
    t.step(1);
    EXPECT_TRUE(t.log().contains("RigidBody on 'Crate': mass must be above 0"));
    // A NaN that got into the body would spread to its position with the next step, which is why
    // the transform is checked as well as the log.
    rb.addForce({std::nanf(""), 0, 0});
    rb.setVelocity({0, INFINITY, 0});
    t.step(1);
    EXPECT_TRUE(t.log().contains("force is not a finite number"));
    EXPECT_TRUE(std::isfinite(o.transform().position().x));
    // Exactly zero, as gravity is off and neither the force nor the infinite velocity may leave a
    // trace.
    EXPECT_EQ(rb.velocity(), Vec3(0, 0, 0));
}

} // namespace

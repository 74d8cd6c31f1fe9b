/*
 * Builds small scenes, steps the world and checks which contact reports reach the objects on
 * either side of a pair. Nearly every test follows one path: the fixture helpers make objects,
 * colliders and bodies, listeners are attached before the first step, and then listener counters
 * and journal lines are compared with positions worked out by hand. Counters say how often
 * something was reported, while journal positions say in what order. Starting places and speeds
 * are chosen so that a step count puts a body clearly before, inside or past a collider, so
 * changing one means working out the others again.
 */
#include "PhysicsFixture.h"

#include "engine/physics/Collider.h"

#include <algorithm>

using namespace engine;
using namespace physicstest;

namespace {

using Contacts = PhysicsTest;

// Gives -1 for a line that was never written, and -1 sorts before any real position. An order
// check with it therefore needs a separate check that the line exists.
std::ptrdiff_t indexOf(const std::string& line) {
    auto it = std::find(journal().begin(), journal().end(), line);
    return it == journal().end() ? -1 : it - journal().begin();
}

TEST_F(Contacts, TriggerPairIsEnteredAndLeftOnceAtTheExactStepBeforeThatFramesSteps) {
    SceneObject& gate = object("Gate", {0, 0, 0});
    box(gate, {2, 2, 2}, true);
    ContactLog& gateLog = listen(gate);
    // With this on, the gate's entry line ends in "@" and the frame number, which is what ties it
    // to a per-frame line below.
    gateLog.recordFrames = true;
    SceneObject& ball = object("Ball", {0, 0, -3});
    sphere(ball, 0.25f);
    body(ball, 1, false).setVelocity({0, 0, 5}); // 0.1 m per step
    ContactLog& ballLog = listen(ball);
    t.step(80);

    EXPECT_EQ(gateLog.entered, 1);
    EXPECT_EQ(gateLog.left, 1);
    EXPECT_EQ(ballLog.entered, 1);
    EXPECT_EQ(ballLog.left, 1);
    // The shapes first overlap when the ball's centre passes z = -1.25 and last overlap before
    // it passes 1.25: the report comes at that very step, not a bounding-box early or late.
    EXPECT_GT(gateLog.otherAtEntry.z, -1.25f);
    // The window is one step wide. From z = -3 at 0.1 m per step, 17 steps bring the centre to
    // -1.3, still clear, and 18 steps to -1.2, the first overlap. On the way out, step 43 puts it
    // at 1.3.
    EXPECT_LT(gateLog.otherAtEntry.z, -1.15f);
    EXPECT_GT(gateLog.otherAtExit.z, 1.25f);
    EXPECT_LT(gateLog.otherAtExit.z, 1.35f);

    // Delivered in the physics step, before the per-frame steps of the same frame.
    auto entered =
        std::find_if(journal().begin(), journal().end(), [](const std::string& l) { return l.rfind("Gate:entered:Ball@", 0) == 0; });
    // Stops the test here if there is no entry line, since the next line dereferences the
    // iterator.
    ASSERT_NE(entered, journal().end());
    // Keeps the "@" and the number, so that "Gate:frame" plus this text is exactly the line
    // onFrame writes in the same frame.
    std::string frame = entered->substr(entered->find('@'));
    std::ptrdiff_t frameLine = indexOf("Gate:frame" + frame);
    ASSERT_GE(frameLine, 0);
    EXPECT_LT(entered - journal().begin(), frameLine);
}

// The gate's near face is at z = -1, the nose's front at -2.95 and the hull's at -3.5. At 0.2 m
// per step the nose arrives after about 10 steps and the hull after about 13, and 75 steps carry
// both out the far side.
TEST_F(Contacts, EachColliderOfACompoundBodyIsItsOwnPairAndBothObjectsHearIt) {
    SceneObject& gate = object("Gate", {0, 0, 0});
    box(gate, {2, 2, 2}, true);
    ContactLog& gateLog = listen(gate);
    SceneObject& car = object("Car", {0, 0, -4});
    body(car, 10, false).setVelocity({0, 0, 10});
    ContactLog& carLog = listen(car);
    SceneObject& hull = object("Hull", {0, 0, -4}, &car.transform());
    box(hull, {1, 1, 1});
    ContactLog& hullLog = listen(hull);
    SceneObject& nose = object("Nose", {0, 0, -3.2f}, &car.transform());
    box(nose, {0.5f, 0.5f, 0.5f});
    ContactLog& noseLog = listen(nose);
    t.step(5);
    // Hull has no body of its own, so its collider must attach to the one on its parent. Five
    // steps move the car 1 m, too little to reach the gate yet.
    ASSERT_EQ(hull.find<BoxCollider>()->attachedRigidBody(), car.find<RigidBody>());
    t.step(70);

    EXPECT_EQ(count("Gate:entered:Hull"), 1);
    EXPECT_EQ(count("Gate:entered:Nose"), 1);
    EXPECT_EQ(count("Gate:left:Hull"), 1);
    EXPECT_EQ(count("Gate:left:Nose"), 1);
    EXPECT_EQ(gateLog.entered, 2);
    EXPECT_EQ(hullLog.entered, 1);
    EXPECT_EQ(noseLog.entered, 1);
    EXPECT_EQ(count("Car:entered:Gate"), 2); // once per collider of its compound
    EXPECT_EQ(carLog.left, 2);
    // The nose leads: its pair begins first.
    EXPECT_LT(indexOf("Gate:entered:Nose"), indexOf("Gate:entered:Hull"));
}

struct PairCase {
    const char* name;
    bool otherTrigger;
    int otherBody; // 0 none (static), 1 kinematic, 2 dynamic
    // The expectation for both sides: a pair is heard by the zone and the other object, or by
    // neither.
    bool reported;
};

class PairKinds : public PhysicsTest, public ::testing::WithParamInterface<PairCase> {};

// The zone never has a body, so the other object alone decides the outcome. The two overlap from
// the start, which means a missing report cannot be put down to distance.
TEST_P(PairKinds, APairNeedsARigidBodyOnOneSide) {
    const PairCase& c = GetParam();
    SceneObject& zone = object("Zone", {0, 0, 0});
    box(zone, {2, 2, 2}, true);
    ContactLog& zoneLog = listen(zone);
    SceneObject& other = object("Other", {0.5f, 0, 0});
    box(other, {1, 1, 1}, c.otherTrigger);
    // Kind 0 adds no body at all. Gravity is off so that a dynamic body stays inside the zone.
    if (c.otherBody > 0) body(other, 1, false, c.otherBody == 1);
    ContactLog& otherLog = listen(other);
    t.step(10);
    EXPECT_EQ(zoneLog.entered, c.reported ? 1 : 0) << c.name;
    EXPECT_EQ(otherLog.entered, c.reported ? 1 : 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, PairKinds,
                         ::testing::Values(PairCase{"static box", false, 0, false}, PairCase{"static trigger", true, 0, false},
                                           PairCase{"kinematic box", false, 1, true}, PairCase{"dynamic box", false, 2, true},
                                           PairCase{"kinematic trigger", true, 1, true}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "static box" becomes "static_box".
                             std::replace(n.begin(), n.end(), ' ', '_');
                             return n;
                         });

TEST_F(Contacts, StaticCollidersTouchingEachOtherReportNothing) {
    SceneObject& a = object("A", {0, 0, 0});
    box(a, {2, 2, 2});
    ContactLog& la = listen(a);
    SceneObject& b = object("B", {0.5f, 0, 0});
    box(b, {2, 2, 2});
    ContactLog& lb = listen(b);
    t.step(10);
    EXPECT_EQ(la.began + la.entered + lb.began + lb.entered, 0);
    // The pair must not even be kept, which is stricter than keeping it and staying quiet.
    EXPECT_EQ(physics->contactPairCount(), 0u);
}

TEST_F(Contacts, ARestingPairIsReportedOnceEvenAsTheBodySleeps) {
    SceneObject& ground = object("Ground", {0, -0.5f, 0});
    box(ground, {20, 1, 20});
    ContactLog& groundLog = listen(ground);
    SceneObject& zone = object("Zone", {0, 1, 0});
    box(zone, {4, 4, 4}, true);
    ContactLog& zoneLog = listen(zone);
    // The ball starts 0.1 m above the ground and already inside the zone, which spans y from -1 to
    // 3.
    SceneObject& ball = object("Ball", {0, 0.6f, 0});
    sphere(ball, 0.5f);
    RigidBody& rb = body(ball);
    ContactLog& ballLog = listen(ball);
    t.step(300); // six seconds: it settles and falls asleep

    EXPECT_TRUE(rb.isSleeping());
    EXPECT_EQ(ballLog.began, 1);
    // Falling asleep must not look like the end of a contact.
    EXPECT_EQ(ballLog.ended, 0);
    EXPECT_EQ(groundLog.began, 1);
    EXPECT_EQ(zoneLog.entered, 1);
    EXPECT_EQ(zoneLog.left, 0);

    // Moved by code out of the zone, still on the ground: the trigger pair ends, the ground
    // contact carries on.
    ball.transform().setPosition({8, 0.5f, 0});
    // x = 8 is beyond the zone's edge at 2 but within the ground's at 10, and a centre at y = 0.5
    // leaves the ball of radius 0.5 just touching.
    t.step(5);
    EXPECT_EQ(zoneLog.left, 1);
    EXPECT_EQ(ballLog.ended, 0);

    // Lifted: the collision ends; it falls back and begins again.
    ball.transform().setPosition({8, 4, 0});
    // The ball's underside is now 3.5 m up, so two steps of falling cannot bring it back to the
    // ground.
    t.step(2);
    EXPECT_EQ(ballLog.ended, 1);
    EXPECT_EQ(groundLog.ended, 1);
    t.step(100);
    EXPECT_EQ(ballLog.began, 2);
}

TEST_F(Contacts, CollisionCarriesTheOtherSideContactsAndRelativeVelocity) {
    SceneObject& ground = object("Ground", {0, -0.5f, 0});
    BoxCollider& groundBox = box(ground, {20, 1, 20});
    ContactLog& groundLog = listen(ground);
    SceneObject& ball = object("Ball", {0, 2, 0});
    sphere(ball, 0.5f);
    RigidBody& rb = body(ball);
    ContactLog& ballLog = listen(ball);
    t.step(60);

    ASSERT_EQ(ballLog.began, 1);
    const Collision& seen = ballLog.lastBegan;
    EXPECT_EQ(seen.collider, &groundBox);
    // A collider without a body gives a null rigidBody, so a handler has to test it before use.
    EXPECT_EQ(seen.rigidBody, nullptr);
    EXPECT_EQ(seen.object, &ground);
    EXPECT_EQ(seen.ownCollider, ball.find<SphereCollider>());
    ASSERT_GE(seen.contactCount, 1);
    EXPECT_NEAR(seen.normal().y, 1, 1e-3); // from the ground toward the ball
    EXPECT_NEAR(seen.contacts()[0].point.y, 0, 0.05);
    EXPECT_LT(seen.relativeVelocity.y, -4); // the ball was falling onto it

    ASSERT_EQ(groundLog.began, 1);
    const Collision& other = groundLog.lastBegan;
    EXPECT_EQ(other.rigidBody, &rb);
    EXPECT_EQ(other.object, &ball);
    EXPECT_NEAR(other.normal().y, -1, 1e-3);
    // Each side gets its own view: its velocity minus the other's, and a normal pointing toward
    // itself. The ball sees about 0 minus a fall, downward, and the ground sees the same value
    // with the sign turned.
    EXPECT_GT(other.relativeVelocity.y, 4);
}

TEST_F(Contacts, ADisabledColliderLeavesItsPairsAndADestroyedOneDropsThem) {
    SceneObject& zone = object("Zone", {0, 0, 0});
    box(zone, {2, 2, 2}, true);
    ContactLog& zoneLog = listen(zone);
    SceneObject& ball = object("Ball", {0, 0, 0});
    SphereCollider& s = sphere(ball, 0.5f);
    body(ball, 1, false, true);
    t.step(2);
    ASSERT_EQ(zoneLog.entered, 1);

    s.setEnabled(false);
    t.step(2);
    // Switching a collider off ends its pairs with a report, unlike the destruction further down,
    // which leaves this count at 1.
    EXPECT_EQ(zoneLog.left, 1);
    s.setEnabled(true);
    t.step(2);
    EXPECT_EQ(zoneLog.entered, 2);

    t->destroy(ball);
    t.step(3);
    EXPECT_EQ(zoneLog.left, 1); // dropped silently
    EXPECT_EQ(physics->contactPairCount(), 0u);
}

TEST_F(Contacts, LayersThatDoNotCollideNeitherMeetNorPush) {
    physics->setLayersCollide(8, 9, false);
    SceneObject& ground = object("Ground", {0, -0.5f, 0});
    ground.setLayer(9);
    box(ground, {20, 1, 20});
    SceneObject& zone = object("Zone", {0, 1, 0});
    zone.setLayer(9);
    box(zone, {4, 4, 4}, true);
    ContactLog& zoneLog = listen(zone);
    // The ball starts in the middle of the zone, so only the layer rule can keep the entry from
    // being reported.
    SceneObject& ball = object("Ball", {0, 1, 0});
    ball.setLayer(8);
    sphere(ball, 0.5f);
    body(ball);
    ContactLog& ballLog = listen(ball);
    t.step(50);
    EXPECT_EQ(zoneLog.entered, 0);
    EXPECT_EQ(ballLog.began, 0);
    EXPECT_LT(ball.transform().position().y, -2); // fell through

    // Changing an object's layer takes effect at the next step.
    ball.setLayer(0);
    ball.transform().setPosition({0, 1, 0});
    t.step(2);
    EXPECT_EQ(zoneLog.entered, 1);
}

/// Reacts to a trigger the way game code does: destroys what entered, switches a collider off,
/// spawns an object with a collider and casts a ray, all inside the contact step.
class Reactor : public Component {
    IRONROAD_CLASS(Reactor, Component)
public:
    Collider* switchOff = nullptr;
    bool rayHit = false;

protected:
    void onTriggerEntered(Collider& other) override {
        // Destruction waits for the end of the frame, so the reference stays usable for the rest
        // of this step.
        world().destroy(other.object());
        if (switchOff) switchOff->setEnabled(false);
        SceneObject& spawned = world().createObject("Spawned");
        spawned.add<SphereCollider>().isTrigger = true;
        RaycastHit hit;
        // The zone and the spawned sphere are triggers, which this call passes over. The ball is
        // the solid collider on this line, so a hit shows that it can still be found after being
        // marked for destruction.
        rayHit = world().module<PhysicsModule>()->raycast({0, 5, 0}, {0, -1, 0}, 10, PhysicsModule::kAllLayers, hit);
    }
};

TEST_F(Contacts, ContactStepsMayDestroyDisableSpawnAndQuery) {
    SceneObject& zone = object("Zone", {0, 0, 0});
    box(zone, {2, 2, 2}, true);
    Reactor& reactor = zone.add<Reactor>();
    SceneObject& other = object("Other", {5, 0, 0});
    // This collider sits 5 m away, so switching it off changes a collider that has no part in the
    // pair being reported.
    reactor.switchOff = &box(other, {1, 1, 1}, true);
    body(other, 1, false, true);
    SceneObject& ball = object("Ball", {0, 0, 0});
    sphere(ball, 0.5f);
    body(ball, 1, false);
    listen(ball);
    t.step(1);
    // The ball hears its entry although it is being destroyed: it lives to the end of the frame.
    EXPECT_EQ(count("Ball:entered:Zone"), 1);
    EXPECT_TRUE(reactor.rayHit);
    t.step(3);
    EXPECT_EQ(t->findObject("Ball"), nullptr);
    EXPECT_NE(t->findObject("Spawned"), nullptr);
}

} // namespace

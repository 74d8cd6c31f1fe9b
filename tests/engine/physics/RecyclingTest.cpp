// The cheaper paths of the physics layer against what they replace: closed-form trigger
// overlaps against Bullet's own contact test, fast projectiles still caught, recycled records
// behaving as new ones, and bodies asleep on something that moves.

#include "PhysicsFixture.h"
#include "tests/engine/core/AllocationCount.h"

#include "engine/Random.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/ConvexOverlap.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>

using namespace engine;
using namespace physicstest;

namespace {

// --- closed form against Bullet --------------------------------------------------------------

struct Deepest : btCollisionWorld::ContactResultCallback {
    float distance = 1e9f;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*, int,
                             int) override {
        distance = std::min(distance, cp.getDistance());
        return 0;
    }
};

std::unique_ptr<btCollisionShape> makeShape(int kind, float a, float b, int axis) {
    switch (kind) {
    case 0: return std::make_unique<btSphereShape>(a);
    case 1:
        if (axis == 0) return std::make_unique<btCapsuleShapeX>(a, b);
        if (axis == 1) return std::make_unique<btCapsuleShape>(a, b);
        return std::make_unique<btCapsuleShapeZ>(a, b);
    default: return std::make_unique<btBoxShape>(btVector3(a, b, a * 0.5f + 0.05f));
    }
}

TEST(ConvexOverlap, AgreesWithBulletsContactTestForSpheresCapsulesAndBoxes) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    Random rng(7);
    auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * rng.value(); };
    int compared = 0, overlapping = 0, leftToBullet = 0;
    for (int i = 0; i < 6000; ++i) {
        const int ka = i % 3, kb = (i / 3) % 3;
        auto sa = makeShape(ka, uniform(0.05f, 0.8f), uniform(0.0f, 1.5f), i % 3);
        auto sb = makeShape(kb, uniform(0.05f, 0.8f), uniform(0.05f, 1.5f), (i / 9) % 3);
        btCollisionObject a, b;
        a.setCollisionShape(sa.get());
        b.setCollisionShape(sb.get());
        auto pose = [&](float spread) {
            btQuaternion q(btVector3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)).normalized(), uniform(0, 6.28f));
            return btTransform(q, btVector3(uniform(-spread, spread), uniform(-spread, spread), uniform(-spread, spread)));
        };
        a.setWorldTransform(pose(0.2f));
        b.setWorldTransform(pose(1.6f));
        Deepest bullet;
        world.contactPairTest(&a, &b, bullet);
        // Within a millimetre of touching, either answer is a rounding choice.
        if (std::abs(bullet.distance) < 1e-3f) continue;
        bool known = false;
        const bool ours =
            physics::coresOverlap(physics::coreOf(*sa, a.getWorldTransform()), physics::coreOf(*sb, b.getWorldTransform()), known);
        if (ka == 2 && kb == 2 && !known) { // two boxes within their rounding of touching
            ++leftToBullet;
            continue;
        }
        ASSERT_TRUE(known) << i;
        EXPECT_EQ(ours, bullet.distance < 0) << "case " << i << " kinds " << ka << "," << kb << " distance " << bullet.distance;
        ++compared;
        overlapping += ours ? 1 : 0;
    }
    EXPECT_GT(compared, 3000);
    EXPECT_LT(leftToBullet, 6000 / 9 / 4); // most box pairs are answered here too
    EXPECT_GT(overlapping, compared / 10); // both answers well represented
    EXPECT_LT(overlapping, compared * 9 / 10);
}

TEST(ConvexOverlap, OtherShapesAndBoxesWithinTheirRoundingAreLeftToBullet) {
    btBoxShape box(btVector3(1, 1, 1));
    btCylinderShape cylinder(btVector3(1, 1, 1));
    const btTransform at0 = btTransform::getIdentity();
    bool known = false;
    // Along x, the centres 1.99 apart: the square boxes overlap, their rounded cores do not.
    physics::coresOverlap(physics::coreOf(box, at0), physics::coreOf(box, btTransform(btQuaternion::getIdentity(), btVector3(1.99f, 0, 0))),
                          known);
    EXPECT_FALSE(known);
    // Clear of each other, and one inside the other, are answered.
    EXPECT_FALSE(physics::coresOverlap(physics::coreOf(box, at0),
                                       physics::coreOf(box, btTransform(btQuaternion::getIdentity(), btVector3(2.01f, 0, 0))), known));
    EXPECT_TRUE(known);
    EXPECT_TRUE(physics::coresOverlap(physics::coreOf(box, at0), physics::coreOf(box, at0), known));
    EXPECT_TRUE(known);
    known = true;
    physics::coresOverlap(physics::coreOf(cylinder, btTransform::getIdentity()), physics::coreOf(box, btTransform::getIdentity()), known);
    EXPECT_FALSE(known);
}

// --- fast projectiles ------------------------------------------------------------------------

struct ShotCase {
    const char* name;
    bool capsule; // the projectile: a capsule along its flight (as the truck's bullets), else a sphere
    int target;   // 0 box, 1 sphere, 2 capsule, 3 a compound of two boxes
    float speed;  // m/s; the step is 0.02 s
};

class FastShots : public PhysicsTest, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(FastShots, ACrossingProjectileEntersAndLeavesOnce) {
    const ShotCase& c = GetParam();
    SceneObject& target = object("Target", {0, 0, 0});
    body(target, 50, false, true);
    if (c.target == 0) box(target, {2, 2, 0.3f});
    if (c.target == 1) sphere(target, 0.3f);
    if (c.target == 2) {
        auto& cap = target.add<CapsuleCollider>();
        cap.radius = 0.2f, cap.height = 2, cap.direction = 0;
    }
    if (c.target == 3) {
        box(object("Left", {-0.3f, 0, 0}, &target.transform()), {0.6f, 2, 0.3f});
        box(object("Right", {0.3f, 0, 0}, &target.transform()), {0.6f, 2, 0.3f});
    }
    ContactLog& targetLog = listen(target);
    SceneObject& shot = object("Shot", {0.05f, 0.1f, -6});
    if (c.capsule) {
        auto& cap = shot.add<CapsuleCollider>();
        cap.isTrigger = true, cap.radius = 0.25f, cap.height = 1.2f, cap.direction = 2;
    } else {
        sphere(shot, 0.4f, true);
    }
    RigidBody& rb = body(shot, 2, false);
    rb.freezeRotation = true;
    rb.setVelocity({0, 0, c.speed});
    ContactLog& shotLog = listen(shot);
    t.step(40);
    const int expected = c.target == 3 ? 2 : 1; // each box of the compound is its own pair
    EXPECT_EQ(shotLog.entered, expected) << c.name;
    EXPECT_EQ(shotLog.left, expected) << c.name;
    EXPECT_EQ(targetLog.entered, expected) << c.name;
    // Caught at the first step its shape overlaps: no more than one step past first contact.
    const float reach = (c.capsule ? 0.6f : 0.4f) + (c.target == 1 ? 0.3f : c.target == 2 ? 0.2f : 0.15f);
    EXPECT_GT(targetLog.otherAtEntry.z, -reach - 0.01f) << c.name;
    EXPECT_LT(targetLog.otherAtEntry.z, -reach + c.speed * 0.02f + 0.01f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Shots, FastShots,
                         ::testing::Values(ShotCase{"bullet_box", true, 0, 60}, ShotCase{"bullet_sphere", true, 1, 60},
                                           ShotCase{"bullet_capsule", true, 2, 60}, ShotCase{"bullet_compound", true, 3, 60},
                                           ShotCase{"shell_box", false, 0, 35}, ShotCase{"shell_sphere", false, 1, 35}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- recycled records --------------------------------------------------------------------------

using Recycling = PhysicsTest;

TEST_F(Recycling, ARecordUsedAgainBehavesAsANewOne) {
    auto scene = [this](bool history) {
        SceneObject& floor = object("Floor", {0, -0.5f, 0});
        box(floor, {20, 1, 20});
        if (history) {
            // Another body lives, spins and is destroyed; then the crate is switched off and on.
            SceneObject& old = object("Old", {3, 2, 0});
            box(old, {0.5f, 0.5f, 0.5f});
            RigidBody& rb = body(old, 7);
            rb.drag = 2;
            rb.setAngularVelocity({5, 1, 0});
            t.step(30);
            t->destroy(old);
            t.step(1);
        }
        SceneObject& crate = object("Crate", {0, 1.5f, 0});
        crate.transform().setRotation(glm::angleAxis(0.3f, Vec3(0, 0, 1)));
        box(crate, {1, 1, 1});
        RigidBody& rb = body(crate, 3);
        rb.setVelocity({1, 0, 0});
        if (history) {
            t.step(20);
            crate.setActive(false);
            t.step(1);
            crate.transform().setPosition({0, 1.5f, 0});
            crate.transform().setRotation(glm::angleAxis(0.3f, Vec3(0, 0, 1)));
            rb.setVelocity({1, 0, 0});
            crate.setActive(true);
        }
        t.step(60);
        const Vec3 p = crate.transform().position();
        t->destroy(crate);
        t->destroy(floor);
        t.step(1);
        return p;
    };
    const Vec3 fresh = scene(false);
    const Vec3 reused = scene(true);
    EXPECT_GT(fresh.x, 0.3f); // it slid and fell: the comparison means something
    EXPECT_EQ(fresh, reused);
}

TEST_F(Recycling, TemplateCopiesComingAndGoingLeaveOnlyTheLiveRecords) {
    t.writeFile("templates/bullet.json", R"({"name": "Bullet", "layer": 0, "components": [
        {"class": "RigidBody", "mass": 2, "useGravity": false, "freezeRotation": true},
        {"class": "CapsuleCollider", "isTrigger": true, "radius": 0.25, "height": 1.2, "direction": 2}]})");
    auto tmpl = t->assets().loadTemplate("templates/bullet.json");
    SceneObject& enemy = object("Enemy", {0, 0, 10});
    box(enemy, {2, 2, 2});
    body(enemy, 10, false, true);
    for (int round = 0; round < 3; ++round) {
        std::vector<SceneObject*> shots;
        for (int i = 0; i < 20; ++i) {
            SceneObject& s = t->spawn(*tmpl, {float(i % 5) * 0.1f, 0, 0}, Quat(1, 0, 0, 0));
            s.find<RigidBody>()->setVelocity({0, 0, 40});
            shots.push_back(&s);
        }
        t.step(20);
        for (SceneObject* s : shots) t->destroy(*s);
        t.step(2);
    }
    EXPECT_LE(physics->bodyCount(), 1u);
    EXPECT_LE(physics->colliderCount(), 1u);
}

TEST_F(Recycling, ALevelLikeTheLastOneEntersAndStepsWithoutAllocating) {
    if (!coretest::allocationsCounted()) GTEST_SKIP() << "allocation counting is off under AddressSanitizer";
    t.writeFile("templates/crate.json", R"({"name": "Crate", "components": [
        {"class": "RigidBody", "mass": 2}, {"class": "BoxCollider", "size": [1, 1, 1]}]})");
    auto tmpl = t->assets().loadTemplate("templates/crate.json");
    auto level = [&] {
        SceneObject* crates[12];
        for (int i = 0; i < 12; ++i) crates[i] = &t->spawn(*tmpl, {float(i % 4) * 1.5f, 1.0f + float(i / 4) * 1.2f, 0}, Quat(1, 0, 0, 0));
        t.step(40); // they fall, pile up and touch
        for (int i = 0; i < 4; ++i) t->destroy(*crates[i]);
        t.step(5);
    };
    auto floor = [&] {
        box(object("Floor", {0, -0.5f, 0}), {30, 1, 30});
        t.step(1);
    };
    floor();
    level();
    // The next level: the crates come back from the pool, and the level's start made the
    // physics records and Bullet's blocks for them.
    t.loadInline(R"({"objects": []})");
    floor();
    t->refillPools();
    coretest::AllocationCount count;
    level();
    EXPECT_EQ(count.count(), 0);
}

// --- sleeping bodies and moving statics ---------------------------------------------------------

TEST_F(Recycling, ABodyAsleepOnAStaticThatMovesAwayWakesAndFalls) {
    SceneObject& floor = object("Floor", {0, -0.5f, 0});
    box(floor, {4, 1, 4});
    SceneObject& crate = object("Crate", {0, 0.5f, 0});
    box(crate, {1, 1, 1});
    RigidBody& rb = body(crate, 1);
    t.step(200);
    ASSERT_TRUE(rb.isSleeping());
    const float restingY = crate.transform().position().y;
    floor.transform().setPosition({0, -3.5f, 0});
    t.step(100);
    EXPECT_LT(crate.transform().position().y, restingY - 2.5f);
    EXPECT_GT(crate.transform().position().y, -3.5f); // and lands on the floor where it went
}

} // namespace

/*
 * Checks what rays, line casts, sphere overlaps and heightfield samples find, mostly in a fixed
 * row of three boxes along +z. Expected distances come from box centres less half their size, so
 * moving a box in the row changes the numbers in several tests. Many queries run without a step
 * before them, and so also require that new or moved colliders are seen at once. Triggers are
 * found only when the call asks for them.
 */
#include "PhysicsFixture.h"

#include "engine/physics/HeightfieldCollider.h"
#include "engine/physics/RaycastHit.h"

#include <cmath>

using namespace engine;
using namespace physicstest;

namespace {

/// Along +z from the origin: a trigger (layer 0) at 1.5, a wall (layer 3) at 4.5, an enemy
/// (layer 4) at 9.5.
class Rays : public PhysicsTest {
protected:
    void SetUp() override {
        // Must come first: until it runs the physics module is not installed.
        PhysicsTest::SetUp();
        SceneObject& zone = object("Zone", {0, 0, 2});
        box(zone, {1, 1, 1}, true);
        SceneObject& wall = object("Wall", {0, 0, 5});
        wall.setLayer(3);
        box(wall, {1, 1, 1});
        SceneObject& enemy = object("Enemy", {0, 0, 10});
        enemy.setLayer(4);
        box(enemy, {1, 1, 1});
    }
};

struct RayCase {
    const char* name;
    std::uint32_t mask;
    float maxDistance;
    bool triggers;
    const char* hit; // object name, or "" for a miss
    float distance;
};

class RayCases : public Rays, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RayCases, MasksDistancesAndTriggers) {
    const RayCase& c = GetParam();
    RaycastHit hit;
    // The direction has length 2 on purpose. Distances must still come out in metres, 4.5 for the
    // wall rather than 2.25.
    bool found = physics->raycast({0, 0, 0}, {0, 0, 2}, c.maxDistance, c.mask, hit, c.triggers);
    if (std::string(c.hit).empty()) {
        EXPECT_FALSE(found) << c.name;
        return;
    }
    ASSERT_TRUE(found) << c.name;
    EXPECT_EQ(hit.object->name(), c.hit) << c.name;
    EXPECT_NEAR(hit.distance, c.distance, 1e-3) << c.name;
    EXPECT_NEAR(hit.point.z, c.distance, 1e-3) << c.name;
    // The normal faces back toward the ray's origin.
    EXPECT_NEAR(hit.normal.z, -1, 1e-3) << c.name;
}

constexpr std::uint32_t kAll = PhysicsModule::kAllLayers;
// The wall's near face is at 5 - 0.5 = 4.5, so a reach of 4.4 misses and 4.6 hits. Clearing bit 3
// hides the wall, and the ray goes on to the enemy at 10 - 0.5 = 9.5.
INSTANTIATE_TEST_SUITE_P(Cases, RayCases,
                         ::testing::Values(RayCase{"nearest_solid", kAll, 100, false, "Wall", 4.5f},
                                           RayCase{"trigger_when_asked", kAll, 100, true, "Zone", 1.5f},
                                           RayCase{"wall_masked_out", kAll & ~(1u << 3), 100, false, "Enemy", 9.5f},
                                           RayCase{"only_the_enemy_layer", 1u << 4, 100, false, "Enemy", 9.5f},
                                           RayCase{"short_of_the_wall", kAll, 4.4f, false, "", 0},
                                           RayCase{"just_reaching_the_wall", kAll, 4.6f, false, "Wall", 4.5f},
                                           RayCase{"unlimited", kAll & ~(1u << 3), PhysicsModule::kUnlimited, false, "Enemy", 9.5f},
                                           RayCase{"empty_mask", 0, 100, true, "", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Rays, AMovedStaticColliderIsHitAtItsNewPlaceBeforeAnyStep) {
    // This step lets the simulation take in the wall at its first place. The moves below are not
    // followed by a step, so the queries themselves have to notice them.
    t.step(1);
    SceneObject& wall = t.object("Wall");
    wall.transform().setPosition({0, 0, 3});
    RaycastHit hit;
    ASSERT_TRUE(physics->raycast({0, 0, 0}, {0, 0, 1}, 100, kAll, hit));
    EXPECT_EQ(hit.object, &wall);
    EXPECT_NEAR(hit.distance, 2.5f, 1e-3);
    // Off the ray's line by 5 m, so the wall must be gone from its old place as well.
    wall.transform().setPosition({5, 0, 3});
    ASSERT_TRUE(physics->raycast({0, 0, 0}, {0, 0, 1}, 100, kAll, hit));
    EXPECT_EQ(hit.object->name(), "Enemy");
}

TEST_F(Rays, AllHitsNearestFirstAndLinecastStopsAtItsEnd) {
    std::vector<RaycastHit> hits;
    ASSERT_EQ(physics->raycastAll({0, 0, 0}, {0, 0, 1}, 100, kAll, hits, true), 3u);
    EXPECT_EQ(hits[0].object->name(), "Zone");
    EXPECT_EQ(hits[1].object->name(), "Wall");
    EXPECT_EQ(hits[2].object->name(), "Enemy");
    // The same ray without the trigger flag loses the zone and keeps the two solid boxes.
    EXPECT_EQ(physics->raycastAll({0, 0, 0}, {0, 0, 1}, 100, kAll, hits), 2u);

    RaycastHit hit;
    // Ends at z = 4, half a metre short of the wall. The zone it crosses on the way is a trigger
    // and does not count.
    EXPECT_FALSE(physics->linecast({0, 0, 0}, {0, 0, 4}, kAll, hit));
    ASSERT_TRUE(physics->linecast({0, 0, 0}, {0, 0, 6}, kAll, hit));
    EXPECT_EQ(hit.object->name(), "Wall");
    // A zero direction points nowhere and a NaN origin is no place; both must come back as a plain
    // miss.
    EXPECT_FALSE(physics->raycast({0, 0, 0}, {0, 0, 0}, 100, kAll, hit));
    EXPECT_FALSE(physics->raycast({std::nanf(""), 0, 0}, {0, 0, 1}, 100, kAll, hit));
}

TEST_F(Rays, OverlapSphereFindsWhatItTouches) {
    std::vector<Collider*> found;
    // The sphere covers z from 3 to 5 on the axis and so touches the wall's face at 4.5. With
    // radius 3 it covers 1 to 7, which adds the zone but not the enemy.
    EXPECT_EQ(physics->overlapSphere({0, 0, 4}, 1, kAll, found), 1u);
    EXPECT_EQ(found[0]->object().name(), "Wall");
    EXPECT_EQ(physics->overlapSphere({0, 0, 4}, 3, kAll, found, true), 2u);
    // The wall is masked out and the zone is a trigger, so nothing is left to find.
    EXPECT_EQ(physics->overlapSphere({0, 0, 4}, 3, kAll & ~(1u << 3), found), 0u);
}

TEST_F(PhysicsTest, RaysTellTheCollidersOfACompoundBodyApart) {
    SceneObject& car = object("Car", {0, 0, 10});
    RigidBody& rb = body(car, 1, false, true);
    SceneObject& cab = object("Cab", {0, 0, 9}, &car.transform());
    cab.setLayer(5);
    BoxCollider& cabBox = box(cab, {1, 1, 1});
    SceneObject& bed = object("Bed", {0, 0, 11}, &car.transform());
    box(bed, {1, 1, 1});
    RaycastHit hit;
    ASSERT_TRUE(physics->raycast({0, 0, 0}, {0, 0, 1}, 100, PhysicsModule::kAllLayers, hit));
    EXPECT_EQ(hit.collider, &cabBox);
    // The cab has no body of its own: the hit names the parent's body, but the cab as the object.
    EXPECT_EQ(hit.rigidBody, &rb);
    EXPECT_EQ(hit.object, &cab);
    EXPECT_NEAR(hit.distance, 8.5f, 1e-3);
    // Each collider is tested on its own layer.
    ASSERT_TRUE(physics->raycast({0, 0, 0}, {0, 0, 1}, 100, PhysicsModule::kAllLayers & ~(1u << 5), hit));
    // Masking layer 5 hides the cab alone, although the bed belongs to the same body. The bed's
    // face is at 11 - 0.5 = 10.5.
    EXPECT_EQ(hit.object, &bed);
    EXPECT_NEAR(hit.distance, 10.5f, 1e-3);
}

TEST_F(PhysicsTest, AHeightfieldIsHitAtItsStoredHeights) {
    // The object's position is the grid's corner, so the field spans -2 to 2 in x and z, with a
    // sample every 2 m.
    SceneObject& ground = object("Ground", {-2, 1, -2});
    auto& field = ground.add<HeightfieldCollider>();
    // 3 x 3 samples over 4 x 4 metres; heights times size.y (2).
    field.setHeights(3, 3, {0, 0.5f, 0, 0.25f, 1, 0.25f, 0, 0, 0.75f});
    field.size = {4, 2, 4};
    RaycastHit hit;
    struct Probe {
        float x, z, height;
    };
    // Columns run along x and rows along z. The probe at (0, -2) reads the second sample of the
    // first row, 0.5, giving 1 + 0.5 * 2 = 2, and the centre reads 1, giving 3.
    for (Probe p : {Probe{0, 0, 1 + 2.0f}, Probe{0, -2, 1 + 1.0f}, Probe{-2, 0, 1 + 0.5f}, Probe{-2, -2, 1}}) {
        ASSERT_TRUE(physics->raycast({p.x, 20, p.z}, {0, -1, 0}, 50, PhysicsModule::kAllLayers, hit));
        EXPECT_NEAR(hit.point.y, p.height, 1e-3) << p.x << ", " << p.z;
        EXPECT_NEAR(field.sampleHeight(p.x, p.z), p.height, 1e-5);
    }
    // Between samples the surface and the sampled height agree; the sampled normal is smoothed
    // over a cell, so it only leans the same way as the face's.
    for (Probe p : {Probe{0.7f, 0.4f, 0}, Probe{-1.3f, 1.1f, 0}, Probe{1.6f, -0.2f, 0}}) {
        ASSERT_TRUE(physics->raycast({p.x, 20, p.z}, {0, -1, 0}, 50, PhysicsModule::kAllLayers, hit));
        // The probe's own height is not used in this loop: the ray and the sampler are checked
        // against each other.
        EXPECT_NEAR(hit.point.y, field.sampleHeight(p.x, p.z), 1e-3) << p.x << ", " << p.z;
    }
    ASSERT_TRUE(physics->raycast({-1.5f, 20, -0.5f}, {0, -1, 0}, 50, PhysicsModule::kAllLayers, hit));
    Vec3 n = field.sampleNormal(-1.5f, -0.5f);
    // A dot product above 0.98 allows the two unit normals to differ by about 11 degrees.
    EXPECT_GT(glm::dot(n, hit.normal), 0.98f);
    // Outside the grid the nearest edge is sampled.
    EXPECT_NEAR(field.sampleHeight(-10, 0), field.sampleHeight(-2, 0), 1e-6);
}

TEST_F(PhysicsTest, AnUnusableHeightfieldIsLeftOutWithALogLine) {
    SceneObject& ground = object("Ground", {0, 0, 0});
    auto& field = ground.add<HeightfieldCollider>();
    // Three samples where 3 x 3 needs nine. The call itself is accepted, and the mismatch is
    // logged by the time the next step has run.
    field.setHeights(3, 3, {0, 1, 2});
    t.step(1);
    EXPECT_TRUE(t.log().contains("HeightfieldCollider on 'Ground': heights holds 3 samples, expected columns x rows = 3 x 3"));
    EXPECT_FALSE(field.simulated());
    // Four samples fit 2 x 2, so the same component joins the simulation at the next step without
    // being added again.
    field.setHeights(2, 2, {0, 0, 0, 0});
    t.step(1);
    EXPECT_TRUE(field.simulated());
}

} // namespace

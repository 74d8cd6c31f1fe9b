/*
 * Checks that an object can be aligned to a terrain: sampling the surface normal under a position,
 * turning the object's up axis to it, and optionally moving the object onto the surface. The
 * fixture's terrain is a plane tilted by 45 degrees, so the expected vectors follow from one
 * constant. Calls without a terrain argument use the world's active terrain and throw if there is
 * none. The last test covers haptic pulses separately.
 */
#include "util/My.h"

#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/input/Haptics.h"
#include "engine/terrain/Terrain.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using engine::SceneObject;
using engine::Transform;
using engine::Vec3;
using ironroad::My;

namespace {

void expectNear(const Vec3& got, const Vec3& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// A 10 x 10 terrain with its corner at (0, 2, 0) whose surface rises 1 per unit along +z.
class Placement : public ::testing::Test {
protected:
    void SetUp() override {
        SceneObject& ground = world.createObject("Ground");
        ground.transform().setPosition({0, 2, 0});
        terrain = &ground.add<engine::Terrain>();
        terrain->collider = false;
        terrain->size = {10, 10};
        // The first two samples lie at z = 0 and the last two at z = 10, so the local height
        // equals z. A failed assertion here keeps the test body from running.
        ASSERT_TRUE(terrain->setHeights(2, {0, 0, 10, 10}));
        ASSERT_EQ(engine::Terrain::active(world), terrain);
    }
    engine::World world;
    engine::Terrain* terrain = nullptr;
    const float h = std::sqrt(0.5f);
};

TEST_F(Placement, SampleNormalUsesTheTerrainUnderThePositionAndClampsToItsEdges) {
    // The normal of the slope is (0, 1, -1) normalised; the position's y of 123 plays no part.
    expectNear(My::SampleNormal({5, 123, 5}), {0, h, -h}, "inside");
    expectNear(My::SampleNormal({5, 0, 5}, *terrain), {0, h, -h}, "given terrain");
    // Outside the rectangle: the nearest edge's sample.
    expectNear(My::SampleNormal({-40, 0, 5}, *terrain), terrain->interpolatedNormal(0, 0.5f), "left of it");
    expectNear(My::SampleNormal({70, 0, 90}, *terrain), terrain->interpolatedNormal(1, 1), "past the far corner");
}

TEST_F(Placement, PlaceOnTerrainAlignsUpToTheNormalAndOptionallySetsTheHeight) {
    SceneObject& truck = world.createObject("Truck");
    truck.transform().setPosition({5, 100, 5});
    My::PlaceOnTerrain(truck.transform(), false);
    expectNear(truck.transform().up(), {0, h, -h}, "up");
    // Taking the part along the normal out of (0, 0, 1) leaves (0, 0.5, 0.5), which normalises to
    // (0, h, h).
    expectNear(truck.transform().forward(), {0, h, h}, "forward laid onto the slope");
    EXPECT_FLOAT_EQ(truck.transform().position().y, 100.0f);

    Transform& back = My::PlaceOnTerrain(truck.transform(), *terrain, true);
    EXPECT_EQ(&back, &truck.transform());
    expectNear(truck.transform().position(), {5, 7, 5}, "on the surface (terrain at y 2 + 5)");
}

TEST_F(Placement, AnObjectLookingAlongTheNormalTakesItsUpAsForward) {
    ASSERT_TRUE(terrain->setHeights(2, {0, 0, 0, 0})); // flat
    SceneObject& crate = world.createObject("Crate");
    // Pitched by 90 degrees, forward is parallel to the flat ground's normal, so laying it onto
    // the surface leaves no direction and the old up has to serve instead.
    crate.transform().setEuler({90, 0, 0});
    const Vec3 oldUp = crate.transform().up();
    ASSERT_NEAR(std::abs(crate.transform().forward().y), 1.0f, 1e-4f);
    My::PlaceOnTerrain(crate.transform(), false);
    expectNear(crate.transform().up(), {0, 1, 0}, "up");
    expectNear(crate.transform().forward(), glm::normalize(Vec3(oldUp.x, 0, oldUp.z)), "forward");
}

TEST(PlacementWithoutTerrain, NamesTheMissingTerrain) {
    engine::World world;
    SceneObject& o = world.createObject("Lonely");
    try {
        My::PlaceOnTerrain(o.transform(), true);
        FAIL() << "expected std::invalid_argument";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "My.PlaceOnTerrain: there is no active terrain");
    }
    EXPECT_THROW(My::SampleNormal(Vec3(0, 0, 0)), std::invalid_argument);
}

TEST(Vibro, AsksTheWorldsHapticsForOnePulseOfTheKind) {
    engine::TestWorld t;
    engine::Haptics& haptics = engine::Haptics::of(t.world());
    My::Vibro(engine::HapticKind::LightImpact);
    // None adds no request, so the two calls leave a single pulse.
    My::Vibro(engine::HapticKind::None);
    ASSERT_EQ(haptics.requests().size(), 1u);
    EXPECT_EQ(haptics.requests()[0].kind, engine::Haptics::RequestKind::Pulse);
    EXPECT_EQ(haptics.requests()[0].haptic, engine::HapticKind::LightImpact);
}

} // namespace

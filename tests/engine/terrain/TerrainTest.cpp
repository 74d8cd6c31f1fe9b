// Terrain sampling: bilinear heights and normals over authored and generated heightfields,
// clamping at the edges, the active terrain, and authored faults.

#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/physics/HeightfieldCollider.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/terrain/Terrain.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;
using nlohmann::json;

namespace {

// Most tests describe a terrain as JSON, load it into a fresh World and query it by world
// position, with a log sink collecting complaints about bad fields. Loading replaces the whole
// scene, so a Terrain reference is good only until the next load. Samples needed for later
// comparison are copied out first.
class TerrainTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerEngineTypes();
        log::addSink(logSink);
        world = std::make_unique<World>();
    }
    // The world goes first, so that anything logged while it is torn down still reaches the sink.
    void TearDown() override {
        world.reset();
        log::removeSink(logSink);
    }
    // The fields are taken by value, so the defaults added here do not leak into a JSON object the
    // caller uses again. The collider is off unless asked for, which keeps the sampling tests free
    // of physics.
    Terrain& load(json terrainFields, Vec3 position = {0, 0, 0}) {
        terrainFields["class"] = "Terrain";
        if (!terrainFields.contains("collider")) terrainFields["collider"] = false;
        json scene = {
            {"objects", {{{"name", "Ground"}, {"position", {position.x, position.y, position.z}}, {"components", {terrainFields}}}}}};
        world->loadScene(scene, "terrain_test.json");
        return *world->findObject("Ground")->find<Terrain>();
    }

    std::shared_ptr<MemoryLogSink> logSink = std::make_shared<MemoryLogSink>();
    std::unique_ptr<World> world;
};

void expectNear(Vec3 a, Vec3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-5) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5) << what;
}

// A 3 x 3 field over 8 x 4 world units with its corner at (10, 5, 20):
//   z = 0 row: 0 1 2,  z = 2 row: 2 3 4,  z = 4 row: 4 5 6  (h = x/4 + z)
TEST_F(TerrainTest, HeightsInterpolateBilinearlyInWorldSpaceAndClampAtTheEdges) {
    // Three samples over 8 units lie 4 apart along x, and over 4 units 2 apart along z. World
    // point (16, 23) is thus 6 and 3 from the corner: 6 / 4 + 3 = 4.5, plus the object's own 5.
    Terrain& t = load({{"size", {8, 4}}, {"resolution", 3}, {"heights", {0, 1, 2, 2, 3, 4, 4, 5, 6}}}, {10, 5, 20});
    struct Case {
        Vec3 at;
        float height;
    } cases[] = {
        {{10, 99, 20}, 5 + 0},                            // the corner; the position's own y plays no part
        {{18, 0, 24}, 5 + 6},                             // the far corner
        {{14, 0, 22}, 5 + 3},                             // the centre sample
        {{11, 0, 20.5f}, 5 + 0.75f},                      // between samples: 0.25 along x, 0.5 along z
        {{16, 0, 23}, 5 + 4.5f},     {{0, 0, 22}, 5 + 2}, // west of the field: its west edge
        {{30, 0, 100}, 5 + 6},                            // beyond the far corner: the far corner
    };
    for (const Case& c : cases) EXPECT_NEAR(t.sampleHeight(c.at), c.height, 1e-5) << c.at.x << "," << c.at.z;
    // This takes fractions of the field instead of world positions and leaves out the object's
    // height, so the centre gives 3, not 8. In the next line -1 and 2 clamp to 0 and 1, the corner
    // holding 4.
    EXPECT_NEAR(t.interpolatedHeight(0.5f, 0.5f), 3, 1e-6);
    EXPECT_NEAR(t.interpolatedHeight(-1, 2), 4, 1e-6);
}

TEST_F(TerrainTest, NormalsFollowTheSlopeAndAFlatFieldFacesUp) {
    // Rises 1 per world unit along +x only: normal (-1, 1, 0) / sqrt 2 everywhere, edges too.
    Terrain& slope = load({{"size", {2, 2}}, {"resolution", 3}, {"heights", {0, 1, 2, 0, 1, 2, 0, 1, 2}}});
    float h = 1 / std::sqrt(2.0f);
    expectNear(slope.sampleNormal({1, 0, 1}), {-h, h, 0}, "inside");
    expectNear(slope.sampleNormal({0.3f, 0, 1.9f}), {-h, h, 0}, "between samples");
    // The slope must be that of the edge cell. Taking differences between points that all clamp to
    // the same edge sample would give a flat normal instead.
    expectNear(slope.sampleNormal({-5, 0, 7}), {-h, h, 0}, "outside: the nearest edge");

    Terrain& flat = load({{"size", {10, 10}}, {"resolution", 2}, {"heights", {3, 3, 3, 3}}});
    expectNear(flat.sampleNormal({4, 0, 4}), {0, 1, 0}, "flat");
    EXPECT_NEAR(flat.sampleHeight({4, 0, 4}), 3, 1e-6);
}

TEST_F(TerrainTest, GeneratedHeightsAreDeterministicAndStayInTheirRange) {
    json noise = {{"size", {50, 50}},    {"resolution", 17},      {"baseHeight", 2},
                  {"noiseAmplitude", 6}, {"noiseFrequency", 0.1}, {"noiseSeed", 7}};
    // Each result is copied into its own vector, because the next load destroys the terrain it
    // came from.
    std::vector<float> first = load(noise).samples();
    std::vector<float> again = load(noise).samples();
    noise["noiseSeed"] = 8;
    std::vector<float> other = load(noise).samples();
    ASSERT_EQ(first.size(), 17u * 17u);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    auto [lo, hi] = std::minmax_element(first.begin(), first.end());
    // The noise is added on top of the base height: 2 up to 2 + 6 = 8.
    EXPECT_GE(*lo, 2);
    EXPECT_LE(*hi, 8);
    EXPECT_GT(*hi - *lo, 1); // not flat
}

TEST_F(TerrainTest, AuthoredFaultsAreLoggedByObjectAndFieldAndLeaveItFlat) {
    // Resolution 3 needs 3 x 3 = 9 values. A list of the wrong length is dropped as a whole,
    // leaving every sample at baseHeight.
    Terrain& t = load({{"size", {4, 4}}, {"resolution", 3}, {"heights", {1, 2, 3}}, {"baseHeight", 1.5}});
    EXPECT_TRUE(logSink->contains("Terrain on 'Ground': field 'heights': expected 9 values"));
    EXPECT_NEAR(t.sampleHeight({2, 0, 2}), 1.5, 1e-6);

    // A single value that is not a number refuses the whole call, reported by the return value.
    EXPECT_FALSE(t.setHeights(2, {0, 0, std::nanf(""), 0}));
    // The new resolution may differ from the old one while the size stays 4 x 4. The rows now hold
    // 0 at z = 0 and 4 at z = 4, so z = 2 gives 2.
    EXPECT_TRUE(t.setHeights(2, {0, 0, 4, 4}));
    EXPECT_NEAR(t.sampleHeight({0, 0, 2}), 2, 1e-6);

    // A single sample per side leaves no interval to interpolate over, so 2 is the least accepted.
    load({{"resolution", 1}}); // replaces the scene (and t)
    EXPECT_TRUE(logSink->contains("field 'resolution': expected 2 to"));
}

TEST_F(TerrainTest, ItsColliderCarriesTheSameSurfaceForRayCasts) {
    PhysicsModule& physics = PhysicsModule::install(*world);
    Terrain& t = load({{"collider", true}, {"size", {8, 4}}, {"resolution", 3}, {"heights", {0, 1, 2, 2, 3, 4, 4, 5, 6}}}, {10, 5, 20});
    ASSERT_TRUE(t.hasCollider());
    ASSERT_NE(t.object().find<HeightfieldCollider>(), nullptr);
    // These heights lie on one plane, so a surface made of triangles and bilinear sampling agree
    // between samples too. In a twisted cell the two could differ by more than the tolerance.
    for (Vec3 at : {Vec3(14, 0, 22), Vec3(11, 0, 20.5f), Vec3(17.5f, 0, 23.5f)}) {
        RaycastHit hit;
        // The ray starts at y = 50 and reaches down to -50, well past the surface, which lies
        // between 5 and 11.
        ASSERT_TRUE(physics.raycast({at.x, 50, at.z}, {0, -1, 0}, 100, PhysicsModule::kAllLayers, hit)) << at.x << "," << at.z;
        EXPECT_NEAR(hit.point.y, t.sampleHeight(at), 1e-3) << at.x << "," << at.z;
        EXPECT_EQ(hit.object, &t.object());
    }
    // The flag is cleared before the heights are set again; after that update no collider may
    // remain.
    t.collider = false;
    t.setHeights(2, {0, 0, 0, 0});
    EXPECT_FALSE(t.hasCollider());
}

TEST_F(TerrainTest, TheActiveTerrainIsTheLastEnabledOneOfItsWorld) {
    EXPECT_EQ(Terrain::active(*world), nullptr);
    SceneObject& a = world->createObject("A");
    Terrain& ta = a.add<Terrain>();
    SceneObject& b = world->createObject("B");
    Terrain& tb = b.add<Terrain>();
    EXPECT_EQ(Terrain::active(*world), &tb);
    // Switching off the last terrain hands the role back to the earlier one rather than leaving
    // the world without any.
    b.setActive(false);
    EXPECT_EQ(Terrain::active(*world), &ta);
    b.setActive(true);
    EXPECT_EQ(Terrain::active(*world), &tb);
    // Clearing destroys both objects, so the lookup must not return a pointer to either.
    world->clear();
    EXPECT_EQ(Terrain::active(*world), nullptr);
}

} // namespace

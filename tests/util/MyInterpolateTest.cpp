/*
 * Checks the stepping of a value from Start to End, then the switching of a material between fade
 * and opaque. The fixture's world runs a single 0.1 s frame, so repeated Interpolate calls see the
 * same frame time and each plain call moves by (End - Start) / time * 0.1. Most cases run 0 to 10
 * in 2 s, which is 0.5 per call. The caller holds the value and passes it back in; Interpolate
 * reads the frame time from the current world.
 */
#include "util/My.h"

#include "engine/World.h"
#include "engine/render/Material.h"

#include <gtest/gtest.h>

#include <limits>

using engine::Vec2;
using engine::Vec3;
using ironroad::My;

namespace {

// A world whose last frame lasted 0.1 s of game time.
class Interpolation : public ::testing::Test {
protected:
    void SetUp() override {
        world.runFrame(0.1);
        // The expected numbers below all rest on this frame time; a failure here skips the test
        // body.
        ASSERT_FLOAT_EQ(world.time().delta(), 0.1f);
    }
    // Built anew for each test and destroyed after it, so the test without a world finds none.
    engine::World world;
};

TEST_F(Interpolation, MovesAtConstantSpeedAndStaysAtTheEnd) {
    float v = 0;
    for (int i = 1; i <= 20; ++i) {
        v = My::Interpolate(v, 0, 10, 2, false);
        ASSERT_NEAR(v, 0.5f * static_cast<float>(i), 1e-4f) << "call " << i;
    }
    // Exact, unlike the checks in the loop: the last step lands on End itself, and a further call
    // stays there instead of restarting.
    EXPECT_EQ(v, 10.0f);
    EXPECT_EQ(My::Interpolate(v, 0, 10, 2, false), 10.0f);
}

TEST_F(Interpolation, ValueOutsideTheRunRestartsJustPastStart) {
    // The restart puts the value a hundredth of a step past Start, 0.005, and the same call then
    // makes its full step of 0.5, giving 0.505.
    for (float stale : {12.0f, -1.0f}) EXPECT_FLOAT_EQ(My::Interpolate(stale, 0, 10, 2, false), 0.505f) << stale;
    // Downward runs restart on the mirrored tests.
    for (float stale : {-2.0f, 11.0f}) EXPECT_FLOAT_EQ(My::Interpolate(stale, 10, 0, 2, false), 9.495f) << stale;
}

TEST_F(Interpolation, DownwardRunMovesDownAndClampsAtTheEnd) {
    float v = 10;
    v = My::Interpolate(v, 10, 0, 2, false);
    EXPECT_FLOAT_EQ(v, 9.5f);
    // A full step would give -0.3, so the result is held at End.
    EXPECT_EQ(My::Interpolate(0.2f, 10, 0, 2, false), 0.0f);
}

// The factor depends on the progress before the move and is the same at 0.1 and 0.9. At Start it
// is 0.27 rather than 0, since a zero factor would never let the value leave Start: the first move
// is 0.5 * 0.27 = 0.135.
TEST_F(Interpolation, SmoothScalesTheMoveByProgress) {
    struct Case {
        float value, plainMove, smoothFactor;
    };
    // 0 -> 10 in 2 s: the plain move is 0.5 per call.
    for (Case c :
         {Case{0, 0.5f, 0.27f}, Case{1, 0.5f, 0.8f}, Case{2.5f, 0.5f, 2}, Case{5, 0.5f, 2}, Case{7.5f, 0.5f, 2}, Case{9, 0.5f, 0.8f}}) {
        EXPECT_FLOAT_EQ(My::Interpolate(c.value, 0, 10, 2, false) - c.value, c.plainMove) << c.value;
        EXPECT_NEAR(My::Interpolate(c.value, 0, 10, 2, true) - c.value, c.plainMove * c.smoothFactor, 1e-5f) << c.value;
    }
}

TEST_F(Interpolation, PercentGivesProgressBeforeTheMoveAndOneAtTheEnd) {
    // -1 lies outside the range of progress, so a call that fails to write percent is noticed.
    float percent = -1;
    EXPECT_FLOAT_EQ(My::Interpolate(5, 0, 10, 2, percent, false), 5.5f);
    EXPECT_FLOAT_EQ(percent, 0.5f);

    percent = -1;
    EXPECT_EQ(My::Interpolate(10, 0, 10, 2, percent, false), 10.0f);
    EXPECT_EQ(percent, 1.0f);

    percent = -1;
    // Progress before this move was 0.98, but the step reaches End, and that reports 1.
    EXPECT_EQ(My::Interpolate(9.8f, 0, 10, 2, percent, false), 10.0f);
    EXPECT_EQ(percent, 1.0f);

    percent = -1; // restart: progress of the restarted value
    My::Interpolate(12, 0, 10, 2, percent, false);
    // The restarted value 0.005 over a run of 10.
    EXPECT_FLOAT_EQ(percent, 0.0005f);
}

TEST_F(Interpolation, DegenerateRunsGiveDefinedValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float percent = -1;
    // Start == End: unchanged, and the run counts as done, whatever the time.
    for (float timeTo : {2.0f, 0.0f, -1.0f, nan}) {
        percent = -1;
        // The value stays at 3; it is not pulled to the common end point 5.
        EXPECT_EQ(My::Interpolate(3, 5, 5, timeTo, percent, true), 3.0f) << timeTo;
        EXPECT_EQ(percent, 1.0f);
    }
    // No time to move in: at the end at once (a division by zero would give NaN).
    for (float timeTo : {0.0f, nan}) {
        percent = -1;
        EXPECT_EQ(My::Interpolate(2, 0, 10, timeTo, percent, false), 10.0f) << timeTo;
        EXPECT_EQ(percent, 1.0f);
    }
}

TEST_F(Interpolation, NegativeTimeStepsTheValueBackwards) {
    float percent = -1;
    // The step is 10 / -2 * 0.1 = -0.5, while the progress is still measured from Start to End.
    EXPECT_FLOAT_EQ(My::Interpolate(5, 0, 10, -2, percent, false), 4.5f);
    EXPECT_FLOAT_EQ(percent, 0.5f);
    EXPECT_FLOAT_EQ(My::Interpolate(5, 10, 0, -2, false), 5.5f);
    // Past Start it restarts a hundredth of a step behind Start and keeps going back.
    EXPECT_FLOAT_EQ(My::Interpolate(-1, 0, 10, -2, false), -0.505f);
}

TEST_F(Interpolation, VectorsAndRotationsStepEachComponent) {
    // Each component has its own run: x rises, y falls, and z, whose Start equals its End, stays
    // put.
    const Vec3 v3 = My::Interpolate(Vec3(0, 10, 4), Vec3(0, 10, 4), Vec3(10, 0, 4), 2, false);
    EXPECT_FLOAT_EQ(v3.x, 0.5f);
    EXPECT_FLOAT_EQ(v3.y, 9.5f);
    EXPECT_FLOAT_EQ(v3.z, 4.0f);

    // Only x lies outside its run and restarts; y takes its normal step of 2 / 2 * 0.1.
    const Vec2 v2 = My::Interpolate(Vec2(12, 1), Vec2(0, 0), Vec2(10, 2), 2, false);
    EXPECT_FLOAT_EQ(v2.x, 0.505f); // restarted
    EXPECT_FLOAT_EQ(v2.y, 1.1f);

    // glm::quat(w, x, y, z); stepped x, y, z, w and not normalised again.
    const engine::Quat q = My::Interpolate(engine::Quat(1, 0, 0, 0), engine::Quat(1, 0, 0, 0), engine::Quat(0, 1, 0, 0), 2, false);
    EXPECT_FLOAT_EQ(q.x, 0.05f);
    EXPECT_FLOAT_EQ(q.y, 0.0f);
    EXPECT_FLOAT_EQ(q.z, 0.0f);
    EXPECT_FLOAT_EQ(q.w, 0.95f);
}

TEST(InterpolationWithoutAWorld, NothingMoves) {
    // A world left alive by another test would supply a frame time and move the value.
    ASSERT_EQ(engine::World::currentOrNull(), nullptr);
    EXPECT_EQ(My::Interpolate(2, 0, 10, 2, false), 2.0f);
}

// --- materials ---------------------------------------------------------------------------------

TEST(MaterialModes, FadeThenOpaqueLeavesAnOpaqueMaterialOnTheShadersQueue) {
    engine::Material m;
    My::ToFadeMode(m);
    EXPECT_EQ(m.getTag("RenderType"), "Transparent");
    EXPECT_EQ(m.getInt("_SrcBlend"), 5);
    EXPECT_EQ(m.getInt("_DstBlend"), 10);
    EXPECT_EQ(m.getInt("_ZWrite"), 0);
    EXPECT_FALSE(m.isKeywordEnabled("_ALPHATEST_ON"));
    EXPECT_TRUE(m.isKeywordEnabled("_ALPHABLEND_ON"));
    EXPECT_FALSE(m.isKeywordEnabled("_ALPHAPREMULTIPLY_ON"));
    EXPECT_EQ(m.renderQueue(), engine::Material::kTransparentQueue);
    EXPECT_TRUE(m.blends());
    EXPECT_FALSE(m.zWrite());

    // Fade mode left this keyword off, so it is turned on here to show that opaque mode really
    // clears it.
    m.enableKeyword("_ALPHAPREMULTIPLY_ON");
    My::ToOpaqueMode(m);
    EXPECT_EQ(m.getTag("RenderType"), "");
    EXPECT_EQ(m.getInt("_SrcBlend"), 1);
    EXPECT_EQ(m.getInt("_DstBlend"), 0);
    EXPECT_EQ(m.getInt("_ZWrite"), 1);
    EXPECT_FALSE(m.isKeywordEnabled("_ALPHATEST_ON"));
    EXPECT_FALSE(m.isKeywordEnabled("_ALPHABLEND_ON"));
    EXPECT_FALSE(m.isKeywordEnabled("_ALPHAPREMULTIPLY_ON"));
    // -1 means the material sets no queue of its own, so renderQueue below falls back to the
    // shader's.
    EXPECT_EQ(m.renderQueueSetting(), -1);
    EXPECT_EQ(m.renderQueue(), engine::Material::kOpaqueQueue);
    EXPECT_FALSE(m.blends());
    EXPECT_TRUE(m.zWrite());
}

} // namespace

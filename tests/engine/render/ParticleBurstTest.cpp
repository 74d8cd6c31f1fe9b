// Particle bursts: what Play() throws out, how particles move and die, and the pool.

#include "engine/EngineTypes.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/render/ParticleBurst.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

class ParticleBurstTest : public ::testing::Test {
protected:
    // A variation takes away up to that fraction: speeds run from 5 to 10 and lives from 0.5 to 1
    // second. The tests below change single fields before calling Play.
    void SetUp() override {
        registerEngineTypes();
        world = std::make_unique<World>();
        SceneObject& o = world->createObject("Muzzle");
        o.transform().setPosition({1, 2, 3});
        burst = &o.add<ParticleBurst>();
        burst->count = 200;
        burst->speed = 10;
        burst->speedVariation = 0.5f;
        burst->spread = 30;
        burst->lifetime = 1;
        burst->lifetimeVariation = 0.5f;
    }
    std::unique_ptr<World> world;
    ParticleBurst* burst = nullptr;
};

TEST_F(ParticleBurstTest, PlayThrowsCountParticlesInsideTheConeAtTheirSpeeds) {
    burst->Play();
    ASSERT_EQ(burst->aliveCount(), 200);
    // The spread is measured from the forward axis to the cone's edge. A smaller angle has a
    // larger cosine, so inside means at least cos 30, about 0.866.
    const float cosSpread = std::cos(glm::radians(30.0f));
    for (int i = 0; i < burst->aliveCount(); ++i) {
        const auto& p = burst->particles()[static_cast<std::size_t>(i)];
        EXPECT_EQ(p.position, (Vec3{1, 2, 3}));
        float speed = glm::length(p.velocity);
        EXPECT_GE(speed, 5 - 1e-4f);
        EXPECT_LE(speed, 10 + 1e-4f);
        EXPECT_GE(glm::dot(p.velocity / speed, kForward), cosSpread - 1e-4f);
        EXPECT_GE(p.life, 0.5f - 1e-4f);
        EXPECT_LE(p.life, 1 + 1e-4f);
    }
}

TEST_F(ParticleBurstTest, PlayAgainStartsFromTheStartAndStopClears) {
    burst->Play();
    // After 0.1 seconds none has died, as the shortest life is 0.5, so a Play that added to the
    // pool would show 400.
    burst->simulate(0.1f);
    burst->Play();
    EXPECT_EQ(burst->aliveCount(), 200) << "a second play replaces the first";
    for (int i = 0; i < burst->aliveCount(); ++i) EXPECT_EQ(burst->particles()[static_cast<std::size_t>(i)].age, 0);
    burst->Stop();
    EXPECT_FALSE(burst->isPlaying());
}

TEST_F(ParticleBurstTest, ParticlesFallByGravityAndDieAtTheEndOfTheirLife) {
    // With no starting speed gravity is the only motion: 10 times 0.5 seconds gives -5. The
    // position is only checked for falling, since its exact value depends on how the step is
    // integrated.
    burst->speed = 0;
    burst->gravity = 10;
    burst->lifetimeVariation = 0;
    burst->Play();
    burst->simulate(0.5f);
    const auto& p = burst->particles()[0];
    EXPECT_NEAR(p.velocity.y, -5, 1e-4f);
    EXPECT_LT(p.position.y, 2);
    EXPECT_EQ(burst->aliveCount(), 200);
    // 0.5 and 0.6 add up to 1.1, past the life of 1 that all share without variation. The
    // reference p is not read after this.
    burst->simulate(0.6f);
    EXPECT_EQ(burst->aliveCount(), 0);
}

TEST_F(ParticleBurstTest, SizeAndColourGoFromStartToEndOverALife) {
    burst->lifetimeVariation = 0;
    burst->size = 1;
    burst->endSize = 0;
    burst->color = {1, 0, 0, 1};
    burst->endColor = {0, 0, 1, 0};
    burst->Play();
    // A quarter of the life is gone, so values falling from 1 to 0 stand at 0.75 and the rising
    // blue at 0.25.
    burst->simulate(0.25f);
    const auto& p = burst->particles()[0];
    EXPECT_NEAR(burst->sizeOf(p), 0.75f, 1e-4f);
    Color c = burst->colorOf(p);
    EXPECT_NEAR(c.r, 0.75f, 1e-4f);
    EXPECT_NEAR(c.b, 0.25f, 1e-4f);
    EXPECT_NEAR(c.a, 0.75f, 1e-4f);
}

TEST_F(ParticleBurstTest, TheFrameStepAdvancesInGameTimeAndEffectsLeaveTheSharedRandomAlone) {
    // A copy of the generator's state. Had Play or the frames drawn from the shared one, the next
    // numbers compared at the end would differ.
    Random before = sharedRandom();
    burst->lifetimeVariation = 0;
    burst->Play();
    world->runFrame(0.25);
    world->runFrame(0.25);
    EXPECT_NEAR(burst->particles()[0].age, 0.5f, 1e-4f);
    EXPECT_EQ(before.next(), sharedRandom().next());
}

TEST_F(ParticleBurstTest, AnOutOfRangeCountIsClamped) {
    burst->count = ParticleBurst::kMaxCount + 10;
    burst->Play();
    EXPECT_EQ(burst->aliveCount(), ParticleBurst::kMaxCount);
    // A negative count gives an empty burst, and this Play also clears the full pool left by the
    // one before.
    burst->count = -3;
    burst->Play();
    EXPECT_EQ(burst->aliveCount(), 0);
}

} // namespace

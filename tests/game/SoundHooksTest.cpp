// Where the game plays its sounds, through the real systems of the small game scene: a shot
// rattles, a wreck booms once however often the wreck is hit, the result plays its stinger, an
// undodged attack drops into slow motion and ends in the crash, and a dodge whooshes.

#include "GameFixture.h"

#include "engine/anim/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "game/combat/FlippingOverCarSystem.h"
#include "game/combat/HealthEmpity.h"
#include "game/combat/UvorotAttackEnemySystem.h"
#include "game/level/ComtrollerAmmoSystem.h"
#include "game/level/UIResultSystem.h"

#include <algorithm>
#include <string>

namespace ironroad::testing {
namespace {

using Vantrel::Bootstrap;
using Vantrel::EGamestate;

class SoundHooks : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        audio = &world().addModule(std::make_unique<engine::Audio>(world(), engine::AudioConfig{}));
    }
    static engine::Sound sound(const std::string& name) {
        engine::Sound s;
        s.path = name;
        s.clip = std::make_shared<engine::AudioClip>(name, std::vector<float>(100, 0.1f), 22050);
        return s;
    }
    /// Starts the fight and names a sound on every hook.
    void fight() {
        startFight();
        system<ComtrollerAmmoSystem>().soundFire = sound("fire");
        system<UvorotAttackEnemySystem>().soundSlowMotion = sound("slow");
        system<UvorotAttackEnemySystem>().soundDodge = sound("whoosh");
        system<UIResultSystem>().soundVictory = sound("victory");
        system<UIResultSystem>().soundLoss = sound("loss");
        system<FlippingOverCarSystem>().soundCrash = sound("crash");
        enemy().find<HealthEmpity>()->soundWrecked = sound("wreck");
    }
    engine::SceneObject& enemy() { return *game().Enemys.front()->EnemyObject; }
    long played(const std::string& name) const {
        return std::count_if(audio->record().begin(), audio->record().end(),
                             [&](const engine::Audio::Played& p) { return p.name() == name; });
    }
    void hit(engine::SceneObject& target) {
        engine::SceneObject& bullet = projectile(true, target.transform().position());
        target.find<HealthEmpity>()->BulletChange(target.transform(), bullet.transform());
    }

    engine::Audio* audio = nullptr;
};

TEST_F(SoundHooks, EveryShotRattlesOnce) {
    fight();
    input().pointerDown(270, 300);
    step(19); // shots on the press frame, then every ninth frame
    EXPECT_EQ(played("fire"), 3);
    input().pointerUp();
    step(30);
    EXPECT_EQ(played("fire"), 3);
}

TEST_F(SoundHooks, AFingerHeldThroughTheVictoryStopsFiringWithTheFight) {
    fight();
    input().pointerDown(270, 300);
    step(10); // shots on frames 0 and 9
    ASSERT_EQ(played("fire"), 2);
    engine::SceneObject& target = enemy();
    for (int i = 0; i < 10; ++i) hit(target);
    ASSERT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Finish);
    step(60); // still held
    EXPECT_EQ(played("fire"), 2);
    EXPECT_EQ(world().findObjectWithTag("Player")->find<engine::Animator>()->getInteger("animType"), 0);
}

TEST_F(SoundHooks, AWreckBoomsOnceAndTheVictoryStingerFollows) {
    fight();
    step();
    engine::SceneObject& target = enemy();
    for (int i = 0; i < 9; ++i) hit(target);
    EXPECT_EQ(played("wreck"), 0);
    hit(target);
    ASSERT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Finish);
    hit(target); // a wreck hit again does not blow up again
    hit(target);
    EXPECT_EQ(played("wreck"), 1);
    EXPECT_EQ(played("victory"), 1);
    EXPECT_EQ(played("loss") + played("crash"), 0);
}

TEST_F(SoundHooks, AnUndodgedAttackSlowsThenEndsInTheLossStingerAndTheCrash) {
    fight();
    system<UvorotAttackEnemySystem>().ChangeTriggerCar(enemy());
    EXPECT_EQ(played("slow"), 1);
    step(120);
    ASSERT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Finish);
    EXPECT_EQ(played("loss"), 1);
    EXPECT_EQ(played("crash"), 1);
    EXPECT_EQ(played("whoosh") + played("victory") + played("wreck"), 0);
    // The stinger and the crash come in the frame the result shows.
    const auto& r = audio->record();
    const auto at = [&](const std::string& name) {
        return std::find_if(r.begin(), r.end(), [&](const engine::Audio::Played& p) { return p.name() == name; })->frame;
    };
    EXPECT_EQ(at("loss"), at("crash"));
    EXPECT_GT(at("loss"), at("slow"));
}

TEST_F(SoundHooks, ADodgeWhooshes) {
    fight();
    input().pointerDown(270, 700);
    step();
    system<UvorotAttackEnemySystem>().ChangeTriggerCar(enemy());
    step();
    EXPECT_EQ(played("slow"), 1);
    EXPECT_EQ(played("whoosh"), 1);
    step(100);
    EXPECT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Game);
    EXPECT_EQ(played("loss"), 0);
}

} // namespace
} // namespace ironroad::testing

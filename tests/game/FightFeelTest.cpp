// What the fight tells the player around the rules: the status line, the one-time hints, the
// wreck count on the result screen, the health bar's sliver, the hit flash and the wreck's
// burst, flash and shake, through the real systems of a small game scene.

#include "GameFixture.h"

#include "engine/SettingsStore.h"
#include "engine/camera/CameraNoise.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleBurst.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/combat/AttackEnemySystem.h"
#include "game/combat/HealthEmpity.h"
#include "game/combat/UvorotAttackEnemySystem.h"
#include "game/combat/WreckFeedback.h"
#include "game/level/CameraControllsSystem.h"
#include "game/level/CharacterSpawnSystem.h"
#include "game/level/FightHudSystem.h"
#include "game/level/FinishjUI.h"
#include "game/level/GameUI.h"
#include "game/level/LevelSpawnSystem.h"

namespace ironroad::testing {
namespace {

using Vantrel::Bootstrap;
using Vantrel::EGamestate;

using FightFeel = GameFixture;

// Looks the enemy up afresh on every call, because wrecked enemies leave the list and the rest
// move up. Index 0 is therefore the main enemy only while it lives; after that it is whichever
// enemy follows.
engine::SceneObject& enemyAt(FightFeel& f, std::size_t i) { return *f.game().Enemys.at(i)->EnemyObject; }

// Skips aiming, flight and collision: a projectile is made right at the enemy and both transforms
// go straight to its health component. The damage, and a win if this was the last enemy, takes
// effect inside the call, so loops of hits need no step between them.
void hit(FightFeel& f, engine::SceneObject& enemy) {
    engine::SceneObject& bullet = f.projectile(true, enemy.transform().position());
    enemy.find<HealthEmpity>()->BulletChange(enemy.transform(), bullet.transform());
}

// Both lookups search the current scene on each call. A restart reloads the scene, so a reference
// kept from before it must not be used afterwards.
GameUI& ui(FightFeel& f) { return *f.world().findFirst<GameUI>(); }
FinishjUI& result(FightFeel& f) { return *f.world().findFirst<FinishjUI>(); }

// Returns the last enemy in the list, which is the new one only if the spawner accepted the call.
// Callers after the first enemy must let more than a second pass beforehand; 60 frames of 0.02 s
// make 1.2 s.
engine::SceneObject& littleEnemy(FightFeel& f) {
    engine::SceneObject& point = f.world().createObject("Point");
    f.system<CharacterSpawnSystem>().SpawnEnemy(false, &point);
    return *f.game().Enemys.back()->EnemyObject;
}

TEST_F(FightFeel, TheStatusLineShowsTheLevelAndTheEnemiesLeft) {
    // The saved level index counts from zero, so a stored 2 is shown as level 3.
    world().settings().set("saveKey", R"({"Level":2})");
    startFight();
    step();
    EXPECT_EQ(ui(*this).statusText->text, "Level 3 \u00b7 1 left");
    step(60); // the spawner refuses a second enemy for a second
    engine::SceneObject& little = littleEnemy(*this);
    step();
    EXPECT_EQ(ui(*this).statusText->text, "Level 3 \u00b7 2 left");
    // Ten hits of 10 points each are enough to wreck the main enemy at the health this fight gives
    // it.
    for (int i = 0; i < 10; ++i) hit(*this, enemyAt(*this, 0));
    step();
    EXPECT_EQ(ui(*this).statusText->text, "Level 3 \u00b7 1 left");
    (void)little;
    EXPECT_EQ(FightHudSystem::statusLine(0, 0, true), "Level 1 \u00b7 0 left");
    // Adding one to this index overflows a 32-bit int, so the displayed number has to be computed
    // in a wider type.
    EXPECT_EQ(FightHudSystem::statusLine(2147483647, 1, true), "Level 2147483648 \u00b7 1 left"); // the largest stored index
}

TEST_F(FightFeel, WhileTheMainEnemyMayStillLobShellsTheLineCountsChasersNotWhatIsLeft) {
    startFight({{"isSpawnLittleEnemy", true}});
    step();
    EXPECT_EQ(ui(*this).statusText->text, "Level 1 \u00b7 1 chaser") << "more may hatch: no promise of '1 left'";
    step(60);
    littleEnemy(*this);
    step();
    EXPECT_EQ(ui(*this).statusText->text, "Level 1 \u00b7 2 chasers");
    for (int i = 0; i < 10; ++i) hit(*this, enemyAt(*this, 0)); // the main enemy: no more shells
    step();
    // The main enemy is gone and a hatched one remains. The count is now final, so the wording
    // changes from chasers to what is left.
    ASSERT_EQ(game().Enemys.size(), 1u);
    EXPECT_EQ(ui(*this).statusText->text, "Level 1 \u00b7 1 left");
}

TEST_F(FightFeel, TheResultSaysRetryOrContinueWithTheFightsFiguresAndTheLayoutsBestTime) {
    // Plays one whole fight and returns the result screen of the scene it ran in. Each call
    // reloads the scene, so a returned reference is good only until the next call.
    auto play = [&](bool win, int fightFrames) -> FinishjUI& {
        startFight();
        step(fightFrames);
        if (win) {
            while (!game().Enemys.empty()) hit(*this, enemyAt(*this, 0));
        } else {
            // Unlike the killing shot, the attack needs time to end the fight, hence the frames
            // after it.
            system<AttackEnemySystem>().Attack(enemyAt(*this, 0));
            step(30);
        }
        // EXPECT rather than ASSERT, since a fatal gtest assertion returns without a value and
        // will not compile in a lambda that returns one.
        EXPECT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Finish);
        return result(*this);
    };
    FinishjUI& lost = play(false, 50);
    EXPECT_EQ(lost.restartLabel->text, "RETRY");
    EXPECT_EQ(lost.figuresLine->text.find("best"), std::string::npos) << "no winning time yet";
    // The best time is kept per layout, with the layout index appended to the key. A lost fight
    // must not write one.
    EXPECT_FALSE(world().settings().has(std::string(LevelSpawnSystem::kBestTimeKey) + "0"));

    FinishjUI& won = play(true, 100);
    EXPECT_EQ(won.restartLabel->text, "CONTINUE");
    EXPECT_NE(won.figuresLine->text.find("new best!"), std::string::npos) << won.figuresLine->text;
    const auto stored = world().settings().get(std::string(LevelSpawnSystem::kBestTimeKey) + "0");
    ASSERT_TRUE(stored);
    // 100 frames of 0.02 s are 2.0 s; the tolerance leaves room for five frames around the start
    // and end.
    EXPECT_NEAR(std::stod(*stored), 2.0, 0.1);
    // The best time has its own key and must stay out of the saved progress record.
    EXPECT_EQ(world().settings().get("saveKey").value_or("").find("best"), std::string::npos);

    FinishjUI& slower = play(true, 200); // same layout again: the fixture has one
    // This win takes about 4 s, so the earlier 2 s stays the best and is shown without the
    // new-best wording.
    EXPECT_NE(slower.figuresLine->text.find("best 2."), std::string::npos) << slower.figuresLine->text;

    struct Case {
        FinishjUI::Figures figures;
        const char* text;
    };
    // The figures are seconds, shots, hits, dodges, best time and whether it is new. In the first
    // case 29 of 61 is 47.5 %, rounded to 48. With no shots the percentage is left out, as there
    // is nothing to divide by, and a negative best time means none is stored, which drops the last
    // line.
    const Case cases[] = {
        {{24.31, 61, 29, 2, 21.04, false}, "fight 24.3 s \u00b7 2 dodges\n61 shots \u00b7 48% hit\nbest 21.0 s"},
        {{3, 0, 0, 1, -1, false}, "fight 3.0 s \u00b7 1 dodge\nno shots"},
        {{9.5, 1, 1, 0, 9.5, true}, "fight 9.5 s \u00b7 0 dodges\n1 shot \u00b7 100% hit\nnew best!"},
    };
    for (const Case& c : cases) EXPECT_EQ(FinishjUI::figuresText(c.figures), c.text);
}

TEST_F(FightFeel, TheVictoryLineCountsTheWrecks) {
    struct Case {
        int littleOnes;
        const char* line;
    };
    for (const Case& c : {Case{0, "1 chaser scrapped"}, Case{2, "3 chasers scrapped"}}) {
        SCOPED_TRACE(c.line);
        // gtest runs these once per test, so the loop calls them by hand to give each case a fresh
        // game. The framework's own final TearDown closes the last one.
        TearDown();
        SetUp();
        startFight();
        step();
        for (int i = 0; i < c.littleOnes; ++i) {
            step(60);
            littleEnemy(*this);
        }
        step();
        while (!game().Enemys.empty()) hit(*this, enemyAt(*this, 0));
        ASSERT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Finish);
        EXPECT_EQ(result(*this).victoryLine->text, c.line);
    }
    EXPECT_EQ(FinishjUI::wreckedLine(1), "1 chaser scrapped");
    EXPECT_EQ(FinishjUI::wreckedLine(2), "2 chasers scrapped");
}

TEST_F(FightFeel, TheResultPanelFadesInOverASecondAfterTheStateChange) {
    startFight();
    step();
    for (int i = 0; i < 10; ++i) hit(*this, enemyAt(*this, 0));
    ASSERT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Finish);
    engine::Text& line = *result(*this).victoryLine;
    // No frame has run since the winning hit, so the fade is still at its start.
    EXPECT_LT(line.color.a, 0.05f);
    // Half a second into the fade; the wide bounds check that it is under way without fixing its
    // curve.
    step(25);
    EXPECT_GT(line.color.a, 0.2f);
    EXPECT_LT(line.color.a, 0.8f);
    step(30);
    EXPECT_FLOAT_EQ(line.color.a, 1);
    // The restart works from the first frame on: the fade only changes colours.
    EXPECT_TRUE(result(*this).Panel()->activeInHierarchy());
}

TEST_F(FightFeel, HoldToFireGoesAtTheFirstShotAndStaysGoneAfterARestart) {
    startFight();
    step();
    engine::SceneObject& hint = *ui(*this).fireHint;
    EXPECT_TRUE(hint.activeSelf());
    step(5);
    EXPECT_TRUE(hint.activeSelf()); // the tap that started the fight is not a shot
    input().pointerDown(270, 300);
    step();
    EXPECT_FALSE(hint.activeSelf());
    EXPECT_EQ(world().settings().get(FightHudSystem::kFireHintKey).value_or(""), "1");
    EXPECT_EQ(world().settings().get("saveKey").value_or("").find("hint"), std::string::npos);
    input().pointerUp();
    step();

    // Stored on disk under its own key, and a reloaded scene starts without the hint.
    engine::SettingsStore file;
    // A second store opened on the same file proves the value reached the disk and not just the
    // running world's memory.
    file.open(harness().dataDir() / "settings.sqlite3");
    EXPECT_EQ(file.get(FightHudSystem::kFireHintKey).value_or(""), "1");
    startFight();
    step();
    // Makes sure the fight is really running, so that a hidden hint cannot be put down to another
    // game state.
    ASSERT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Game);
    EXPECT_FALSE(ui(*this).fireHint->activeSelf());
}

TEST_F(FightFeel, TheTapHintShowsAtTheFirstDodgePromptOfTheFirstLevelOnlyOnce) {
    startFight();
    step();
    auto& dodge = system<UvorotAttackEnemySystem>();
    engine::SceneObject& tapHint = *ui(*this).dodgeHint;
    EXPECT_FALSE(tapHint.activeSelf());
    dodge.ChangeTriggerCar(enemyAt(*this, 0));
    step();
    EXPECT_TRUE(tapHint.activeSelf());
    // The key is written when the hint is shown, before the player has dodged.
    EXPECT_EQ(world().settings().get(FightHudSystem::kDodgeHintKey).value_or(""), "1");
    tap(); // the dodge hides the prompt, and the hint with it
    EXPECT_FALSE(ui(*this).buttonUvorotAttack->object().activeSelf());
    EXPECT_FALSE(tapHint.activeSelf());
    step(80);
    dodge.ChangeTriggerCar(enemyAt(*this, 0));
    step();
    // Without this check the missing hint below could simply mean that no prompt came up.
    ASSERT_TRUE(ui(*this).buttonUvorotAttack->object().activeSelf());
    EXPECT_FALSE(tapHint.activeSelf()); // the second prompt comes without it
}

TEST_F(FightFeel, TheTapHintIsNotShownPastTheFirstLevel) {
    world().settings().set("saveKey", R"({"Level":1})");
    startFight();
    step();
    system<UvorotAttackEnemySystem>().ChangeTriggerCar(enemyAt(*this, 0));
    step();
    EXPECT_TRUE(ui(*this).buttonUvorotAttack->object().activeSelf());
    EXPECT_FALSE(ui(*this).dodgeHint->activeSelf());
    // A hint that was not shown must not be marked as seen.
    EXPECT_FALSE(world().settings().has(FightHudSystem::kDodgeHintKey));
}

TEST_F(FightFeel, ABarKeepsASliverWhileTheEnemyLivesAndEmptiesAtDeath) {
    // The large health is needed to get under the smallest drawn fill: 99 hits of 10 leave 10 of
    // 1000, a share of 0.01, which is drawn as 0.05.
    startFight({{"healthMainEnemy", 1000}});
    step();
    engine::SceneObject& enemy = enemyAt(*this, 0);
    engine::Slider& bar = *enemy.find<HealthEmpity>()->slider;
    for (int i = 0; i < 99; ++i) hit(*this, enemy);
    ASSERT_FLOAT_EQ(bar.value(), 10); // the value stays exact: 10 of 1000 left
    EXPECT_FLOAT_EQ(bar.normalizedValue(), 0.01f);
    EXPECT_FLOAT_EQ(bar.shownFill(), 0.05f);
    hit(*this, enemy);
    // The minimum fill applies only above zero, so a dead enemy's bar is drawn empty.
    EXPECT_FLOAT_EQ(bar.shownFill(), 0);
    EXPECT_FALSE(bar.object().activeSelf());
}

TEST_F(FightFeel, AHitFlashesTheEnemyAndTheTintComesBack) {
    startFight();
    step();
    engine::SceneObject& enemy = enemyAt(*this, 0);
    auto& body = enemy.add<engine::MeshRenderer>();
    body.color = {0.2f, 0.1f, 0.1f, 1};
    hit(*this, enemy);
    EXPECT_GT(body.color.r, 0.6f);
    EXPECT_TRUE(enemy.find<HealthEmpity>()->flashing());
    hit(*this, enemy); // a second hit during the flash does not take the flashed tint as its own
    // 0.2 s, longer than the flash lasts.
    step(10);
    EXPECT_FALSE(enemy.find<HealthEmpity>()->flashing());
    EXPECT_EQ(body.color, (engine::Color{0.2f, 0.1f, 0.1f, 1}));
}

TEST_F(FightFeel, AWreckBurstsAndShakesTheFightingCameraBrieflyAndTheWinningOneFlashes) {
    // The template must exist before it is loaded below, and its name is what the burst count
    // looks for among the scene's roots.
    t_->writeJson("templates/wreck.json", {{"name", "Wreck"}, {"components", {{{"class", "ParticleBurst"}, {"playOnCreate", true}}}}});
    startFight();
    step();
    engine::SceneObject& holder = world().createObject("Flash");
    auto& flash = holder.add<engine::Image>();
    flash.color = {1, 1, 1, 0};
    auto& feedback = holder.add<WreckFeedback>();
    feedback.effectWreck = world().assets().loadTemplate("templates/wreck.json");
    feedback.flash = engine::Ref<engine::Image>(&flash);
    step();

    engine::CameraNoise& noise = *system<CameraControllsSystem>().virtualCameras[1]->noise();
    // The camera's own noise level before any wreck; each shake adds to it and must return to
    // exactly this value.
    const float rest = noise.amplitudeGain;
    // A little enemy's wreck bursts and shakes but does not flash; the winning one flashes too.
    step(60);
    engine::SceneObject& little = littleEnemy(*this);
    step();
    for (int i = 0; i < 3; ++i) hit(*this, little);
    step();
    EXPECT_FLOAT_EQ(flash.color.a, 0);
    EXPECT_GT(noise.amplitudeGain, rest + 1);
    step(40);
    EXPECT_FLOAT_EQ(noise.amplitudeGain, rest);
    // Only the main enemy is left, so its wreck wins the fight and sets off the flash as well.
    for (int i = 0; i < 10; ++i) hit(*this, enemyAt(*this, 0));
    ASSERT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Finish);
    int bursts = 0;
    for (engine::SceneObject* root : world().roots()) bursts += root->name() == "Wreck";
    // One burst for each of the two wrecks, counted before another frame runs.
    EXPECT_EQ(bursts, 2);
    step();
    EXPECT_GT(flash.color.a, 0.5f);
    EXPECT_GT(noise.amplitudeGain, rest + 1);
    step(40);
    EXPECT_FLOAT_EQ(flash.color.a, 0);
    EXPECT_FLOAT_EQ(noise.amplitudeGain, rest);
}

} // namespace
} // namespace ironroad::testing

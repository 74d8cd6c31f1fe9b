// Hits, armour, deaths and victory, shells, enemy shooting, the attack, the dodge and the flip,
// through the real systems of a small game scene.

#include "GameFixture.h"

#include "analytics/GAComponent.h"
#include "analytics/IProgressionAnalytics.h"

#include "engine/anim/Animator.h"
#include "engine/camera/CameraNoise.h"
#include "engine/SettingsStore.h"
#include "engine/physics/RigidBody.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/combat/AttackEnemySystem.h"
#include "game/combat/HealthCharacterSystem.h"
#include "game/combat/HealthEmpity.h"
#include "game/combat/ShootEmpitySystem.h"
#include "game/combat/UvorotAttackEnemySystem.h"
#include "game/level/CameraControllsSystem.h"
#include "game/level/CharacterSpawnSystem.h"
#include "game/level/FinishjUI.h"
#include "game/level/GameUI.h"
#include "game/level/MenuUI.h"
#include "game/level/MovementEmpitySystem.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ironroad::testing {
namespace {

using Vantrel::Bootstrap;
using Vantrel::EGamestate;

using Combat = GameFixture;

// Needs a non-empty list, and gives the main enemy only while it lives: dead enemies leave the
// list, and the front is then the next one still alive.
engine::SceneObject& mainEnemy(Combat& f) { return *f.game().Enemys.front()->EnemyObject; }

/// One truck-bullet hit on the enemy's root collider.
void hit(Combat& f, engine::SceneObject& enemy) {
    // The hit is delivered by calling BulletChange directly, so it does not depend on a physics
    // contact. The bullet is placed at the enemy's position, and the root transform stands for the
    // part that was struck.
    engine::SceneObject& bullet = f.projectile(true, enemy.transform().position());
    enemy.find<HealthEmpity>()->BulletChange(enemy.transform(), bullet.transform());
}

TEST_F(Combat, ArmourPiecesTakeTheHitsInOrderThenHealthUntilDeath) {
    startFight();
    // Replace the main enemy's template by the armoured one: 3 + 2 fragments, health 20.
    system<CharacterSpawnSystem>().PrefabEnemy = world().assets().loadTemplate("templates/armoured.json");
    step(50);
    auto& spawner = system<CharacterSpawnSystem>();
    // The list and the dictionary both record the enemies, so both are emptied before the armoured
    // one is spawned; it then sits at the front as the sole entry.
    game().Enemys.clear();
    game().enemysDictionary.clear();
    spawner.SpawnEnemy(true, nullptr);
    engine::SceneObject& enemy = *game().Enemys.front()->EnemyObject;
    auto& health = *enemy.find<HealthEmpity>();
    // Must be set before the next step, since the bar takes its size at the first run: 20 health +
    // 3 + 2 fragments = 25.
    health.healthEnemy = 20;
    step(); // first run: the bar is sized
    engine::Slider& bar = *health.slider;
    EXPECT_FLOAT_EQ(bar.maxValue(), 25);

    engine::SceneObject& piece1 = *enemy.transform().find("Armour1")->object().ref();
    engine::Transform& bone1 = *enemy.transform().find("Armour1/Bone");
    // Five hits cost one fragment each, 25 down to 20; the last two reach the health and cost 10
    // each.
    const std::vector<float> barAfter{24, 23, 22, 21, 20, 10, 0};
    for (int i = 0; i < 7; ++i) {
        hit(*this, enemy);
        EXPECT_FLOAT_EQ(bar.value(), barAfter[static_cast<std::size_t>(i)]) << "after hit " << i + 1;
        if (i < 2) {
            // The first piece starts with three fragments under its bone, so two remain after the
            // first hit and one after the second.
            EXPECT_EQ(bone1.childCount(), static_cast<std::size_t>(2 - i)); // a fragment flew off
        }
        // The third hit takes the last fragment of the first piece. That hides the piece, switches
        // the animation and stops the enemy from moving.
        if (i == 2) {
            EXPECT_FALSE(piece1.activeSelf()); // broken
            EXPECT_EQ(health.animator->getInteger("animType"), 3);
            EXPECT_FALSE(game().Enemys.front()->isMove);
        }
        step();
    }
    EXPECT_FLOAT_EQ(health.healthEnemy, 0);
    EXPECT_FALSE(bar.object().activeSelf());
    // The dead enemy was the sole entry, so its removal empties the list and brings the victory.
    EXPECT_TRUE(game().Enemys.empty());
    EXPECT_TRUE(game().isVictory);
    EXPECT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Finish);
}

TEST_F(Combat, AFreedFragmentIsShovedSidewaysByTheContinuousForce) {
    startFight();
    system<CharacterSpawnSystem>().PrefabEnemy = world().assets().loadTemplate("templates/armoured.json");
    step(50);
    game().Enemys.clear();
    game().enemysDictionary.clear();
    system<CharacterSpawnSystem>().SpawnEnemy(true, nullptr);
    engine::SceneObject& enemy = *game().Enemys.front()->EnemyObject;
    step();
    hit(*this, enemy);
    engine::RigidBody* freed = nullptr;
    // A freed fragment leaves the enemy's hierarchy and becomes a root object, so it is looked up
    // there by name.
    for (engine::SceneObject* r : world().roots())
        if (r->name() == "F0" || r->name() == "F1" || r->name() == "F2") freed = r->find<engine::RigidBody>();
    ASSERT_NE(freed, nullptr);
    EXPECT_FALSE(freed->kinematic());
    step();
    // 3500 / 1 x 0.02 = 70 units per second after one step. The push may go to either side, hence
    // the absolute value.
    EXPECT_NEAR(std::abs(freed->velocity().x), 3500.0f / 1.0f * 0.02f, 1.0f); // dv = F/m x step
}

TEST_F(Combat, VictoryNeedsEveryListedEnemyDead) {
    startFight();
    step(50);
    engine::SceneObject& point = world().createObject("Point");
    // False with a spawn point makes a little enemy; true with null, used elsewhere, makes the
    // main one.
    system<CharacterSpawnSystem>().SpawnEnemy(false, &point);
    ASSERT_EQ(game().Enemys.size(), 2u);
    engine::SceneObject& main = mainEnemy(*this);
    engine::SceneObject& little = *game().Enemys[1]->EnemyObject;
    step();
    // The main enemy has 100 health and loses 10 a hit, so the tenth one kills it.
    for (int i = 0; i < 10; ++i) hit(*this, main);
    EXPECT_EQ(main.find<engine::Animator>()->getInteger("animType"), 2);
    // The little enemy is still listed, so the death of the main one does not end the level.
    EXPECT_FALSE(game().isVictory);
    EXPECT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Game);
    for (int i = 0; i < 3; ++i) hit(*this, little);
    EXPECT_TRUE(game().isVictory);
    EXPECT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Finish);
}

TEST_F(Combat, ProjectilesOnlyHurtWhenATruckBulletTouchesAnEnemy) {
    startFight();
    step();
    engine::SceneObject& enemy = mainEnemy(*this);
    auto& health = *enemy.find<HealthEmpity>();
    engine::SceneObject& shell = projectile(false);
    health.BulletChange(enemy.transform(), shell.transform()); // an enemy shell on an enemy
    engine::SceneObject& scenery = world().createObject("Rock");
    engine::SceneObject& bullet = projectile(true);
    health.BulletChange(scenery.transform(), bullet.transform()); // untagged part
    EXPECT_FLOAT_EQ(health.healthEnemy, 100);
    step();
    // Projectiles that do no harm are not consumed either: both still exist a step later.
    EXPECT_TRUE(shell.ref());
    EXPECT_TRUE(bullet.ref());
}

TEST_F(Combat, AShellLandingOnTheGroundHatchesALittleEnemyThreeAboveUnrotated) {
    startFight();
    step(50);
    engine::SceneObject& shell = projectile(false, {4, 0.2f, 30});
    // The shell is tilted so that the check on the little enemy's rotation means something; a
    // copied rotation would fail it.
    shell.transform().setEuler({10, 20, 30});
    // A Ref taken beforehand can be tested after the shell is destroyed, when the plain reference
    // may no longer be used.
    engine::Ref<engine::SceneObject> shellRef = shell.ref();
    system<HealthCharacterSystem>().BulletChange(world().findObject("Ground")->transform(), shell.transform());
    ASSERT_EQ(game().Enemys.size(), 2u);
    engine::Transform& little = game().Enemys[1]->EnemyObject->transform();
    // The hatched enemy keeps the shell's x, and its height is 0.2 + 3 = 3.2.
    EXPECT_NEAR(little.position().x, 4, 1e-4);
    EXPECT_NEAR(little.position().y, 3.2f, 1e-4);
    // For unit quaternions a dot product of 1 with the identity means no rotation.
    EXPECT_NEAR(glm::dot(little.rotation(), engine::Quat(1, 0, 0, 0)), 1, 1e-5);
    step();
    EXPECT_FALSE(shellRef); // consumed
}

TEST_F(Combat, ShellsLeaveOnlyWhenTheMainEnemyLeadsIsFarEnoughAndTheCrowdIsSmall) {
    startFight({{"isSpawnLittleEnemy", true}});
    // Shells sit at the scene's root, so counting roots by name gives those still in flight.
    auto countShells = [&] {
        int n = 0;
        for (engine::SceneObject* r : world().roots()) n += r->name() == "Shell";
        return n;
    };
    auto& shooting = system<ShootEmpitySystem>();
    EXPECT_TRUE(shooting.isShoot);
    // The main enemy starts 100 behind: far enough.
    shooting.Shoot();
    EXPECT_EQ(countShells(), 1);
    // Closer than 65: nothing.
    mainEnemy(*this).transform().setPosition(game().CarPlayer->transform().position() + engine::Vec3(0, 0, -30));
    shooting.Shoot();
    EXPECT_EQ(countShells(), 1);
    // The timer: the first check comes 5 s after Game began (the manual shell is gone by then).
    mainEnemy(*this).transform().setPosition(game().CarPlayer->transform().position() + engine::Vec3(0, 7, -100));
    // With movement off the enemy keeps its distance of 100, so the distance rule cannot block the
    // timed shot.
    system<MovementEmpitySystem>().isMove = false;
    // At 0.02 s a step this reaches 4.94 s, just short of the first check; the four steps after it
    // reach 5.02 s.
    step(247);
    EXPECT_EQ(countShells(), 0);
    step(4);
    EXPECT_EQ(countShells(), 1);
    // Three listed enemies: the next check fires nothing.
    engine::SceneObject& point = world().createObject("Point");
    system<CharacterSpawnSystem>().SpawnEnemy(false, &point);
    step(55);
    system<CharacterSpawnSystem>().SpawnEnemy(false, &point);
    ASSERT_GE(game().Enemys.size(), 3u); // the timed shell may have hatched one too
    // Together with the 55 steps before, this is 5.1 s, long enough for the next check to pass.
    // Zero shells means that the earlier one is gone and no new one was fired.
    step(200);
    EXPECT_EQ(countShells(), 0);
}

TEST_F(Combat, AnUndodgedContactOpensTheSlowWindowThenTheAttackAndTheLoss) {
    startFight();
    auto& dodge = system<UvorotAttackEnemySystem>();
    engine::SceneObject& enemy = mainEnemy(*this);
    dodge.ChangeTriggerCar(enemy);
    EXPECT_TRUE(dodge.windowOpen());
    // The physics step is halved along with the time scale, so physics still runs as often per
    // real second during slow motion.
    EXPECT_FLOAT_EQ(world().time().scale(), 0.5f);
    EXPECT_FLOAT_EQ(world().time().fixedStep(), 0.01f);
    EXPECT_TRUE(world().findFirst<GameUI>()->buttonUvorotAttack->object().activeSelf());
    EXPECT_EQ(enemy.find<engine::Animator>()->getInteger("animType"), 1);
    // A second contact during the window is ignored.
    dodge.ChangeTriggerCar(enemy);

    // Both clocks are noted because the window is measured in real time: 1.5 s real at half speed
    // is 0.75 s of game time. The 3 s limit in the loop keeps a window that never closes from
    // hanging the test.
    const double contactReal = world().time().realNow();
    const double contactGame = world().time().now();
    while (world().time().scale() < 1 && world().time().realNow() - contactReal < 3) step();
    EXPECT_NEAR(world().time().realNow() - contactReal, 1.5, 0.05);
    EXPECT_NEAR(world().time().now() - contactGame, 0.75, 0.05);
    EXPECT_TRUE(system<AttackEnemySystem>().attackStarted());
    EXPECT_EQ(system<CameraControllsSystem>().currentCamera->priority, 10); // camera 2

    // The loss comes a little after the attack starts: not yet at 0.28 s, but by 0.32 s.
    step(14);
    EXPECT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Game);
    step(2);
    EXPECT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Finish);
    EXPECT_FALSE(game().isVictory);
    EXPECT_TRUE(world().findFirst<FinishjUI>()->Loss->activeSelf());
    EXPECT_FALSE(world().findFirst<FinishjUI>()->Victory->activeSelf());
}

TEST_F(Combat, AHeldTouchDodgesRestoresTimeAndSlowsThenSpeedsTheEnemies) {
    startFight();
    auto& dodge = system<UvorotAttackEnemySystem>();
    auto& movement = system<MovementEmpitySystem>();
    // The press comes before the contact, so the dodge has to accept a touch that is being held,
    // not just a new one.
    input().pointerDown(270, 700); // already held when the window opens
    step();
    dodge.ChangeTriggerCar(mainEnemy(*this));
    step();
    EXPECT_FALSE(dodge.windowOpen());
    EXPECT_FLOAT_EQ(world().time().scale(), 1);
    EXPECT_FLOAT_EQ(world().time().fixedStep(), 0.02f);
    // The dodge slows the enemies to 10 at once. They return to 40 after the 66 steps below, 1.32
    // s, just past the 1.3 s pause.
    EXPECT_FLOAT_EQ(movement.speed, 10);
    EXPECT_FALSE(world().findFirst<GameUI>()->buttonUvorotAttack->object().activeSelf());
    EXPECT_FLOAT_EQ(system<CameraControllsSystem>().virtualCameras[1]->noise()->amplitudeGain, 3);
    // No new window for 1.3 s of game time.
    dodge.ChangeTriggerCar(mainEnemy(*this));
    EXPECT_FALSE(dodge.windowOpen());
    step(66);
    EXPECT_FLOAT_EQ(movement.speed, 40);
    EXPECT_FALSE(dodge.windowPending());
    EXPECT_FALSE(system<AttackEnemySystem>().attackStarted());
}

TEST_F(Combat, AQuickTapWithinTheWindowDodges) {
    startFight();
    auto& dodge = system<UvorotAttackEnemySystem>();
    dodge.ChangeTriggerCar(mainEnemy(*this));
    step(3);
    ASSERT_TRUE(dodge.windowOpen());
    // Both events arrive before the next step, so looking at whether the finger is down at that
    // moment would miss the tap.
    input().pointerDown(270, 700); // down and up between two frames: shorter than a frame
    input().pointerUp();
    step();
    EXPECT_FALSE(dodge.windowOpen());
    EXPECT_FLOAT_EQ(world().time().scale(), 1);
    // 80 steps are 1.6 s, longer than the 1.5 s window, so an attack left pending would have
    // started by now.
    step(80); // past the window's end: no attack comes
    EXPECT_FALSE(system<AttackEnemySystem>().attackStarted());
    EXPECT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Game);
}

TEST_F(Combat, ARestartDuringAWindowDoesNotCarryTheSlowMotionIntoTheNextScene) {
    startFight();
    system<UvorotAttackEnemySystem>().ChangeTriggerCar(mainEnemy(*this));
    ASSERT_FLOAT_EQ(world().time().scale(), 0.5f);
    // The time scale belongs to the world, not to the scene, so it has to be reset when a scene
    // loads; the system that slowed it is no longer there to do so.
    world().loadScene(nlohmann::json{{"objects", nlohmann::json::array()}}, "empty.json");
    EXPECT_FLOAT_EQ(world().time().scale(), 1);
    EXPECT_FLOAT_EQ(world().time().fixedStep(), 0.02f);
}

TEST_F(Combat, ShakeHoldsThreeForOneAndAHalfSecondsThenFallsToZero) {
    startFight();
    auto& cameras = system<CameraControllsSystem>();
    cameras.ShakeActivateCamera(1);
    engine::CameraNoise& noise = *cameras.virtualCameras[1]->noise();
    // 74 steps are 1.48 s, the last moments at full strength.
    step(74);
    EXPECT_FLOAT_EQ(noise.amplitudeGain, 3);
    step(100);
    // The gain falls by 1 a second once 1.5 s have passed: at 3.48 s it is 3 - 1.98 = 1.02.
    EXPECT_NEAR(noise.amplitudeGain, 1, 0.05);
    step(60);
    // Zero is reached at about 4.5 s. The last subtraction may overshoot by up to a step's worth,
    // so a slightly negative gain is accepted.
    EXPECT_LE(noise.amplitudeGain, 0);
    EXPECT_GT(noise.amplitudeGain, -0.05);
}

TEST_F(Combat, CamerasAreIndexedByPriorityHighestFirst) {
    start();
    auto& cameras = system<CameraControllsSystem>();
    // Other code picks cameras by index in this list, so the order by priority decides which one
    // is shown or shaken.
    ASSERT_EQ(cameras.virtualCameras.size(), 3u);
    EXPECT_EQ(cameras.virtualCameras[0]->priority, 30);
    EXPECT_EQ(cameras.virtualCameras[1]->priority, 20);
    EXPECT_EQ(cameras.virtualCameras[2]->priority, 10);
    EXPECT_TRUE(cameras.virtualCameras[0]->object().activeSelf());
    EXPECT_FALSE(cameras.virtualCameras[1]->object().activeSelf());
    EXPECT_EQ(cameras.virtualCameras[0]->follow.get(), game().CarPlayer.get());
}

TEST_F(Combat, ALossRollsTheCarBodyThreeDegreesAFrameUntil171) {
    startFight();
    // The attack is started directly, without a contact or a slow window, and ends in the loss
    // within the 16 steps.
    system<AttackEnemySystem>().Attack(mainEnemy(*this));
    step(16);
    ASSERT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Finish);
    engine::Transform& body = *game().CarPlayer->transform().find("Body");
    EXPECT_FALSE(game().CarPlayer->transform().find("ColliderRayShoot")->object().activeSelf());
    // Counts the frames in which the roll still changes, and stops at the first one that moves it
    // by less than a thousandth of a degree. The cap of 80 ends the loop if the body never comes
    // to rest.
    int frames = 0;
    float last = engine::toEuler(body.rotation()).z;
    while (frames < 80) {
        step();
        const float z = engine::toEuler(body.rotation()).z;
        if (std::abs(z - last) < 1e-3f) break;
        last = z;
        ++frames;
    }
    EXPECT_NEAR(last, 171, 0.05); // 57 steps of 3 degrees from upright
    // Fewer than 57 are accepted because the roll may begin during the 16 steps above, before
    // counting starts.
    EXPECT_GE(frames, 55);
}

// Returns the whole event file as one string, or an empty string if the file cannot be opened.
std::string progression(Combat& f) {
    std::ifstream in(f.harness().dataDir() / "progression.jsonl");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// What the settings file holds under "saveKey", read by a store of its own.
std::string storedOnDisk(Combat& f) {
    // A separate store reads the file itself, so a value that the world's settings hold but have
    // not yet written would not show up here.
    engine::SettingsStore file;
    file.open(f.harness().dataDir() / "settings.sqlite3");
    return file.get("saveKey").value_or("");
}

TEST_F(Combat, AVictoryRaisesTheLevelAndStoresItAtOnceAndTheRestartStoresItAgain) {
    startFight();
    step();
    for (int i = 0; i < 10; ++i) hit(*this, mainEnemy(*this));
    ASSERT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Finish);
    // The fight was played at level 0, and the win raises it by one.
    EXPECT_EQ(player().Level, 1);
    EXPECT_TRUE(world().findFirst<FinishjUI>()->Victory->activeSelf());
    EXPECT_NE(progression(*this).find(R"({"status":"complete","progression":)"), std::string::npos);
    // Closed on the result screen from here on, the victory is already in the file.
    EXPECT_EQ(storedOnDisk(*this), R"({"Level":1})");
    world().findFirst<FinishjUI>()->RestartGame();
    EXPECT_EQ(world().settings().get("saveKey").value_or(""), R"({"Level":1})");
}

// A crash right after a victory must not leave a win that was logged or reported but not saved:
// whatever tells of it finds the raised level in the file already. The level reported is the
// one played, and the raise happens once.
TEST_F(Combat, AVictoryIsStoredBeforeItIsLoggedOrReported) {
    // One object listens to both the log and the analytics, so the two reports land in a single
    // list in the order they came.
    struct Witness : IProgressionAnalytics, engine::LogSink {
        Combat* f = nullptr;
        std::vector<std::string> seen; // what tells of the end, with the file's record then
        void initialize() override {}
        void addProgressionEvent(GAProgressionStatus status, const std::string& level) override {
            if (status == GAProgressionStatus::Complete) seen.push_back("complete " + level + " " + storedOnDisk(*f));
        }
        void write(engine::LogLevel, std::string_view message) override {
            if (message.find("level result:") != std::string_view::npos) seen.push_back("logged " + storedOnDisk(*f));
        }
    };
    auto witness = std::make_shared<Witness>();
    // Both callbacks read the settings file through this pointer, so it is set before the witness
    // is registered.
    witness->f = this;
    GAComponent::setService(witness);
    engine::log::addSink(witness);
    startFight();
    step();
    for (int i = 0; i < 10; ++i) hit(*this, mainEnemy(*this));
    // The witness holds a pointer to this fixture, so it is unhooked before the test ends. This
    // stands ahead of the ASSERT, which would return early on failure and leave it registered.
    engine::log::removeSink(witness);
    GAComponent::setService(nullptr);
    ASSERT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Finish);
    EXPECT_EQ(player().Level, 1);
    // The file holds the raised level 1 both times, while the report names level 0, the one just
    // played.
    EXPECT_EQ(witness->seen, (std::vector<std::string>{R"(logged {"Level":1})", R"(complete 0 {"Level":1})"}));
}

TEST_F(Combat, AVictoryAtTheLargestLevelKeepsTheLargestLevel) {
    // Stored before the fight starts, so that the game loads this level instead of starting from
    // 0.
    world().settings().set("saveKey", R"({"Level":2147483647})");
    startFight();
    // The menu shows the stored level plus one. Here that is one more than a 32-bit int can hold,
    // so the sum needs a wider type.
    EXPECT_EQ(world().findFirst<MenuUI>()->levelText->text, "Level 2147483648");
    step();
    for (int i = 0; i < 10; ++i) hit(*this, mainEnemy(*this));
    ASSERT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Finish);
    EXPECT_EQ(player().Level, 2147483647);
    EXPECT_EQ(storedOnDisk(*this), R"({"Level":2147483647})");
    const std::string events = progression(*this);
    EXPECT_NE(events.find(R"({"status":"start","progression":"2147483647"})"), std::string::npos) << events;
    EXPECT_NE(events.find(R"({"status":"complete","progression":"2147483647"})"), std::string::npos) << events;
    // This is what 2147483647 + 1 would become if it wrapped round; it must not appear in the
    // events.
    EXPECT_EQ(events.find("-2147483648"), std::string::npos) << events;
}

TEST_F(Combat, AfterTheLevelEndsEnemiesShowTheEndPoseAndThePlayerTheRestPose) {
    startFight();
    engine::SceneObject& point = world().createObject("Point");
    step(50);
    system<CharacterSpawnSystem>().SpawnEnemy(false, &point);
    step();
    for (int i = 0; i < 10; ++i) hit(*this, mainEnemy(*this)); // the main enemy dies, the little one lives
    // The main enemy is dead and unlisted, so the front is now the little one, and its attack
    // loses the level.
    system<AttackEnemySystem>().Attack(*game().Enemys.front()->EnemyObject);
    step(16);
    ASSERT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Finish);
    // The surviving enemy takes animation 4 and the player 0; shooting is off as well once the
    // level is over.
    EXPECT_EQ(game().Enemys.front()->animator->getInteger("animType"), 4);
    EXPECT_EQ(world().findObjectWithTag("Player")->find<engine::Animator>()->getInteger("animType"), 0);
    EXPECT_FALSE(system<ShootEmpitySystem>().isShoot);
}

} // namespace
} // namespace ironroad::testing

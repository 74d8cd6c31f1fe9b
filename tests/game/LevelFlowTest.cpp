// Level set-up, spawning, movement, the endless road and the player's shooting, through the
// real systems of a small game scene.

#include "GameFixture.h"

#include "engine/anim/Animator.h"
#include "engine/ui/Text.h"
#include "game/combat/BulletTriigerComponent.h"
#include "game/combat/HealthEmpity.h"
#include "game/level/MovementEmpitySystem.h"
#include "game/level/CharacterSpawnSystem.h"
#include "game/level/ComtrollerAmmoSystem.h"
#include "game/level/ControllLevelInfinityDistanceSystem.h"
#include "game/level/LevelSpawnSystem.h"
#include "game/level/MenuUI.h"
#include "game/level/RandomSkinEnemySystem.h"

#include <fstream>
#include <sstream>

namespace ironroad::testing {
namespace {

using Vantrel::Bootstrap;
using Vantrel::EGamestate;

// A file that cannot be opened gives an empty string, so a missing report shows up as a failed
// search in the caller and not as an exception.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Looks at root objects only and compares the whole name; an object of the same name further down
// the tree is not counted.
int countObjects(engine::World& world, const std::string& name) {
    int n = 0;
    for (engine::SceneObject* r : world.roots())
        if (r->name() == name) ++n;
    return n;
}

using LevelFlow = GameFixture;

TEST_F(LevelFlow, StartPlacesTheLayoutShowsTheLevelAndReportsTheStart) {
    start();
    EXPECT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Menu);
    ASSERT_TRUE(game().Level);
    EXPECT_EQ(game().Level->name(), "Layout");
    EXPECT_EQ(system<LevelSpawnSystem>().level, 0);
    EXPECT_EQ(world().findFirst<MenuUI>()->levelText->text, "Level 1");
    // One frame of 0.02 s at speed 20 moves the truck 0.4 on from z 10, which the tolerance of 1
    // below allows.
    ASSERT_TRUE(game().CarPlayer);
    // The truck stands on the layout's spawn point and already drives in the start state.
    EXPECT_NEAR(game().CarPlayer->transform().position().z, 10, 1.0);
    EXPECT_NE(readFile(harness().dataDir() / "progression.jsonl").find(R"({"status":"start","progression":"0"})"), std::string::npos);
}

TEST_F(LevelFlow, AStoredIndexPastTheLastLayoutPlacesARandomOneButShowsAndReportsTheIndex) {
    // Stored before start, since the saved level is taken up while the scene starts. Index 7 is
    // shown as Level 8 and reported as 7; both follow the stored index and not the layout that was
    // placed.
    world().settings().set("saveKey", R"({"Level":7})");
    start();
    EXPECT_EQ(system<LevelSpawnSystem>().level, 0); // one layout: the draw can only give 0
    EXPECT_EQ(world().findFirst<MenuUI>()->levelText->text, "Level 8");
    EXPECT_NE(readFile(harness().dataDir() / "progression.jsonl").find(R"("progression":"7")"), std::string::npos);
}

TEST_F(LevelFlow, FirstTapSpawnsTheMainEnemyBehindAndAboveTheTruckAndEntersGame) {
    start();
    // Ten frames take the truck away from its spawn point, so the checks below show that the enemy
    // is placed relative to the truck and not to the start.
    step(10);
    // No release follows: the press alone has to start the fight.
    input().pointerDown(270, 480);
    step();
    EXPECT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Game);
    ASSERT_EQ(game().Enemys.size(), 1u);
    auto& enemy = *game().Enemys.front();
    EXPECT_TRUE(enemy.isMainEnemy);
    EXPECT_TRUE(enemy.isMove);
    EXPECT_TRUE(enemy.animator);
    const engine::Vec3 truck = game().CarPlayer->transform().position();
    const engine::Vec3 at = enemy.EnemyObject->transform().position();
    // Placed at the truck's position of that frame (the truck moved on once more afterwards at most).
    EXPECT_NEAR(at.x - truck.x, 0, 1e-4);
    EXPECT_NEAR(at.y - truck.y, 7, 1e-4);
    EXPECT_NEAR(at.z - truck.z, -100, 0.5);
    EXPECT_EQ(game().FindEnemy(*enemy.EnemyObject), &enemy);
    EXPECT_FLOAT_EQ(enemy.EnemyObject->find<HealthEmpity>()->healthEnemy, 100); // the level's main-enemy health
}

TEST_F(LevelFlow, SpawningClosesForOneSecondOfGameTime) {
    startFight();
    auto& spawner = system<CharacterSpawnSystem>();
    engine::SceneObject& point = world().createObject("Point");
    spawner.SpawnEnemy(false, &point); // less than 1 s after the main enemy: refused
    EXPECT_EQ(game().Enemys.size(), 1u);
    // 50 frames of 0.02 s are 1 s; with the release frame in startFight the main enemy's spawn now
    // lies 1.02 s back.
    step(50);
    spawner.SpawnEnemy(false, &point);
    ASSERT_EQ(game().Enemys.size(), 2u);
    step(25); // 0.5 s later: refused again
    spawner.SpawnEnemy(false, &point);
    EXPECT_EQ(game().Enemys.size(), 2u);
    // The little enemy gets the layout's little-enemy health, 3 above the point, unrotated.
    engine::SceneObject& little = *game().Enemys[1]->EnemyObject;
    EXPECT_FLOAT_EQ(little.find<HealthEmpity>()->healthEnemy, 30);
    EXPECT_NEAR(little.transform().position().y, 3, 0.7); // it drove for a few frames since
}

TEST_F(LevelFlow, MainEnemyLooksCycleInOrderAcrossPlays) {
    // Bare templates are enough here, because only the name of the chosen prefab is read.
    harness().writeJson("templates/look1.json", {{"name", "Look1"}, {"tag", "Enemy"}});
    harness().writeJson("templates/look2.json", {{"name", "Look2"}, {"tag", "Enemy"}});
    start({}, nlohmann::json::array({"templates/enemy.json", "templates/look1.json", "templates/look2.json"}));
    auto& skins = system<RandomSkinEnemySystem>();
    auto& spawner = system<CharacterSpawnSystem>();
    std::vector<std::string> seen{spawner.PrefabEnemy->name()};
    // The start already chose the first look. Each OnInit stands for another play and takes the
    // next one: indexes 1, 2, then 0 again, then 1.
    for (int i = 0; i < 4; ++i) {
        skins.OnInit();
        seen.push_back(spawner.PrefabEnemy->name());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"MainEnemy", "Look1", "Look2", "MainEnemy", "Look1"}));
}

TEST_F(LevelFlow, EndlessRoadAppendsCopiesOfTheLiveLayoutForPlayerTaggedObjectsOnly) {
    start();
    auto& road = system<ControllLevelInfinityDistanceSystem>();
    engine::SceneObject& bullet = world().createObject("Bullet");
    road.SpawnNewLevel(bullet);
    EXPECT_EQ(countObjects(world(), "Layout"), 1);

    engine::SceneObject& player = world().createObject("P");
    player.setTag("Player");
    // The copy goes to the live layout's end point, 120 ahead, and becomes the new game().Level.
    // The second call therefore measures from 120 and lands at 240. Earlier layouts stay, so three
    // are counted at the end.
    road.SpawnNewLevel(player);
    EXPECT_NEAR(game().Level->transform().position().z, 120, 1e-4);
    road.SpawnNewLevel(player);
    EXPECT_NEAR(game().Level->transform().position().z, 240, 1e-4);
    EXPECT_EQ(countObjects(world(), "Layout"), 3);
}

TEST_F(LevelFlow, TheTruckEnteringALayoutTriggerExtendsTheRoad) {
    start();
    // The trigger is centred at z 100 and 2 deep, so it begins at 99. The turret's box is 1 deep
    // and reaches 99.8 from here, so it overlaps at once. It is still inside after five frames of
    // 0.4 each, yet just one copy may be made.
    game().CarPlayer->transform().setPosition({0, 0, 99.3f});
    step(5);
    EXPECT_EQ(countObjects(world(), "Layout"), 2);
    EXPECT_NEAR(game().Level->transform().position().z, 120, 1e-4);
}

TEST_F(LevelFlow, EnemiesAdvanceAlongTheirOwnForwardAxisAndStopWhenSwitchedOff) {
    startFight();
    auto& enemy = *game().Enemys.front();
    // Turned by 90 degrees the enemy faces +x, so movement tied to the world's z axis would fail
    // here.
    enemy.EnemyObject->transform().setEuler({0, 90, 0});
    const engine::Vec3 before = enemy.EnemyObject->transform().position();
    step();
    const engine::Vec3 after = enemy.EnemyObject->transform().position();
    EXPECT_NEAR(after.x - before.x, 30 * 0.02f, 1e-3); // speed 30, 0.02 s, facing +x
    EXPECT_NEAR(after.z - before.z, 0, 1e-3);
    system<MovementEmpitySystem>().UpdateStatusMoveEnemy(false, *enemy.EnemyObject);
    step();
    EXPECT_NEAR(enemy.EnemyObject->transform().position().x, after.x, 1e-5);
}

TEST_F(LevelFlow, AHeldPointerFiresOnThePressFrameAndThenEveryNinthFrame) {
    startFight();
    auto count = [&] { return countObjects(world(), "Bullet"); };
    // startFight ended with a release, so this is a new press. The point lies outside the pause
    // button in the top right corner.
    input().pointerDown(270, 200);
    std::vector<int> shotFrames;
    int last = count();
    for (int frame = 0; frame < 30; ++frame) {
        step();
        // The previous count also follows removals, so a bullet that vanished in an earlier frame
        // does not hide a later shot.
        if (count() > last) shotFrames.push_back(frame);
        last = count();
    }
    EXPECT_EQ(shotFrames, (std::vector<int>{0, 9, 18, 27}));
    auto* animator = world().findObjectWithTag("Player")->find<engine::Animator>();
    EXPECT_EQ(animator->getInteger("animType"), 1);
    input().pointerUp();
    step();
    EXPECT_EQ(animator->getInteger("animType"), 0);
}

TEST_F(LevelFlow, BulletsLeaveTheMuzzleAlongItsForwardAxis) {
    startFight();
    input().pointerDown(270, 200);
    step();
    input().pointerUp();
    step(3);
    engine::SceneObject* bullet = world().findObject("Bullet");
    ASSERT_NE(bullet, nullptr);
    engine::Transform& muzzle = *world().findObjectWithTag("Player")->transform().find("SpawnBullet");
    // The dot product below measures this offset along the forward axis; a bullet that went
    // sideways or backwards would not reach 1.
    const engine::Vec3 away = bullet->transform().position() - muzzle.position();
    EXPECT_GT(glm::dot(away, muzzle.forward()), 1.0f); // 400000 x 0.02 on mass 1: 160 per second
}

TEST_F(LevelFlow, WithShootingOffAPressNeitherTurnsNorFiresButAReleaseStillResetsThePose) {
    startFight();
    auto& ammo = system<ComtrollerAmmoSystem>();
    ammo.isShootPlayer = false;
    engine::SceneObject& turret = *world().findObjectWithTag("Player");
    const engine::Quat before = turret.transform().rotation();
    // 5 is neither the firing value 1 nor the rest value 0, so the 0 read at the end shows that
    // the release did reset the pose.
    turret.find<engine::Animator>()->setInteger("animType", 5);
    input().pointerDown(100, 100);
    step(3);
    input().pointerUp();
    step();
    EXPECT_EQ(countObjects(world(), "Bullet"), 0);
    // For unit quaternions a dot product of 1 means equal rotations, so the turret has not turned
    // towards the press.
    EXPECT_NEAR(glm::dot(before, turret.transform().rotation()), 1, 1e-5);
    EXPECT_EQ(turret.find<engine::Animator>()->getInteger("animType"), 0);
}

} // namespace
} // namespace ironroad::testing

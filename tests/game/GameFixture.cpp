/*
 * Builds the JSON of a small playable scene and gives tests the handles to drive it frame by
 * frame. The free functions return plain json: templates for enemies, projectiles, the truck and
 * the layout, and one scene that refers to those templates by file path and to its own objects by
 * slash-separated paths. SetUp creates the world, installs its modules and writes the fixed
 * templates; start must come after it, writes the layout, loads the scene and runs one frame. The
 * injected game and player data sit in a static registry that outlasts a world, so it is reset
 * before and after a test.
 */
#include "GameFixture.h"

#include "app/Types.h"
#include "engine/camera/CameraRig.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/ui/UiModule.h"
#include "game/combat/BulletTriigerComponent.h"
#include "game/level/RandomSkinEnemySystem.h"

namespace ironroad::testing {

using nlohmann::json;

namespace {

// The health component's slider refers to the child Bar by name, so the two must be renamed
// together. The armoured flag sets isBronya and also decides whether the plates are added, so the
// flag and the pieces always agree.
json enemyTemplate(const std::string& name, bool armoured) {
    json root = {
        {"name", name},
        {"tag", "Enemy"},
        {"components",
         {{{"class", "HealthEmpity"}, {"isBronya", armoured}, {"slider", {{"ref", "Bar"}, {"component", "Slider"}}}},
          {{"class", "RigidBody"}, {"isKinematic", true}},
          {{"class", "BoxCollider"}, {"size", {2, 2, 4}}},
          {{"class", "Animator"}, {"integers", {{{"name", "animType"}}}}}}},
        {"children",
         json::array({{{"name", "SpawnBullet"}, {"position", {0, 1, 2}}}, {{"name", "Bar"}, {"components", {{{"class", "Slider"}}}}}})},
    };
    if (armoured) {
        // Inside the lambda, piece is the string parameter and not the lambda itself. It names the
        // plate and also begins both references, which are written from the template's root: for
        // Armour1 the bone is given as Armour1/Bone although the component sits on Armour1. The
        // fragments hang under that bone and not directly under the plate.
        auto piece = [](const std::string& piece, int fragments, float z) {
            // Children starts as an empty array, so a plate with zero fragments would still carry
            // a list and not null.
            json bone = {{"name", "Bone"}, {"children", json::array()}};
            // Fragments stand 0.3 apart and are 0.25 wide, which leaves a gap of 0.05: F0 at x 0,
            // F1 at 0.3, F2 at 0.6. The numbering restarts for each plate, so F0 alone does not
            // identify a fragment; its path does.
            for (int i = 0; i < fragments; ++i)
                bone["children"].push_back({{"name", std::string("F").append(std::to_string(i))},
                                            {"tag", "Enemy"},
                                            {"position", {i * 0.3, 1.5, 0}}, // clear of the body box, so nothing drags it
                                            {"components",
                                             {{{"class", "RigidBody"}, {"kinematicWhileParented", true}, {"useGravity", false}},
                                              {{"class", "BoxCollider"}, {"size", {0.25, 0.25, 0.25}}}}}});
            return json{
                {"name", piece},
                {"position", {0, 0, z}}, // the two plates do not overlap
                {"components",
                 {{{"class", "DataBronyaComponent"}, {"ParrentBone", {{"ref", piece + "/Bone"}}}, {"spawnEffectPoint", {{"ref", piece}}}},
                  {{"class", "HealthBronyaComponent"}}}},
                {"children", {bone}}};
        };
        // Three fragments go on the plate at z -1 and two on the one at z 1, five in all. The
        // plates are appended after SpawnBullet and Bar, so those two keep the same child index
        // with and without armour.
        root["children"].push_back(piece("Armour1", 3, -1));
        root["children"].push_back(piece("Armour2", 2, 1));
    }
    return root;
}

// The two flags are independent: player goes to isPlayerBullet and gravity to the rigid body.
// SetUp uses true and false for the truck's bullet, and false and true for the enemies' shell.
json projectileTemplate(const std::string& name, bool player, bool gravity) {
    return {{"name", name},
            {"components",
             {{{"class", "RigidBody"}, {"mass", 1}, {"useGravity", gravity}},
              {{"class", "SphereCollider"}, {"radius", 0.2}, {"isTrigger", true}},
              {{"class", "BulletTriigerComponent"}, {"isPlayerBullet", player}}}}};
}

// The tags sit on the children and not on the root: Body is Car and Turret is Player. Tests reach
// the turret and its animator through the Player tag, and the muzzle through the SpawnBullet child
// below it, so moving the tag breaks them. The turret has a box collider of its own, so the tagged
// object itself can touch the layout's trigger. ColliderRayShoot is a thin slab centred at y -0.7,
// close to the bottom of the truck's 1.5-high box at -0.75, and travels with the truck as its
// child.
json truckTemplate() {
    return {{"name", "Truck"},
            {"components",
             {{{"class", "RigidBody"}, {"mass", 10}, {"useGravity", false}, {"freezeRotation", true}},
              {{"class", "BoxCollider"}, {"size", {2, 1.5, 4}}},
              {{"class", "Animator"}, {"booleans", {{{"name", "Uvorot"}}}}}}},
            {"children",
             json::array({{{"name", "Body"}, {"tag", "Car"}},
                          {{"name", "Turret"},
                           {"tag", "Player"},
                           {"position", {0, 1.5, 0}},
                           {"components",
                            {{{"class", "Animator"}, {"integers", {{{"name", "animType"}}}}},
                             {{"class", "ParticleBurst"}},
                             {{"class", "BoxCollider"}, {"size", {1, 1, 1}}}}},
                           {"children", json::array({{{"name", "SpawnBullet"}, {"position", {0, 0, 1.5}}}})}},
                          {{"name", "Trigger"},
                           {"components",
                            {{{"class", "BoxCollider"}, {"size", {3, 2, 6}}, {"isTrigger", true}}, {{"class", "TriggerCarComponent"}}}}},
                          {{"name", "ColliderRayShoot"},
                           {"components", {{{"class", "BoxCollider"}, {"size", {400, 0.1, 400}}, {"center", {0, -0.7, 0}}}}}}})}};
}

// Tests count on this geometry: Spawn puts the truck at z 10, the trigger is centred at z 100, and
// PointEndLevel at z 120 is where the next copy of the layout goes, which gives 120 and then 240
// for two extensions. Moving one of these means changing the expected positions in the level
// tests.
json layoutTemplate(const json& data) {
    json level = {{"class", "LevelDATACompoent"}, {"healthMainEnemy", 100}, {"healthLittleEnemy", 30}, {"isSpawnLittleEnemy", false}};
    // Keys from data win over the defaults, and keys without a default are added. For instance,
    // data with healthMainEnemy 50 gives 50 there and leaves healthLittleEnemy at 30.
    for (auto& [k, v] : data.items()) level[k] = v;
    return {
        {"name", "Layout"},
        {"components", {level}},
        {"children",
         json::array(
             {{{"name", "PointEndLevel"}, {"position", {0, 0, 120}}},
              {{"name", "Spawn"}, {"position", {0, 0, 10}}, {"components", {{{"class", "SpawnPointComponent"}, {"tagObject", "Player"}}}}},
              {{"name", "Trigger"},
               {"position", {0, 0, 100}},
               {"components",
                {{{"class", "BoxCollider"}, {"size", {20, 10, 2}}, {"isTrigger", true}}, {{"class", "TriggerLevelComponent"}}}}}})}};
}

// Gives one component an object of its own. The inner braces keep components an array even with a
// single entry, and the move spares a copy of the component passed in.
json system(const std::string& name, json component) { return {{"name", name}, {"components", {std::move(component)}}}; }

// Each switch appears in two places that must agree: as a reference field of SettingsUI named
// after the key, and as a button row whose object bears the same name. The loop makes both from
// one key.
json settingsScreen() {
    json screen = {{"name", "SettingsScreen"},
                   {"components", {{{"class", "SettingsUI"}, {"Panel", {{"ref", "Canvas/SettingsScreen/Panel"}}}}}}};
    json rows = json::array();
    // Rows are 0.1 high and start 0.15 apart: sound covers 0.2 to 0.3, music 0.35 to 0.45,
    // vibration 0.5 to 0.6 and challenge 0.65 to 0.75. They must not overlap, because the tests
    // click at the centre of a row's rectangle.
    double top = 0.2;
    for (const char* key : {"sound", "music", "vibration", "challenge"}) {
        // Index 0 is the SettingsUI entry created above; a component put in front of it would
        // receive the references instead.
        screen["components"][0][key] = {{"ref", std::string("Canvas/SettingsScreen/Panel/") + key}, {"component", "Button"}};
        // All rows call the same Toggle method, and the argument tells it which switch was
        // pressed. The State child holds the ON or OFF text that the tests read.
        rows.push_back({{"name", key},
                        {"components",
                         {{{"class", "Button"},
                           {"anchorMin", {0, top}},
                           {"anchorMax", {1, top + 0.1}},
                           {"target", {{"ref", "Canvas/SettingsScreen"}, {"component", "SettingsUI"}}},
                           {"method", "Toggle"},
                           {"argument", key}}}},
                        {"children", json::array({{{"name", "State"}, {"components", {{{"class", "Text"}}}}}})}});
        top += 0.15;
    }
    // The panel starts inactive while SettingsUI sits on its parent, so the component that opens
    // the panel is not switched off together with it.
    screen["children"] = json::array({{{"name", "Panel"}, {"active", false}, {"children", rows}}});
    return screen;
}

// Three star pictures and a badge under `at`, with the StarsUI that lights them.
json starsRow(const std::string& at) {
    // The returned object is named Stars, and the parameter is used only to build references to
    // its children. It must therefore be the full path of that object, ending in /Stars; otherwise
    // the references point elsewhere.
    json refs = json::array(), stars = json::array();
    // Picture and reference are made in the same pass, so the order of the stars array matches the
    // order of the children, Star0 to Star2.
    for (int i = 0; i < 3; ++i) {
        const std::string name = "Star" + std::to_string(i);
        refs.push_back({{"ref", at + "/" + name}, {"component", "Image"}});
        stars.push_back({{"name", name}, {"components", {{{"class", "Image"}, {"raycastTarget", false}}}}});
    }
    // The badge is a child like the stars but is not in refs: it has a field of its own and starts
    // hidden.
    stars.push_back({{"name", "Badge"}, {"active", false}});
    return {{"name", "Stars"},
            {"components",
             {{{"class", "StarsUI"},
               {"stars", refs},
               {"badge", {{"ref", at + "/Badge"}}},
               {"litColor", {1, 0.8, 0.2, 1}},
               {"unlitColor", {1, 1, 1, 0.3}}}}},
            {"children", stars}};
}

// The start screen's switch between the two ways to play, low on the screen (away from tap()).
json modeButton() {
    // This must equal the place where scene() hangs the object, because the button's target and
    // the label are found through it. The hint is a sibling and not a child, hence its separate
    // full path.
    const std::string at = "Canvas/MenuScreen/Panel/Mode";
    // Button and ModeSwitchUI share one object, and the button's target points back to it. On a
    // 540 by 960 screen the anchors cover y 672 to about 749, while tap() presses at 480.
    return {{"name", "Mode"},
            {"components",
             {{{"class", "Button"},
               {"anchorMin", {0.2, 0.7}},
               {"anchorMax", {0.8, 0.78}},
               {"target", {{"ref", at}, {"component", "ModeSwitchUI"}}},
               {"method", "Toggle"}},
              {{"class", "ModeSwitchUI"},
               {"label", {{"ref", at + "/Label"}, {"component", "Text"}}},
               {"hint", {{"ref", "Canvas/MenuScreen/Panel/Hint"}, {"component", "Text"}}},
               {"classicHint", "touch to dodge"},
               {"challengeHint", "tap again to dodge"}}}},
            {"children", json::array({{{"name", "Label"}, {"components", {{{"class", "Text"}}}}}})}};
}

// Expects a list of template paths. Their order is kept in PrefabsEnemy, and it is the order in
// which the main enemy's looks are used from play to play.
json scene(const json& enemyLooks) {
    // Starting from an array keeps an empty list of looks an array instead of null.
    json looks = json::array();
    // The double braces make an object with the single member template; with one pair less the
    // entry would be a two-element array.
    for (auto& l : enemyLooks) looks.push_back({{"template", l}});
    // The states form a one-way chain: play begins in Menu, which allows only Game, which allows
    // only Finish, which allows nothing. Systems are children of the state object they belong to.
    // References use full paths from the scene's root, so renaming an object or moving it under
    // another parent means changing each path that passes through it. The screens' components sit
    // on the screen objects, while the Panel below each of them starts inactive.
    return {
        {"objects",
         json::array({
             {{"name", "Framework"},
              {"components",
               {{{"class", "Bootstrap"}, {"config", {{"resource", "Config"}}}},
                {{"class", "GameStateInstaller"}, {"useArray", false}, {"getFromScene", true}, {"firstGameState", "Menu"}},
                {{"class", "InjectionsInstaller"}},
                {{"class", "PlayerDataInstaller"}},
                {{"class", "UIManager"}, {"backgroundScreen", {{"ref", "Canvas/Background"}, {"component", "Image"}}}},
                {{"class", "GAComponent"}}}}},
             {{"name", "Menu"},
              {"components", {{{"class", "GameStateSetuper"}, {"type", "Menu"}, {"allowedTransitions", {"Game"}}}}},
              {"children",
               json::array({system("Levels", {{"class", "LevelSpawnSystem"}, {"PrefabLevel", {{{"template", "templates/layout.json"}}}}}),
                            system("Spawner", {{"class", "CharacterSpawnSystem"},
                                               {"PrefabPlayer", {{"template", "templates/truck.json"}}},
                                               {"PrefabEnemyLiitle", {{"template", "templates/little.json"}}},
                                               {"PrefabEnemy", {{"template", "templates/enemy.json"}}}}),
                            system("Skins", {{"class", "RandomSkinEnemySystem"}, {"PrefabsEnemy", looks}})})}},
             {{"name", "Game"},
              {"components", {{{"class", "GameStateSetuper"}, {"type", "Game"}, {"allowedTransitions", {"Finish"}}}}},
              {"children",
               json::array({system("Ammo", {{"class", "ComtrollerAmmoSystem"}, {"PrefabBullet", {{"template", "templates/bullet.json"}}}}),
                            system("TruckMove", {{"class", "MovementCarPlayerSystem"}, {"speed", 20}}),
                            system("EnemyMove", {{"class", "MovementEmpitySystem"}, {"speed", 30}}),
                            system("Health", {{"class", "HealthCharacterSystem"}}),
                            system("Shoot", {{"class", "ShootEmpitySystem"}, {"PrefabBullet", {{"template", "templates/shell.json"}}}}),
                            system("Attack", {{"class", "AttackEnemySystem"}}),
                            system("Dodge", {{"class", "UvorotAttackEnemySystem"}, {"colorUronImage", {1, 0, 0, 1}}}),
                            system("Hud", {{"class", "FightHudSystem"}})})}},
             {{"name", "Finish"},
              {"components", {{{"class", "GameStateSetuper"}, {"type", "Finish"}, {"allowedTransitions", json::array()}}}},
              {"children",
               json::array({system("Disabled", {{"class", "DisabledDataGameSystem"}}), system("Result", {{"class", "UIResultSystem"}}),
                            system("Flip", {{"class", "FlippingOverCarSystem"}})})}},
             {{"name", "Holder"},
              {"components", {{{"class", "GameStateSetuper"}, {"type", "Loading"}}}},
              {"children", json::array({system("Cameras", {{"class", "CameraControllsSystem"}}),
                                        system("Road", {{"class", "ControllLevelInfinityDistanceSystem"}})})}},
             {{"name", "MainCamera"},
              {"tag", "MainCamera"},
              {"position", {0, 30, -20}},
              {"rotation", {50, 0, 0}},
              {"components", {{{"class", "Camera"}}}}},
             {{"name", "Cam10"},
              {"components", {{{"class", "VirtualCamera"}, {"priority", 10}}, {{"class", "CameraNoise"}, {"amplitudeGain", 0}}}}},
             {{"name", "Cam30"}, {"components", {{{"class", "VirtualCamera"}, {"priority", 30}}}}},
             {{"name", "Cam20"},
              {"components", {{{"class", "VirtualCamera"}, {"priority", 20}}, {{"class", "CameraNoise"}, {"amplitudeGain", 0}}}}},
             {{"name", "Ground"},
              {"tag", "Ground"},
              {"position", {0, -0.5, 0}},
              {"components", {{{"class", "BoxCollider"}, {"size", {60, 1, 5000}}}}}},
             {{"name", "Canvas"},
              {"components", {{{"class", "Canvas"}}}},
              {"children",
               json::array({
                   {{"name", "Background"}, {"components", {{{"class", "Image"}}}}},
                   {{"name", "MenuScreen"},
                    {"components",
                     {{{"class", "MenuUI"},
                       {"type", "Menu"},
                       {"getScreenFromChild", true},
                       {"levelText", {{"ref", "Canvas/MenuScreen/Panel/Label"}, {"component", "Text"}}},
                       {"stars", {{"ref", "Canvas/MenuScreen/Panel/Stars"}, {"component", "StarsUI"}}},
                       {"totalText", {{"ref", "Canvas/MenuScreen/Panel/Total"}, {"component", "Text"}}}}}},
                    {"children",
                     json::array({{{"name", "Panel"},
                                   {"active", false},
                                   {"children", json::array({{{"name", "Label"}, {"components", {{{"class", "Text"}}}}},
                                                             {{"name", "Hint"}, {"components", {{{"class", "Text"}}}}},
                                                             modeButton(),
                                                             starsRow("Canvas/MenuScreen/Panel/Stars"),
                                                             {{"name", "Total"},
                                                              {"components", {{{"class", "Text"}, {"raycastTarget", false}}}}}})}}})}},
                   {{"name", "GameScreen"},
                    {"components",
                     {{{"class", "GameUI"},
                       {"type", "Game"},
                       {"getScreenFromChild", true},
                       {"buttonUvorotAttack", {{"ref", "Canvas/GameScreen/Panel/Dodge"}, {"component", "Button"}}},
                       {"UronImage", {{"ref", "Canvas/GameScreen/Panel/Overlay"}, {"component", "Image"}}},
                       {"statusText", {{"ref", "Canvas/GameScreen/Panel/Status"}, {"component", "Text"}}},
                       {"fireHint", {{"ref", "Canvas/GameScreen/Panel/FireHint"}}},
                       {"dodgeHint", {{"ref", "Canvas/GameScreen/Panel/TapHint"}}}}}},
                    {"children",
                     json::array(
                         {{{"name", "Panel"},
                           {"active", false},
                           {"children",
                            json::array({{{"name", "Dodge"}, {"active", false}, {"components", {{{"class", "Button"}}}}},
                                         {{"name", "Overlay"},
                                          {"components", {{{"class", "Image"}, {"color", {1, 0, 0, 0}}, {"raycastTarget", false}}}}},
                                         {{"name", "Status"}, {"components", {{{"class", "Text"}}}}},
                                         {{"name", "FireHint"}, {"components", {{{"class", "Text"}, {"text", "hold to fire"}}}}},
                                         {{"name", "TapHint"}, {"active", false}, {"components", {{{"class", "Text"}, {"text", "TAP!"}}}}},
                                         {{"name", "Pause"},
                                          {"components",
                                           {{{"class", "Button"},
                                             {"anchorMin", {0.8, 0}},
                                             {"anchorMax", {1, 0.1}},
                                             {"target", {{"ref", "Canvas/PauseScreen"}, {"component", "PauseUI"}}},
                                             {"method", "Pause"}}}}}})}}})}},
                   {{"name", "FinishScreen"},
                    {"components",
                     {{{"class", "FinishjUI"},
                       {"type", "Finish"},
                       {"getScreenFromChild", true},
                       {"Victory", {{"ref", "Canvas/FinishScreen/Panel/Victory"}}},
                       {"Loss", {{"ref", "Canvas/FinishScreen/Panel/Loss"}}},
                       {"victoryLine", {{"ref", "Canvas/FinishScreen/Panel/Victory/Line"}, {"component", "Text"}}},
                       {"restartLabel", {{"ref", "Canvas/FinishScreen/Panel/Restart/Label"}, {"component", "Text"}}},
                       {"figuresLine", {{"ref", "Canvas/FinishScreen/Panel/Figures"}, {"component", "Text"}}},
                       {"stars", {{"ref", "Canvas/FinishScreen/Panel/Victory/Stars"}, {"component", "StarsUI"}}},
                       {"starsLine", {{"ref", "Canvas/FinishScreen/Panel/Victory/StarsLine"}, {"component", "Text"}}}}}},
                    {"children",
                     json::array(
                         {{{"name", "Panel"},
                           {"active", false},
                           {"children",
                            json::array({{{"name", "Victory"},
                                          {"active", false},
                                          {"children",
                                           json::array({{{"name", "Line"}, {"components", {{{"class", "Text"}, {"color", {1, 1, 1, 1}}}}}},
                                                        starsRow("Canvas/FinishScreen/Panel/Victory/Stars"),
                                                        {{"name", "StarsLine"}, {"components", {{{"class", "Text"}}}}}})}},
                                         {{"name", "Loss"}, {"active", false}},
                                         {{"name", "Figures"}, {"components", {{{"class", "Text"}}}}},
                                         {{"name", "Restart"},
                                          {"components",
                                           {{{"class", "Button"},
                                             {"target", {{"ref", "Canvas/FinishScreen"}, {"component", "FinishjUI"}}},
                                             {"method", "RestartGame"}}}},
                                          {"children", json::array({{{"name", "Label"},
                                                                     {"components", {{{"class", "Text"}, {"text", "?"}}}}}})}}})}}})}},
                   {{"name", "PauseScreen"},
                    {"components",
                     {{{"class", "PauseUI"},
                       {"Panel", {{"ref", "Canvas/PauseScreen/Panel"}}},
                       {"settings", {{"ref", "Canvas/SettingsScreen"}, {"component", "SettingsUI"}}}}}},
                    {"children", json::array({{{"name", "Panel"}, {"active", false}}})}},
                   settingsScreen(),
               })}},
         })}};
}

} // namespace

// Order matters: types are registered before anything is loaded, static state is cleared before
// the new world exists, and the modules go in before start loads a scene that uses them. No scene
// is loaded yet, so a test can still store settings or write further templates before it calls
// start.
void GameFixture::SetUp() {
    ironroad::registerAllTypes();
    Vantrel::Bootstrap::ResetRegistry();
    // The skin index is static and survives from one test to the next; from 0, the first look in
    // the list is the first one used.
    RandomSkinEnemySystem::skin = 0;
    // world() dereferences t_, so this has to come before the modules are installed.
    t_ = std::make_unique<engine::TestWorld>();
    engine::Input::install(world());
    engine::PhysicsModule::install(world());
    world().addModule(std::make_unique<engine::CameraRig>());
    world().addModule(std::make_unique<engine::UiModule>());
    // Bootstrap in the scene names the resource Config, which is this file.
    t_->writeJson("resources/Config.json", {{"class", "GameConfig"}});
    t_->writeJson("templates/truck.json", truckTemplate());
    t_->writeJson("templates/enemy.json", enemyTemplate("MainEnemy", false));
    // The scene does not mention this template; a test gets it by passing its path in looks.
    t_->writeJson("templates/armoured.json", enemyTemplate("Armoured", true));
    t_->writeJson("templates/little.json", enemyTemplate("Little", false));
    t_->writeJson("templates/bullet.json", projectileTemplate("Bullet", true, false));
    t_->writeJson("templates/shell.json", projectileTemplate("Shell", false, true));
}

void GameFixture::TearDown() {
    // The world goes first, so objects being destroyed still find the registry as it was. The
    // reset then drops the shared pointers that would carry this test's data into the next one.
    t_.reset();
    Vantrel::Bootstrap::ResetRegistry();
}

// Both parameters default to empty braces, which make a null json, and null is replaced here:
// layout data by an empty object, so that the defaults of layoutTemplate hold, and looks by a list
// with just the plain enemy. A list that is passed is used as it is, so it must name
// templates/enemy.json itself when the plain enemy is wanted too.
void GameFixture::start(const json& layoutData, const json& looks) {
    // Written before the load, because the scene's LevelSpawnSystem names this file.
    t_->writeJson("templates/layout.json", layoutTemplate(layoutData.is_null() ? json::object() : layoutData));
    t_->loadInline(scene(looks.is_null() ? json::array({"templates/enemy.json"}) : looks));
    // After this frame the tests can expect the Menu state, a placed layout and a truck.
    step();
}

// Walks the registry from the newest entry back, so the latest GameData wins when there are
// several. The registry holds the object, so the reference must not be kept across a reset. If
// there is none, the call throws, and a test fails with a message instead of reading through a
// null pointer.
Vantrel::GameData& GameFixture::game() {
    for (auto it = Vantrel::Bootstrap::itemsToInject.rbegin(); it != Vantrel::Bootstrap::itemsToInject.rend(); ++it)
        if (auto g = std::dynamic_pointer_cast<Vantrel::GameData>(*it)) return *g;
    throw std::runtime_error("no GameData injected");
}

// The same backward search as in game(); the cast yields null for other kinds of items in the
// shared list, and those are skipped.
Vantrel::PlayerData& GameFixture::player() {
    for (auto it = Vantrel::Bootstrap::itemsToInject.rbegin(); it != Vantrel::Bootstrap::itemsToInject.rend(); ++it)
        if (auto p = std::dynamic_pointer_cast<Vantrel::PlayerData>(*it)) return *p;
    throw std::runtime_error("no PlayerData injected");
}

// Press and release get a frame each, because buttons click on the release while the fight starts
// on the press. The call therefore advances the world by two frames.
void GameFixture::tap() {
    input().pointerDown(270, 480);
    step();
    input().pointerUp();
    step();
}

// On return three frames have run, one in start and two in tap, and the main enemy appeared in the
// second of them. Looks cannot be chosen here; a test that needs others calls start and tap
// itself.
void GameFixture::startFight(const json& layoutData) {
    start(layoutData);
    tap();
}

// Made without the templates, so it gets neither their rigid body nor their collider from here.
// The names TestBullet and TestShell differ from Bullet and Shell, so tests that count shots by
// name leave it out.
engine::SceneObject& GameFixture::projectile(bool isPlayerBullet, engine::Vec3 at) {
    engine::SceneObject& p = world().createObject(isPlayerBullet ? "TestBullet" : "TestShell");
    p.transform().setPosition(at);
    p.add<BulletTriigerComponent>().isPlayerBullet = isPlayerBullet;
    return p;
}

} // namespace ironroad::testing

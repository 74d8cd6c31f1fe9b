/*
 * Brings the truck and its enemies into the world and records them in the shared game data. OnInit
 * places the truck, hands it to the start camera and then starts the road system. OnUpdate moves
 * the truck and waits for a tap, which spawns the main enemy and changes the state to Game.
 * SpawnEnemy serves both kinds of enemy, and the isSpawn flag, closed and reopened by a routine,
 * limits how often it works.
 */
#include "game/level/CharacterSpawnSystem.h"

#include "engine/World.h"
#include "engine/anim/Animator.h"
#include "engine/input/Input.h"
#include "framework/Bootstrap.h"
#include "game/combat/ShootEmpitySystem.h"
#include "game/level/CameraControllsSystem.h"
#include "game/level/ControllLevelInfinityDistanceSystem.h"
#include "game/level/LevelDATACompoent.h"
#include "game/level/MovementCarPlayerSystem.h"
#include "game/level/MovementEmpitySystem.h"
#include "game/level/PauseUI.h"
#include "game/level/SpawnCharactersSignal.h"
#include "game/level/SpawnPointComponent.h"

namespace ironroad {

using Vantrel::Bootstrap;

void CharacterSpawnSystem::bind(engine::ClassBuilder<CharacterSpawnSystem>& c) {
    c.field("PrefabPlayer", &CharacterSpawnSystem::PrefabPlayer);
    c.field("PrefabEnemyLiitle", &CharacterSpawnSystem::PrefabEnemyLiitle);
    c.field("PrefabEnemy", &CharacterSpawnSystem::PrefabEnemy);
    c.field("controllerLevelDistance", &CharacterSpawnSystem::controllerLevelDistance);
    c.field("isSpawn", &CharacterSpawnSystem::isSpawn);
}

void CharacterSpawnSystem::OnInit() {
    SpawnPlayer();
    auto* road = Bootstrap::GetSystem<ControllLevelInfinityDistanceSystem>();
    controllerLevelDistance = engine::Ref<ControllLevelInfinityDistanceSystem>(road);
    if (road) road->OnInit();
}

void CharacterSpawnSystem::SpawnPlayer() {
    if (!game || !PrefabPlayer) return;
    for (SpawnPointComponent* point : world().findAll<SpawnPointComponent>()) {
        if (point->tagObject != "Player") continue;
        engine::Transform& at = point->transform();
        game->CarPlayer = world().spawn(*PrefabPlayer, at.position(), at.rotation()).ref();
    }
    engine::SceneObject* truck = game->CarPlayer.get();
    auto* cameras = Bootstrap::GetSystem<CameraControllsSystem>();
    if (!cameras || !truck) return;
    // SetTargetCamera looks its camera up by index, so the camera list must be built first;
    // otherwise the truck would be followed by none.
    cameras->OnInit();
    cameras->SetTargetCamera(CameraControllsSystem::kStartCamera, *truck);
}

void CharacterSpawnSystem::OnUpdate() {
    if (auto* truck = Bootstrap::GetSystem<MovementCarPlayerSystem>()) truck->OnUpdate();
    const engine::Input* input = world().module<engine::Input>();
    if (input && input->pointerWentDown() && !pressTakenByButton(world())) { // the gear is not a start
        // The spawn comes before the state change, so the main enemy is already listed when Game
        // begins.
        SpawnEnemy(true, nullptr);
        Bootstrap::ChangeGameState(Vantrel::EGamestate::Game);
    }
}

void CharacterSpawnSystem::SpawnEnemy(bool isMainEnemy, engine::SceneObject* Point) {
    if (!isSpawn || !game) return;
    // The record goes to AddEnemy only after the copy exists, so the early returns below add no
    // half-filled entry to the list.
    auto record = game->NewEnemy();

    const engine::Template* tmpl = nullptr;
    engine::Transform* anchor = nullptr;
    if (isMainEnemy) {
        engine::SceneObject* truck = game->CarPlayer.get();
        if (!truck) return;
        tmpl = PrefabEnemy.get();
        anchor = &transform();
        // The main enemy uses this system's own object as its anchor. The offset is along the
        // world axes: a truck at (0, 0, 50) puts the enemy at (0, 7, -50), with the anchor's
        // rotation.
        anchor->setPosition(truck->transform().position() + engine::Vec3(0, 7, -100));
    } else {
        if (!Point) return;
        tmpl = PrefabEnemyLiitle.get();
        anchor = &Point->transform();
        // This moves the hatching object itself, not a copy of its position: a shell at height 1
        // is lifted to 4 and the enemy appears there, upright.
        anchor->setPosition(anchor->position() + engine::Vec3(0, 3, 0));
        anchor->setRotation(engine::kIdentityRotation);
    }
    if (!tmpl) return;

    engine::SceneObject& copy = world().spawn(*tmpl, anchor->position(), anchor->rotation());
    record->EnemyObject = copy.ref();
    record->animator = engine::Ref<engine::Animator>(copy.findInChildren<engine::Animator>());
    record->isMainEnemy = isMainEnemy;
    game->AddEnemy(record);

    // The enemy is listed before the movement system is set up again and before the signal goes
    // out, so both can find its record.
    if (auto* movement = Bootstrap::GetSystem<MovementEmpitySystem>()) movement->OnInit();
    world().signals().get<SpawnCharactersSignal>().dispatch(copy);
    startRoutine(timeActiveSpawnEnemy());
}

void CharacterSpawnSystem::ReserveEnemies() {
    // One a frame from the next one: the level's first frame stays light.
    if (PrefabEnemy) world().reserveCopiesOverFrames(*PrefabEnemy, 1);
    // The layout must already be in game->Level; without one only the main enemy is reserved.
    engine::SceneObject* layout = game ? game->Level.get() : nullptr;
    const auto* data = layout ? layout->find<LevelDATACompoent>() : nullptr;
    if (!data || !data->isSpawnLittleEnemy) return;
    // A shell flies every 5 s while at most two enemies live: a fight hatches four or five
    // little ones, and a hit one loses armour, so it is not reused.
    if (PrefabEnemyLiitle) world().reserveCopiesOverFrames(*PrefabEnemyLiitle, 6);
    if (auto* shooting = Bootstrap::GetSystem<ShootEmpitySystem>()) shooting->ReserveShells();
}

engine::Routine CharacterSpawnSystem::timeActiveSpawnEnemy() {
    // Requests made during this second return at the isSpawn check and are dropped, not queued.
    isSpawn = false;
    co_await engine::seconds(1.0);
    isSpawn = true;
}

} // namespace ironroad

#pragma once
// Places the truck, waits in the start state for the first tap (which spawns the main enemy
// and enters Game), spawns little enemies on request, and keeps the enemy registry.
// Spawning closes for 1 s of game time after every spawn.

#include "engine/Assets.h"
#include "engine/Routine.h"
#include "framework/GameSystem.h"
#include "framework/IIniting.h"
#include "framework/IUpdating.h"

#include <memory>

namespace ironroad {

class ControllLevelInfinityDistanceSystem;

class CharacterSpawnSystem : public Vantrel::GameSystem, public Vantrel::IIniting, public Vantrel::IUpdating {
    IRONROAD_CLASS(CharacterSpawnSystem, Vantrel::GameSystem)
public:
    static void bind(engine::ClassBuilder<CharacterSpawnSystem>& c);

    void OnInit() override;
    void OnUpdate() override;
    void SpawnPlayer();
    /// `Point` (ignored for the main enemy) is the object a little enemy hatches from.
    void SpawnEnemy(bool isMainEnemy, engine::SceneObject* Point);
    /// Builds ahead, on the start screen, the enemies the fight of the placed layout spawns (and
    /// the shells little enemies hatch from), so that the fight itself builds none.
    void ReserveEnemies();

    std::shared_ptr<const engine::Template> PrefabPlayer;
    std::shared_ptr<const engine::Template> PrefabEnemyLiitle;
    std::shared_ptr<const engine::Template> PrefabEnemy;
    engine::Ref<ControllLevelInfinityDistanceSystem> controllerLevelDistance;
    bool isSpawn = true;

private:
    engine::Routine timeActiveSpawnEnemy();
};

} // namespace ironroad

// Each level layout the LevelSpawnSystem names: an end point the endless road extends from, one
// place for the truck, a trigger that spawns the next layout, the level settings and ground.

#include "engine/validation/TreeQueries.h"
#include "game/level/LevelDATACompoent.h"
#include "game/level/LevelSpawnSystem.h"
#include "game/level/SpawnPointComponent.h"
#include "game/level/TriggerLevelComponent.h"
#include "game/validation/GameChecks.h"
#include "game/validation/GameScene.h"

namespace ironroad::validation {
namespace {

using namespace engine::validation;

// Counts the truck's places under root. The comparison adds 1 for a "Player" point and 0 for one
// with another tagObject.
int playerPoints(const engine::SceneObject& root) {
    int n = 0;
    for (const engine::SceneObject* o : objectsWith<SpawnPointComponent>(root, true)) n += o->find<SpawnPointComponent>()->tagObject == "Player";
    return n;
}

// scenePoints is the number of truck places in the scene itself; the place may come from there or
// from the layout.
void checkLayout(engine::SceneCheck& scene, const engine::SceneObject& root, int scenePoints) {
    if (!childNamed(root, "PointEndLevel")) scene.fault(root, "no direct child \"PointEndLevel\": the endless road cannot extend this layout");
    // The sum must be exactly 1. A scene point plus one in the layout gives 2 and a fault, while 0
    // in the scene and 1 in the layout passes.
    const int points = scenePoints + playerPoints(root);
    if (points == 0) scene.fault(root, "no SpawnPointComponent with tagObject \"Player\" (in the layout or the scene): no truck is placed");
    if (points > 1) scene.fault(root, "more than one SpawnPointComponent with tagObject \"Player\": one truck is placed per point");
    bool trigger = false;
    // The component and the trigger collider must be on the same object; one such pair is enough
    // for the layout.
    for (const engine::SceneObject* o : objectsWith<TriggerLevelComponent>(root, true)) trigger = trigger || hasCollider(*o, true);
    if (!trigger) scene.fault(root, "no TriggerLevelComponent on a trigger collider: the road ends after this layout");
    if (const LevelDATACompoent* data = root.find<LevelDATACompoent>(); !data)
        scene.fault(root, "no LevelDATACompoent on the root: enemies get no health from the level");
    else if (data->countEnemys != 0)
        scene.fault(root, "LevelDATACompoent.countEnemys: must start at 0 (the first enemy spawned is the main one)");
    // Tag, active state and a non-trigger collider must meet on one object. A tagged parent whose
    // collider sits on a child does not count as ground.
    auto ground = [](const engine::SceneObject& o) { return o.activeInHierarchy() && o.tag() == "Ground" && hasCollider(o, false); };
    if (!findObject(root, ground)) scene.fault(root, "no collider tagged \"Ground\": the enemy's shells never land");
}

} // namespace

void checkLevelLayouts(engine::SceneCheck& scene) {
    const GameScene& game = scene.facts<GameScene>();
    // Null for a scene that is not a game scene or has no level system in its states; both end the
    // check.
    const LevelSpawnSystem* levels = game.isGame ? game.system<LevelSpawnSystem>() : nullptr;
    if (!levels) return;
    const engine::SceneObject& at = levels->object();
    if (game.layouts.empty()) scene.fault(at, "LevelSpawnSystem.PrefabLevel: empty; at least one level layout is needed");
    int scenePoints = 0;
    // Counted once, before the loop, because the same scene points are added to each layout's own.
    for (const auto& r : scene.roots()) scenePoints += playerPoints(*r);
    // The layouts are in PrefabLevel's order with empty entries kept, so i can be printed as the
    // index of the entry to correct.
    for (std::size_t i = 0; i < game.layouts.size(); ++i) {
        if (game.layouts[i])
            checkLayout(scene, *game.layouts[i], scenePoints);
        else
            scene.fault(at, "LevelSpawnSystem.PrefabLevel[" + std::to_string(i) + "]: not a template");
    }
}

} // namespace ironroad::validation

/*
 * Gathers once what the game's checks share. The constructor first decides whether this is a game
 * scene and, if not, stops with the defaults. Otherwise it picks the object for homeless faults
 * and builds each level layout, noting whether one spawns little enemies.
 */
#include "game/validation/GameScene.h"

#include "engine/physics/Collider.h"
#include "engine/validation/TreeQueries.h"
#include "game/level/CharacterSpawnSystem.h"
#include "game/level/LevelDATACompoent.h"
#include "game/level/LevelSpawnSystem.h"

namespace ironroad::validation {

using engine::validation::objectsWith;

GameScene::GameScene(engine::SceneCheck& scene) : states(scene.facts<Vantrel::StateLayout>()) {
    isGame =
        !objectsWith<LevelSpawnSystem>(scene.roots(), false).empty() || !objectsWith<CharacterSpawnSystem>(scene.roots(), false).empty();
    if (!isGame) return;
    // front() has a root to return, because isGame needed an object found under the roots.
    top = states.installers.empty() ? scene.roots().front().get() : states.installers.front();
    if (const LevelSpawnSystem* levels = system<LevelSpawnSystem>()) {
        for (const auto& tmpl : levels->PrefabLevel) {
            const engine::SceneObject* root = tmpl ? &scene.build(*tmpl) : nullptr;
            // A null is stored too, so positions in layouts match PrefabLevel and
            // checkLevelLayouts can report the right index.
            layouts.push_back(root);
            if (!root) continue;
            const LevelDATACompoent* data = root->find<LevelDATACompoent>();
            shoots = shoots || (data && data->isSpawnLittleEnemy);
        }
    }
}

bool hasCollider(const engine::SceneObject& object, bool trigger) {
    for (const auto& c : object.components())
        if (const auto* collider = dynamic_cast<const engine::Collider*>(c.get()); collider && collider->isTrigger == trigger) return true;
    return false;
}

} // namespace ironroad::validation

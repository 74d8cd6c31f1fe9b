// What a game scene holds besides its systems: one LevelSpawnSystem, the analytics bridge
// that reports level progression, and a camera.

#include "analytics/GAComponent.h"
#include "engine/camera/Camera.h"
#include "engine/validation/TreeQueries.h"
#include "game/level/LevelSpawnSystem.h"
#include "game/validation/GameChecks.h"
#include "game/validation/GameScene.h"

namespace ironroad::validation {

using engine::validation::objectsWith;

void checkSceneParts(engine::SceneCheck& scene) {
    if (!scene.facts<GameScene>().isGame) return;
    auto levels = objectsWith<LevelSpawnSystem>(scene.roots(), false);
    if (levels.size() > 1) scene.fault(*levels[1], "a second LevelSpawnSystem (the scene holds exactly one)");
    if (objectsWith<GAComponent>(scene.roots(), true).empty())
        scene.sceneFault("no GAComponent in this scene: level progression cannot be reported");
    if (objectsWith<engine::Camera>(scene.roots(), true).empty())
        scene.sceneFault("no Camera in this scene: nothing is seen and the aim has no ray");
}

} // namespace ironroad::validation

#pragma once
// The game's checks, each in its own file; GameValidators.cpp lists them.

namespace engine {
class SceneCheck;
}

namespace ironroad::validation {

void checkStateSystems(engine::SceneCheck& scene);
void checkSceneParts(engine::SceneCheck& scene);
void checkLevelLayouts(engine::SceneCheck& scene);
void checkEnemyLooks(engine::SceneCheck& scene);
void checkTruck(engine::SceneCheck& scene);
void checkSpawnedEnemies(engine::SceneCheck& scene);
void checkProjectiles(engine::SceneCheck& scene);
void checkCameras(engine::SceneCheck& scene);
void checkGameScreens(engine::SceneCheck& scene);

} // namespace ironroad::validation

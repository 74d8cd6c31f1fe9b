/*
 * Registers the game's checks, each under a display name, with the validator list. A new check
 * needs its declaration in GameChecks.h and an entry here, or this list does not hold it.
 */
#include "game/validation/GameValidators.h"

#include "engine/validation/SceneCheck.h"
#include "game/validation/GameChecks.h"

namespace ironroad {

void addGameValidators(engine::ValidatorList& list) {
    list.add("game systems", validation::checkStateSystems);
    list.add("game scene parts", validation::checkSceneParts);
    list.add("level layouts", validation::checkLevelLayouts);
    list.add("enemy looks", validation::checkEnemyLooks);
    list.add("truck", validation::checkTruck);
    list.add("spawned enemies", validation::checkSpawnedEnemies);
    list.add("projectiles", validation::checkProjectiles);
    list.add("cameras", validation::checkCameras);
    list.add("game screens", validation::checkGameScreens);
}

} // namespace ironroad

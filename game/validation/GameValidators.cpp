/*
 * Pairs each check declared in GameChecks.h with a display name and adds them to the validator
 * list in one call. A new check needs a declaration there and an entry here to join the list.
 */
#include "game/validation/GameValidators.h"

#include "engine/validation/SceneCheck.h"
#include "game/validation/GameChecks.h"

namespace ironroad {

void addGameValidators(engine::ValidatorList& list) {
    list.add({
        {"game systems", validation::checkStateSystems},
        {"game scene parts", validation::checkSceneParts},
        {"level layouts", validation::checkLevelLayouts},
        {"enemy looks", validation::checkEnemyLooks},
        {"truck", validation::checkTruck},
        {"spawned enemies", validation::checkSpawnedEnemies},
        {"projectiles", validation::checkProjectiles},
        {"cameras", validation::checkCameras},
        {"game screens", validation::checkGameScreens},
    });
}

} // namespace ironroad

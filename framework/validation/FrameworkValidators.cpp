/*
 * Adds the framework's six scene checks to an engine validator list in one call, each as a label
 * paired with the function that inspects a SceneCheck and reports faults to it.
 */
#include "framework/validation/FrameworkValidators.h"

#include "engine/validation/SceneCheck.h"
#include "framework/validation/FrameworkChecks.h"

namespace Vantrel {

void addFrameworkValidators(engine::ValidatorList& list) {
    list.add({
        {"game state installer", validation::checkInstallers},
        {"game state keys", validation::checkStateKeys},
        {"game system placement", validation::checkSystemPlacement},
        {"game state names", validation::checkStateNames},
        {"bootstrap", validation::checkBootstrap},
        {"screens", validation::checkScreens},
    });
}

} // namespace Vantrel

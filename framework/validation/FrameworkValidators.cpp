/*
 * Registers the framework's scene checks in the caller's list, each under its own label; no scene
 * is looked at here, because just the function pointers are handed over.
 */
#include "framework/validation/FrameworkValidators.h"

#include "engine/validation/SceneCheck.h"
#include "framework/validation/FrameworkChecks.h"

namespace Vantrel {

void addFrameworkValidators(engine::ValidatorList& list) {
    list.add("game state installer", validation::checkInstallers);
    list.add("game state keys", validation::checkStateKeys);
    list.add("game system placement", validation::checkSystemPlacement);
    list.add("game state names", validation::checkStateNames);
    list.add("bootstrap", validation::checkBootstrap);
    list.add("screens", validation::checkScreens);
}

} // namespace Vantrel

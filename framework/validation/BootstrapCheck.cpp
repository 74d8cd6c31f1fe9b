// A scene with states needs a Bootstrap to enter them, and the Bootstrap its config.

#include "engine/validation/TreeQueries.h"
#include "framework/Bootstrap.h"
#include "framework/validation/FrameworkChecks.h"
#include "framework/validation/StateLayout.h"

namespace Vantrel::validation {

void checkBootstrap(engine::SceneCheck& scene) {
    const StateLayout& states = scene.facts<StateLayout>();
    if (!states.installer) return;
    auto bootstraps = engine::validation::objectsWith<Bootstrap>(scene.roots(), true);
    if (bootstraps.empty()) scene.fault(*states.installers.front(), "no Bootstrap in this scene: no state is ever entered");
    for (const engine::SceneObject* b : bootstraps)
        if (!b->find<Bootstrap>()->config) scene.fault(*b, "Bootstrap.config: not set (the systems' configuration asset)");
}

} // namespace Vantrel::validation

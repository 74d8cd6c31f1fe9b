// One GameStateInstaller per scene that holds game systems: without one no system ever runs.

#include "framework/validation/FrameworkChecks.h"
#include "framework/validation/StateLayout.h"

namespace Vantrel::validation {

void checkInstallers(engine::SceneCheck& scene) {
    const StateLayout& states = scene.facts<StateLayout>();
    if (states.installers.empty()) {
        if (!states.systemObjects.empty())
            scene.fault(*states.systemObjects.front(),
                        "a game system in a scene without a GameStateInstaller: no system of this scene ever runs");
        return;
    }
    const std::string first = scene.pathOf(*states.installers.front());
    for (std::size_t i = 1; i < states.installers.size(); ++i)
        scene.fault(*states.installers[i], "a second GameStateInstaller (the scene needs exactly one, on '" + first + "')");
}

} // namespace Vantrel::validation

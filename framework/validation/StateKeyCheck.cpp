// The setup objects the installer collects: each names one state, and no key twice.

#include "framework/validation/FrameworkChecks.h"
#include "framework/validation/StateLayout.h"

namespace Vantrel::validation {

void checkStateKeys(engine::SceneCheck& scene) {
    const StateLayout& states = scene.facts<StateLayout>();
    if (!states.installer) return;
    for (int i = 0; i < states.unnamedSetupers; ++i)
        scene.fault(*states.installers.front(),
                    "GameStateInstaller.gameStateSetupers: an entry that is not a GameStateSetuper of this scene");
    for (const StateLayout::State& s : states.dropped)
        scene.fault(*s.object, "GameStateSetuper.type: the state key " + s.key + " is already used by '" +
                                   scene.pathOf(*states.state(s.key)->object) + "'");
}

} // namespace Vantrel::validation

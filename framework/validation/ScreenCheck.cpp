// The UIManager shows screens over its background; each state has at most one screen.

#include "engine/validation/TreeQueries.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIScreen.h"
#include "framework/validation/FrameworkChecks.h"
#include "framework/validation/StateLayout.h"

#include <map>

namespace Vantrel::validation {

using engine::validation::objectsWith;

void checkScreens(engine::SceneCheck& scene) {
    // Screens are matched to game states, so a scene without an active installer is not held to
    // these rules.
    if (!scene.facts<StateLayout>().installer) return;
    for (const engine::SceneObject* m : objectsWith<UIManager>(scene.roots(), true))
        if (!m->find<UIManager>()->backgroundScreen) scene.fault(*m, "UIManager.backgroundScreen: not set to an Image of this scene");
    // Maps a state's name to the first active object whose screen claims it.
    std::map<std::string, const engine::SceneObject*> screens;
    for (const engine::SceneObject* n : objectsWith<UIScreen>(scene.roots(), true)) {
        const std::string key = to_string(n->find<UIScreen>()->Type());
        // emplace leaves a taken key as it is, so `it` still points at the first screen: with
        // three screens for one state, the second and the third are both reported against the
        // first.
        if (auto [it, fresh] = screens.emplace(key, n); !fresh)
            scene.fault(*n, "a second screen for the state " + key + " (the first is '" + scene.pathOf(*it->second) + "')");
    }
}

} // namespace Vantrel::validation

// A game system runs only as the first system on a direct child of a state's setup object, and
// only one system of each class does.

#include "framework/GameSystem.h"
#include "framework/validation/FrameworkChecks.h"
#include "framework/validation/StateLayout.h"

namespace Vantrel::validation {

void checkSystemPlacement(engine::SceneCheck& scene) {
    const StateLayout& states = scene.facts<StateLayout>();
    for (const StateLayout::Extra& e : states.extras) {
        const std::string cls = e.system->classInfo().name();
        if (e.firstOnObject)
            scene.fault(*e.object, cls + ": a second system on one object; only the first one (" + e.firstOnObject->classInfo().name() +
                                       ") belongs to the state");
        else
            scene.fault(*e.object, cls + ": a second system of this class (the first is on '" + scene.pathOf(*e.firstOfClassOn) + "')");
    }
    for (const engine::SceneObject* o : states.misplaced)
        scene.fault(*o, systemOn(*o)->classInfo().name() + ": not on a direct child of a state's setup object, so it never runs");
}

} // namespace Vantrel::validation

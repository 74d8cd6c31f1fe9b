// Every state the installer starts with and every state a setup object names (its allowed
// transitions, its sub-states) has a setup object in the scene.

#include "framework/GameStateInstaller.h"
#include "framework/GameStateSetuper.h"
#include "framework/validation/FrameworkChecks.h"
#include "framework/validation/StateLayout.h"

namespace Vantrel::validation {

void checkStateNames(engine::SceneCheck& scene) {
    const StateLayout& states = scene.facts<StateLayout>();
    if (!states.installer) return;
    // Keys are compared as text through to_string, the form StateLayout keeps in State::key. A
    // missing state is reported at each place that names it, so two setup objects with a
    // transition to it give two faults.
    auto need = [&](const engine::SceneObject& at, const std::string& where, EGamestate key) {
        if (!states.state(to_string(key))) scene.fault(at, where + ": the state " + to_string(key) + " has no setup object in this scene");
    };
    const engine::SceneObject& at = *states.installers.front();
    const GameStateInstaller& installer = *states.installer;
    // Only the start-up setting in use is checked: firstGameState may name a missing state while
    // useArray is on.
    if (installer.useArray) {
        if (installer.gameStatesOrder.empty())
            scene.fault(at, "GameStateInstaller.gameStatesOrder: empty while useArray is on (no first state)");
        for (EGamestate k : installer.gameStatesOrder) need(at, "GameStateInstaller.gameStatesOrder", k);
    } else {
        need(at, "GameStateInstaller.firstGameState", installer.firstGameState);
    }
    // Setup objects in `dropped` are not visited, so the states named by a duplicate are not
    // looked up.
    for (const StateLayout::State& s : states.states) {
        for (EGamestate k : s.setup->AllowedTransitions()) need(*s.object, "GameStateSetuper.allowedTransitions", k);
        // The two sub-state lists count only while UseAdditionalStates() is on; the transitions
        // above are checked either way.
        if (!s.setup->UseAdditionalStates()) continue;
        for (EGamestate k : s.setup->AdditionalStatesInTheBegining()) need(*s.object, "GameStateSetuper.additionalStatesInTheBegining", k);
        for (EGamestate k : s.setup->AdditionalStatesInTheEnd()) need(*s.object, "GameStateSetuper.additionalStatesInTheEnd", k);
    }
}

} // namespace Vantrel::validation

/*
 * Builds the state machine from the setup objects in two passes, states first and sub-state links
 * second, and later moves it from state to state. Installation happens in onFirstRun and only
 * selects the first state; entering it waits for OnGameStartEvent, which leads to ActivateStates.
 * ChangeGameState is the common path for the remaining start-up states and for
 * OnStateChangedEvent. Both work on the machine kept in fsm, so installation has to come first.
 */
#include "framework/GameStateInstaller.h"

#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "framework/Bootstrap.h"
#include "framework/GameSystem.h"

#include <typeindex>

namespace Vantrel {

void GameStateInstaller::bind(engine::ClassBuilder<GameStateInstaller>& c) {
    c.runOrder(10);
    c.field("useArray", &GameStateInstaller::useArray);
    c.field("getFromScene", &GameStateInstaller::getFromScene);
    c.field("gameStatesOrder", &GameStateInstaller::gameStatesOrder);
    c.field("firstGameState", &GameStateInstaller::firstGameState);
    c.field("gameStateSetupers", &GameStateInstaller::gameStateSetupers);
}

void GameStateInstaller::onFirstRun() {
    InstallGameStates(fsm, statesOrder);
    // The listeners hold a handle instead of this, so an event raised after the component is gone
    // finds null and does nothing.
    auto self = ref<GameStateInstaller>();
    Bootstrap::OnGameStartEvent.add([self] {
        if (GameStateInstaller* installer = self.get()) installer->ActivateStates();
    });
    Bootstrap::OnStateChangedEvent.add([self](EGamestate type) {
        if (GameStateInstaller* installer = self.get()) installer->ChangeGameState(type);
    });
}

std::vector<GameStateSetuper*> GameStateInstaller::collectSetupers() const {
    // The scene search takes precedence: with getFromScene on, gameStateSetupers is not read at
    // all.
    if (getFromScene) return world().findAll<GameStateSetuper>();
    std::vector<GameStateSetuper*> out;
    for (std::size_t i = 0; i < gameStateSetupers.size(); ++i) {
        if (GameStateSetuper* s = gameStateSetupers[i].get())
            out.push_back(s);
        else
            engine::log::error(engine::formatText("GameStateInstaller on '{0}': field 'gameStateSetupers[{1}]' names no setup object",
                                                  {object().path(), std::to_string(i)}));
    }
    return out;
}

void GameStateInstaller::InstallGameStates(std::unique_ptr<Machine>& machine, std::vector<EGamestate>& order) {
    const std::string where = object().path();
    if (useArray)
        order = gameStatesOrder;
    else
        order = {firstGameState};
    machine = std::make_unique<Machine>();

    std::vector<GameStateSetuper*> setupers = collectSetupers();
    // Shared by all setup objects, so a system class is unique across the whole scene, not per
    // state. A class placed under two states serves only the one installed first.
    std::vector<std::pair<std::type_index, engine::Ref<GameSystem>>> systemMap;
    std::vector<GameStateSetuper*> installed; // the setup objects whose state is in the machine

    for (GameStateSetuper* setuper : setupers) {
        bool duplicate = false;
        // The first setup object of a type wins. With types A, B, A the third is skipped before
        // its children are looked at, so its systems never enter systemMap and cannot block later
        // ones.
        for (GameStateSetuper* other : installed)
            if (other->Type() == setuper->Type()) {
                engine::log::error(
                    engine::formatText("GameStateInstaller: the setup object '{0}' is left out: '{1}' already sets up state {2}",
                                       {setuper->object().path(), other->object().path(), to_string(setuper->Type())}));
                duplicate = true;
                break;
            }
        if (duplicate) continue;

        std::vector<engine::Component*> stateSystems;
        engine::Transform& t = setuper->transform();
        for (std::size_t i = 0; i < t.childCount(); ++i) {
            engine::SceneObject& child = t.child(i).object();
            if (!child.activeSelf()) continue;
            GameSystem* system = child.find<GameSystem>();
            if (!system) continue;
            // typeid of the dereferenced pointer gives the concrete class; the key would otherwise
            // be GameSystem for every system.
            std::type_index cls(typeid(*system));
            const engine::Ref<GameSystem>* known = nullptr;
            for (auto& [k, s] : systemMap)
                if (k == cls) known = &s;
            // known points into systemMap, so it must be used before the emplace_back below, which
            // may move the elements.
            if (known) {
                engine::log::error(engine::formatText(
                    "GameStateInstaller: the system {0} on '{1}' is left out: '{2}' already is the {0} of the scene",
                    {system->classInfo().name(), child.path(), known->get() ? (*known)->object().path() : std::string("?")}));
                continue;
            }
            systemMap.emplace_back(cls, system->ref<GameSystem>());
            stateSystems.push_back(system);
        }
        std::vector<EGamestate> extraScreens;
        if (setuper->UseAdditionalScreens()) extraScreens = setuper->AdditionalScreens();
        auto state = std::make_shared<GameState>(setuper->Type(), setuper->IsRestarting(), std::move(extraScreens), stateSystems);
        machine->AddState(setuper->Type(), std::move(state), setuper->AllowedTransitions());
        installed.push_back(setuper);
    }

    // Sub-states are looked up once every state exists: any setup object may name any other.
    auto lookUp = [&](const GameStateSetuper& setuper, const std::vector<EGamestate>& keys, const char* field) {
        // The result borrows pointers from the states the machine holds. Unknown keys leave no
        // null behind: {A, X, C} with no setup object for X gives {A, C}.
        std::vector<GameState*> out;
        for (EGamestate key : keys) {
            bool found = false;
            for (auto& [k, s] : machine->states)
                if (k == key) {
                    out.push_back(s.get());
                    found = true;
                }
            if (!found)
                engine::log::error(engine::formatText("GameStateSetuper on '{0}': field '{1}' names state {2}, which has no setup object",
                                                      {setuper.object().path(), field, to_string(key)}));
        }
        return out;
    };
    for (GameStateSetuper* setuper : installed) {
        if (!setuper->UseAdditionalStates()) continue;
        std::shared_ptr<GameState> state = machine->GetState(setuper->Type());
        state->ContactStates(lookUp(*setuper, setuper->AdditionalStatesInTheBegining(), "additionalStatesInTheBegining"),
                             lookUp(*setuper, setuper->AdditionalStatesInTheEnd(), "additionalStatesInTheEnd"));
    }

    // An empty order has no element 0 to select, so SetState is skipped and ActivateStates later
    // returns without entering anything.
    if (useArray && gameStatesOrder.empty())
        engine::log::error(engine::formatText(
            "GameStateInstaller on '{0}': field 'gameStatesOrder' is empty while 'useArray' is on; no state is entered", {where}));
    else
        machine->SetState(useArray ? gameStatesOrder[0] : firstGameState);

    // Published last, once sub-states are joined and the first state is selected.
    // InjectionsInstaller takes its systems from this registry, so a system left out above gets no
    // injected records.
    Bootstrap::gameStates = machine->GetAllStates();
    Bootstrap::systems = std::move(systemMap);
    Bootstrap::currentState = machine->State;
}

void GameStateInstaller::ActivateStates() {
    if (!fsm || !fsm->State) return; // nothing was selected (reported at installation)
    // The first state is already selected, so it is entered directly; ChangeGameState would first
    // try to leave it. With the order A, B, C this enters A, then changes to B and to C. With
    // useArray off the order has one entry and the loop does not run.
    fsm->State->Activate();
    for (std::size_t i = 1; i < statesOrder.size(); ++i) ChangeGameState(statesOrder[i]);
}

void GameStateInstaller::ChangeGameState(EGamestate type) {
    if (!fsm || !fsm->State) {
        engine::log::error("GameStateInstaller: no state is installed; the change to " + to_string(type) + " is ignored");
        return;
    }
    // Held across the change: the state left must outlive its own OnDispose calls.
    std::shared_ptr<GameState> leaving = fsm->State;
    // Leaving comes before the machine is asked, so a refused change still leaves and re-enters
    // the same state: a restarting one is disposed and initialised again, while a non-restarting
    // one reopens its screens without a new OnInit.
    leaving->Deactivate(false);
    fsm->ChangeState(type);
    // A copy keeps this state alive through Activate even if an OnInit changes state and
    // fsm->State is reassigned meanwhile.
    std::shared_ptr<GameState> entering = fsm->State;
    entering->Activate();
    // Read again: an OnInit may have changed state itself, and the newest change stands.
    Bootstrap::currentState = fsm->State;
}

} // namespace Vantrel

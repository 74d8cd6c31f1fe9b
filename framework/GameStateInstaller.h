#pragma once
// Turns the scene's setup objects into running states (run order 10, one per scene): builds one
// GameState per GameStateSetuper, hands them to its state machine, joins sub-states, selects the
// first state and publishes states and systems in Bootstrap's registry. It then carries out
// every state change: leave the current state, ask the machine, enter whatever state it holds
// (the same one again when it refused), publish it as Bootstrap::currentState.
//
// A state's systems: for each direct child of its setup object whose own active flag is on, the
// first component derived from GameSystem. Configuration faults (two setup objects of one type,
// two systems of one class, a key that names no state, an empty start-up order) are reported
// with the object and field and the offending entry is left out.

#include "engine/Component.h"
#include "framework/EGamestate.h"
#include "framework/FSMProcessor.h"
#include "framework/GameState.h"
#include "framework/GameStateSetuper.h"

#include <memory>
#include <vector>

namespace Vantrel {

class GameStateInstaller : public engine::Component {
    IRONROAD_CLASS(GameStateInstaller, engine::Component)
public:
    using Machine = FSMProcessor<EGamestate, std::shared_ptr<GameState>>;

    static void bind(engine::ClassBuilder<GameStateInstaller>& c);

    // Authored.
    /// true: the states of gameStatesOrder are entered in turn at start-up; false: only firstGameState.
    bool useArray = false;
    /// true: every setup object on an active object of the scene; false: gameStateSetupers.
    bool getFromScene = true;
    std::vector<EGamestate> gameStatesOrder;
    EGamestate firstGameState{};
    std::vector<engine::Ref<GameStateSetuper>> gameStateSetupers;

    /// The state machine, created when the installer first runs.
    std::unique_ptr<Machine> fsm;
    /// The start-up order in force.
    std::vector<EGamestate> statesOrder;

    /// Computes `order` and creates `machine`, then builds and publishes the states.
    void InstallGameStates(std::unique_ptr<Machine>& machine, std::vector<EGamestate>& order);
    /// Listener of OnGameStartEvent: enters the first state, then changes through the rest of
    /// statesOrder (straight here: lastState is not touched, no event is raised).
    void ActivateStates();
    /// Listener of OnStateChangedEvent: one state change.
    void ChangeGameState(EGamestate type);

protected:
    void onFirstRun() override;

private:
    std::vector<GameStateSetuper*> collectSetupers() const;
};

} // namespace Vantrel

#pragma once
// The hub of the framework, one component per scene (run order 500). Its class-wide registry
// lives for the process and survives scene reloads: the installed states and the current one,
// the systems by class, the records to inject and four events that sequence start-up, state
// changes and saving.
//
// Start-up of a scene, by run order:
//   created      Bootstrap empties its four events (listeners of the previous scene's
//                components); UIManager registers the screens
//   first run 0  systems with a screen bind it
//   first run 10 GameStateInstaller builds and publishes the states, PlayerDataInstaller loads
//                the player record into itemsToInject, the pool installer fills the pools
//   first run 100 InjectionsInstaller listens to OnGamePreStartEvent
//   first run 500 Bootstrap appends `config` and a new GameData to itemsToInject, raises
//                OnGamePreStartEvent (injection) and OnGameStartEvent (the first state is entered)
// Then every frame the per-frame pass of currentState runs after the per-frame steps of all
// components of lower run order, and every physics step its per-physics-step pass.
//
// Events call their listeners synchronously in the order they were added; the framework's
// components add theirs at their first run and never remove them.
//
// OnSaveEvent is raised by GameRestart and also whenever the application is paused or loses
// focus: a phone may end a paused application without a word, and the progress must not go
// with it.

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/SignalHub.h"
#include "framework/EGamestate.h"
#include "framework/GameConfig.h"
#include "framework/GameState.h"
#include "framework/GameSystem.h"

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

namespace Vantrel {

class Bootstrap final : public engine::Component {
    IRONROAD_CLASS(Bootstrap, engine::Component)
public:
    static void bind(engine::ClassBuilder<Bootstrap>& c);

    /// The configuration asset handed to every system; authored and required.
    std::shared_ptr<GameConfig> config;

    // --- the registry (class-wide, for the whole process) ----------------------------------
    /// The state current when the latest change was requested; 0 until the first request.
    static inline EGamestate lastState{};
    /// The state whose systems run; set by the state installer.
    static inline std::shared_ptr<GameState> currentState;
    /// Every installed state, in installation order.
    static inline std::vector<std::shared_ptr<GameState>> gameStates;
    /// Every system of the scene by its concrete class, in the order the installer added them.
    /// Weak handles: a system of an unloaded scene reads as absent.
    static inline std::vector<std::pair<std::type_index, engine::Ref<GameSystem>>> systems;
    /// The records handed to the systems; appended at every scene start, never emptied.
    static inline std::vector<std::shared_ptr<engine::Object>> itemsToInject;

    static inline engine::Signal<> OnSaveEvent;
    static inline engine::Signal<> OnGamePreStartEvent;
    static inline engine::Signal<> OnGameStartEvent;
    static inline engine::Signal<EGamestate> OnStateChangedEvent;

    // --- class-wide operations -------------------------------------------------------------
    /// lastState = the current state's type, then raises OnStateChangedEvent: the state
    /// installer leaves the current state, asks its machine and enters the state it holds after
    /// (the same one again when the change is refused), all before this returns.
    static void ChangeGameState(EGamestate type);
    /// The system of class T exactly (not one of a derived class), or null when there is none.
    template <class T> static T* GetSystem() {
        for (auto& [cls, system] : systems)
            if (cls == std::type_index(typeid(T))) return static_cast<T*>(system.get());
        return nullptr;
    }
    /// Type of currentState; 0 before any state is installed.
    static EGamestate GetCurrentGamestate();
    static EGamestate GetLastGamestate() { return lastState; }
    /// Raises OnSaveEvent. Never waits on the storage: a save the store cannot write now
    /// stays in its memory and is written by a later save.
    static void SaveGame();
    /// Disposes every state (Deactivate(true), entered or not), saves, empties the object
    /// pools and loads scene `sceneIndex` at the end of the frame.
    static void GameRestart(int sceneIndex);

    /// Hooks run by GameRestart to empty the object pools, in the order they were first set;
    /// setting a name again replaces its hook (so a pool installer of every scene can set it),
    /// a null hook removes it. They are kept for the process.
    static void SetPoolsClearHook(const std::string& name, std::function<void()> hook);

    /// Empties the registry, the events and the pool hooks, and sets lastState back to 0: a
    /// test case calls it first so that it starts like a new process.
    static void ResetRegistry();

protected:
    void onCreated() override;
    void onFirstRun() override;
    void onFrame() override;
    void onPhysicsStep() override;
    void onFocusChanged(bool focused) override;
    void onPauseChanged(bool paused) override;

private:
    static inline std::vector<std::pair<std::string, std::function<void()>>> poolsClearHooks_;
};

} // namespace Vantrel

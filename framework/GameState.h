#pragma once
// One game state: its systems sorted once into one list per lifecycle step, and the sub-states
// entered and run with it.
//
// Entering (Activate) walks StatesIncludingSubstates and, member by member: opens the screens,
// empties the member's per-frame and per-physics-step lists and switches them on again after
// the current frame's per-frame steps and before the next frame's (a world continuation; at
// once when the frame is already past its per-frame steps), then runs OnInit unless the member
// is already initialised and not restarting. Entered between frames counts as entered at the
// start of the next one. Leaving (Deactivate(false)) disposes restarting
// members only; Deactivate(true) disposes this state's own systems unconditionally (restart).
//
// Hold every GameState in a std::shared_ptr: the deferred list switch keeps a weak handle. The
// sub-states given to ContactStates are states of the same machine and must live as long.
//
// A system whose component has been destroyed is skipped by every list, so nothing dangles.
// The passes index the live lists and read their size afresh at each step: a list replaced
// during a pass is followed from the same position in its new contents. They allocate nothing.

#include "engine/Component.h"
#include "framework/EGamestate.h"
#include "framework/IDisposing.h"
#include "framework/IFixedUpdating.h"
#include "framework/IGameSystem.h"
#include "framework/IIniting.h"
#include "framework/IUpdating.h"

#include <memory>
#include <span>
#include <vector>

namespace Vantrel {

class GameState : public std::enable_shared_from_this<GameState> {
public:
    /// One list entry: the system seen through one interface, and its component's life.
    template <class I> struct Slot {
        I* system = nullptr;
        engine::Component* component = nullptr;
        std::weak_ptr<engine::Component> owner;
        /// Still there: not freed and not destroyed (destroyed components linger to the frame's end).
        bool live() const { return system && !owner.expired() && !component->destroyed(); }
    };

    /// `systems`: components of the state, in order (null or non-system entries allowed: they
    /// become empty entries of Systems).
    GameState(EGamestate type, bool isRestarting, std::vector<EGamestate> additionalScreens,
              const std::vector<engine::Component*>& systems);
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;

    /// StatesIncludingSubstates becomes `statesInTheBegining`, the current list, `statesInTheEnd`.
    void ContactStates(const std::vector<GameState*>& statesInTheBegining, const std::vector<GameState*>& statesInTheEnd);
    void Activate();
    /// false: leave the state; true: dispose this state's own systems for a restart.
    void Deactivate(bool ignoreCheck);
    void RunUpdate();
    void RunFixedUpdate();

    const EGamestate Type;
    const bool isRestarting;
    bool isInited = false;

    std::vector<Slot<IGameSystem>> Systems; ///< system null where the component implements no step
    std::vector<Slot<IIniting>> InitingSystem;
    std::vector<Slot<IDisposing>> DisposingSystem;
    std::vector<Slot<IUpdating>> setupedUpdateSystems;
    std::vector<Slot<IFixedUpdating>> setupedFixedUpdateSystem;
    /// The lists in force: empty, or the prepared ones.
    std::span<const Slot<IUpdating>> UpdateSystems;
    std::span<const Slot<IFixedUpdating>> FixedUpdateSystems;
    /// This state alone at construction; sub-states around it after ContactStates.
    std::vector<GameState*> StatesIncludingSubstates;
    const std::vector<EGamestate> AdditionalScreens;

private:
    void Setup(const std::vector<engine::Component*>& systems);
    void HandleScreens(GameState& state);
    void PrepareUpdatingSystems(GameState& state);
    void HandleInit(GameState& state);
};

} // namespace Vantrel

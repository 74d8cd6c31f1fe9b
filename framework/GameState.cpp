/*
 * Sorts a state's components by interface once, at construction, and then drives the lifecycle
 * steps from those sorted vectors. The per-frame passes read spans that are either empty or views
 * of these vectors, so a state's updates are switched on and off without rebuilding anything.
 * Entering, leaving and both passes walk StatesIncludingSubstates but use each member's own lists
 * and isInited flag, so a sub-state shared by two states has one common initialisation status.
 * ContactStates must come before Activate for sub-states to take part.
 */
#include "framework/GameState.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "framework/ui/UIManager.h"

namespace Vantrel {

namespace {
// The cast goes sideways from the marker to a sibling interface, and because IGameSystem is a
// virtual base only dynamic_cast can do it. A system implementing IIniting and IUpdating therefore
// lands in both lists, in the order of the input.
template <class I> void collect(const std::vector<GameState::Slot<IGameSystem>>& systems, std::vector<GameState::Slot<I>>& out) {
    for (const auto& s : systems)
        if (s.system)
            if (I* i = dynamic_cast<I*>(s.system)) out.push_back({i, s.component, s.owner});
}
} // namespace

GameState::GameState(EGamestate type, bool restarting, std::vector<EGamestate> additionalScreens,
                     const std::vector<engine::Component*>& systems)
    : Type(type), isRestarting(restarting), AdditionalScreens(std::move(additionalScreens)) {
    StatesIncludingSubstates.push_back(this);
    Setup(systems);
}

void GameState::Setup(const std::vector<engine::Component*>& systems) {
    Systems.reserve(systems.size());
    for (engine::Component* c : systems) {
        Slot<IGameSystem> slot;
        // A null or non-system entry still yields an empty slot, so Systems keeps the size and
        // indices of the input; collect drops such slots.
        if (c) {
            slot.system = dynamic_cast<IGameSystem*>(c);
            if (slot.system) {
                slot.component = c;
                slot.owner = c->weak_from_this();
            }
        }
        Systems.push_back(std::move(slot));
    }
    collect(Systems, InitingSystem);
    collect(Systems, DisposingSystem);
    collect(Systems, setupedUpdateSystems);
    collect(Systems, setupedFixedUpdateSystem);
}

// Joins the given states only, not the sub-states they may have themselves. For state B, a call
// with {A} and {C} gives A, B, C; a second call adds around that result.
void GameState::ContactStates(const std::vector<GameState*>& statesInTheBegining, const std::vector<GameState*>& statesInTheEnd) {
    std::vector<GameState*> joined;
    joined.reserve(statesInTheBegining.size() + StatesIncludingSubstates.size() + statesInTheEnd.size());
    for (GameState* s : statesInTheBegining)
        if (s) joined.push_back(s);
    joined.insert(joined.end(), StatesIncludingSubstates.begin(), StatesIncludingSubstates.end());
    for (GameState* s : statesInTheEnd)
        if (s) joined.push_back(s);
    StatesIncludingSubstates = std::move(joined);
}

void GameState::Activate() {
    // Indexed: an OnInit that changes state re-enters the machine while this walk goes on.
    for (std::size_t i = 0; i < StatesIncludingSubstates.size(); ++i) {
        GameState& member = *StatesIncludingSubstates[i];
        HandleScreens(member);
        PrepareUpdatingSystems(member);
        HandleInit(member);
    }
}

void GameState::HandleScreens(GameState& state) {
    // Only the state being entered opens the screen of its own type. A sub-state contributes just
    // its additional screens, and one placed before this state opens them ahead of this call.
    if (&state == this) UIManager::OpenScreen(state.Type);
    for (EGamestate extra : state.AdditionalScreens) UIManager::OpenScreenAdditionaly(extra);
}

void GameState::PrepareUpdatingSystems(GameState& state) {
    // Emptied before anything else, so a state entered again runs no updates until the switch
    // below, and a pass now walking these spans sees size 0 and stops.
    state.UpdateSystems = {};
    state.FixedUpdateSystems = {};
    std::weak_ptr<GameState> weak = state.weak_from_this();
    engine::World* world = engine::World::currentOrNull();
    if (!world || weak.expired()) {
        // No frame loop to defer to (or no shared owner to come back to): switch on at once.
        engine::log::error("GameState " + to_string(state.Type) +
                           ": per-frame lists switched on at once (no world, or the state is not held by a shared_ptr)");
        // The spans view the vectors' storage without copying, so the prepared vectors must not
        // grow or be replaced while a span is in force.
        state.FixedUpdateSystems = state.setupedFixedUpdateSystem;
        state.UpdateSystems = state.setupedUpdateSystems;
        return;
    }
    if (world->perFrameStepsOver()) {
        // Entered after this frame's per-frame steps (a timed routine, a continuation, a late
        // step): an after-frame continuation queued from the continuations on would wait for
        // the next frame's per-frame steps, a frame too many. Nothing runs the lists before
        // the next frame, so switch them on now: its physics steps and per-frame pass run them.
        state.FixedUpdateSystems = state.setupedFixedUpdateSystem;
        state.UpdateSystems = state.setupedUpdateSystems;
        return;
    }
    world->afterFrame([weak = std::move(weak)] {
        if (std::shared_ptr<GameState> s = weak.lock()) {
            s->FixedUpdateSystems = s->setupedFixedUpdateSystem;
            s->UpdateSystems = s->setupedUpdateSystems;
        }
    });
}

void GameState::HandleInit(GameState& state) {
    // Only Deactivate(false) clears isInited, and only for restarting members, so a non-restarting
    // state runs OnInit on its first entry alone.
    if (!state.isRestarting && state.isInited) return;
    for (std::size_t i = 0; i < state.InitingSystem.size(); ++i)
        if (state.InitingSystem[i].live()) state.InitingSystem[i].system->OnInit();
    state.isInited = true;
}

void GameState::Deactivate(bool ignoreCheck) {
    // Sub-states are not visited and isInited is left as it is, so a caller restarting several
    // states has to call this on each of them.
    if (ignoreCheck) {
        for (std::size_t i = 0; i < DisposingSystem.size(); ++i)
            if (DisposingSystem[i].live()) DisposingSystem[i].system->OnDispose();
        return;
    }
    for (std::size_t m = 0; m < StatesIncludingSubstates.size(); ++m) {
        GameState& member = *StatesIncludingSubstates[m];
        // With the flag cleared below, leaving twice without an entry between does not dispose
        // twice.
        if (!member.isRestarting || !member.isInited) continue;
        for (std::size_t i = 0; i < member.DisposingSystem.size(); ++i)
            if (member.DisposingSystem[i].live()) member.DisposingSystem[i].system->OnDispose();
        member.isInited = false;
    }
}

void GameState::RunUpdate() {
    for (std::size_t m = 0; m < StatesIncludingSubstates.size(); ++m) {
        GameState& member = *StatesIncludingSubstates[m];
        for (std::size_t i = 0; i < member.UpdateSystems.size(); ++i) {
            const Slot<IUpdating>& slot = member.UpdateSystems[i];
            // Liveness is tested right before the call, because an earlier OnUpdate in this pass
            // may have destroyed this component.
            if (slot.live()) slot.system->OnUpdate();
        }
    }
}

void GameState::RunFixedUpdate() {
    for (std::size_t m = 0; m < StatesIncludingSubstates.size(); ++m) {
        GameState& member = *StatesIncludingSubstates[m];
        for (std::size_t i = 0; i < member.FixedUpdateSystems.size(); ++i) {
            const Slot<IFixedUpdating>& slot = member.FixedUpdateSystems[i];
            if (slot.live()) slot.system->OnFixedUpdate();
        }
    }
}

} // namespace Vantrel

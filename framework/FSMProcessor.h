#pragma once
// A small finite state machine: states by key, the current one, and for each key the keys that
// may follow it. It only records which state is current; entering and leaving are the caller's.
//
// Rule of transitions: a change from the current key C to K is allowed when C has no entry of
// allowed keys, or when C's entry contains K. AddState always creates an entry (an empty one
// allows no change out of the state); a key may list itself.
//
// Log lines: "State changed to {0}!" (info) for an allowed change, "Not allowed transition
// from {0} to {1}!" (error) for a refused one, with the keys' texts (an enumeration's name).
// Misuse (a key added twice, a key never added) is refused with an error line and changes
// nothing. Keys need only ==; states are kept by value (use a shared_ptr for objects).

#include "engine/Enum.h"
#include "engine/Log.h"
#include "engine/World.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Vantrel {

template <class TKey, class TState> class FSMProcessor {
public:
    FSMProcessor() = default;
    // Pending delayed changes refer back to the machine: it stays where it was built.
    FSMProcessor(const FSMProcessor&) = delete;
    FSMProcessor& operator=(const FSMProcessor&) = delete;

    /// The current state; default-constructed (empty) until one is selected.
    TState State{};
    /// The key of the current state; the default key until one is selected.
    TKey currentStateKey{};
    /// Every added state, in the order of addition.
    std::vector<std::pair<TKey, TState>> states;
    /// For each key that has an entry, the keys that may follow it.
    std::vector<std::pair<TKey, std::vector<TKey>>> allowedTransition;

    /// Adds `state` under `key` with its allowed successors (copied). False, with an error line,
    /// when the key was already added.
    bool AddState(const TKey& key, TState state, std::vector<TKey> allowedTransitions) {
        if (findState(key)) {
            engine::log::error("FSMProcessor: state " + keyText(key) + " was already added; the second one is ignored");
            return false;
        }
        states.emplace_back(key, std::move(state));
        return AddTransition(key, std::move(allowedTransitions));
    }

    /// Stores the allowed successors of `key`; one entry per key (a second is refused).
    bool AddTransition(const TKey& key, std::vector<TKey> allowedTransitions) {
        if (findEntry(key)) {
            engine::log::error("FSMProcessor: the transitions of " + keyText(key) + " were already added");
            return false;
        }
        allowedTransition.emplace_back(key, std::move(allowedTransitions));
        return true;
    }

    /// The state added under `key`; empty (with an error line) when it was never added.
    TState GetState(const TKey& key) const {
        if (const TState* s = findState(key)) return *s;
        engine::log::error("FSMProcessor: no state was added under " + keyText(key));
        return TState{};
    }

    /// A new array of every added state, in the order of addition.
    std::vector<TState> GetAllStates() const {
        std::vector<TState> out;
        out.reserve(states.size());
        for (const auto& [k, s] : states) out.push_back(s);
        return out;
    }

    /// True once a state is selected.
    bool HasState() const { return hasState_; }

    /// Selects the first state; does nothing once a state is selected. No check, no log line
    /// (other than an error for a key never added).
    void SetState(const TKey& key) {
        if (hasState_) return;
        const TState* s = findState(key);
        if (!s) {
            engine::log::error("FSMProcessor: cannot select " + keyText(key) + ": no state was added under it");
            return;
        }
        currentStateKey = key;
        State = *s;
        hasState_ = true;
    }

    /// The guarded change. True when the state changed (or was re-selected).
    bool ChangeState(const TKey& key) {
        if (const std::vector<TKey>* allowed = findEntry(currentStateKey)) {
            if (std::find(allowed->begin(), allowed->end(), key) == allowed->end()) {
                engine::log::error(engine::formatText("Not allowed transition from {0} to {1}!", {keyText(currentStateKey), keyText(key)}));
                return false;
            }
        }
        const TState* s = findState(key);
        if (!s) {
            engine::log::error("FSMProcessor: cannot change to " + keyText(key) + ": no state was added under it");
            return false;
        }
        engine::log::info(engine::formatText("State changed to {0}!", {keyText(key)}));
        State = *s;
        currentStateKey = key;
        hasState_ = true;
        return true;
    }

    /// ChangeState(key) after `delay` seconds of real time, on the main thread; at once when
    /// the delay is not positive. A change still pending when the machine goes is dropped.
    void ChangeState(const TKey& key, float delay) {
        if (!(delay > 0)) {
            ChangeState(key);
            return;
        }
        engine::World* world = engine::World::currentOrNull();
        if (!world) {
            engine::log::error("FSMProcessor: no world to wait in; changing to " + keyText(key) + " at once");
            ChangeState(key);
            return;
        }
        world->afterRealDelay(delay, [this, alive = std::weak_ptr<int>(alive_), key] {
            if (!alive.expired()) ChangeState(key);
        });
    }

    /// Text of a key in the log lines: to_string(key) found by lookup, an enumeration's
    /// registered name, the string itself, or what operator<< writes.
    static std::string keyText(const TKey& key) {
        if constexpr (requires { to_string(key); }) {
            return std::string(to_string(key));
        } else if constexpr (std::is_enum_v<TKey>) {
            return engine::enumName(key);
        } else if constexpr (std::is_convertible_v<const TKey&, std::string>) {
            return std::string(key);
        } else if constexpr (requires(std::ostream & os) { os << key; }) {
            std::ostringstream os;
            os << key;
            return os.str();
        } else {
            return "?";
        }
    }

private:
    const TState* findState(const TKey& key) const {
        for (const auto& [k, s] : states)
            if (k == key) return &s;
        return nullptr;
    }
    const std::vector<TKey>* findEntry(const TKey& key) const {
        for (const auto& [k, allowed] : allowedTransition)
            if (k == key) return &allowed;
        return nullptr;
    }

    bool hasState_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace Vantrel

#pragma once
// The game states of one scene as its GameStateInstaller would set them up, read from the
// objects the scene builder built for --validate: the setup objects it collects, one state per
// key, and each state's systems (the first GameSystem of every direct child of the setup object
// whose own flag is on). What the installer would leave out or never run is kept too, for the
// checks that name it. Facts of a SceneCheck: scene.facts<StateLayout>().

#include "engine/validation/SceneCheck.h"

#include <set>
#include <string>
#include <vector>

namespace engine {
class ClassInfo;
class SceneObject;
} // namespace engine

namespace Vantrel {

class GameStateInstaller;
class GameStateSetuper;
class GameSystem;

struct StateLayout {
    explicit StateLayout(engine::SceneCheck& scene);
    StateLayout(const StateLayout&) = delete; // systems point at its states
    StateLayout& operator=(const StateLayout&) = delete;

    struct State {
        const engine::SceneObject* object = nullptr;
        const GameStateSetuper* setup = nullptr;
        std::string key; ///< the state's name ("Menu"), or its number when it has none
    };
    struct System {
        const GameSystem* system = nullptr;
        const engine::SceneObject* object = nullptr;
        const State* state = nullptr; ///< one of `states` or `dropped`
    };
    /// A system the installer leaves out: a second one on an object (`firstOnObject` is the one
    /// that counts) or a second one of a class (the first stands on `firstOfClassOn`).
    struct Extra {
        const engine::SceneObject* object = nullptr;
        const GameSystem* system = nullptr;
        const GameSystem* firstOnObject = nullptr;
        const engine::SceneObject* firstOfClassOn = nullptr;
    };

    /// Active objects with a GameStateInstaller, in scene order; the first one is the scene's.
    std::vector<const engine::SceneObject*> installers;
    const GameStateInstaller* installer = nullptr;
    /// Objects with a GameSystem, active or not.
    std::vector<const engine::SceneObject*> systemObjects;
    /// Entries of gameStateSetupers (when the installer does not search the scene) that name none.
    int unnamedSetupers = 0;
    std::vector<State> states;   ///< the first setup object of each key
    std::vector<State> dropped;  ///< setup objects whose key was already taken
    std::vector<System> systems; ///< of the states and of the dropped setup objects
    std::vector<Extra> extras;   ///< in the order met
    /// Objects with a system that is not on a direct child of a setup object: it never runs.
    std::vector<const engine::SceneObject*> misplaced;
    std::set<const engine::ClassInfo*> misplacedClasses;

    const State* state(const std::string& key) const;
    /// The system of exactly this class, or null.
    const System* system(const engine::ClassInfo& cls) const;
    template <class T> const T* system() const {
        const System* s = system(T::staticClass());
        return s ? static_cast<const T*>(s->system) : nullptr;
    }
};

/// The first GameSystem on an object (the one that belongs to a state), or null.
const GameSystem* systemOn(const engine::SceneObject& object);

} // namespace Vantrel

#pragma once
// What the game's --validate checks share about one scene: whether it is a game scene (it
// holds the game's spawners), the framework's state layout, and the level layouts of its
// LevelSpawnSystem built off to the side. Facts of a SceneCheck: scene.facts<GameScene>().

#include "engine/validation/SceneCheck.h"
#include "framework/validation/StateLayout.h"

#include <vector>

namespace engine {
class SceneObject;
}

namespace ironroad::validation {

struct GameScene {
    explicit GameScene(engine::SceneCheck& scene);
    GameScene(const GameScene&) = delete;
    GameScene& operator=(const GameScene&) = delete;

    /// A LevelSpawnSystem or a CharacterSpawnSystem is in the scene (active or not).
    bool isGame = false;
    const Vantrel::StateLayout& states;
    /// Where a fault that has no object of its own goes: the installer, else the first root.
    const engine::SceneObject* top = nullptr;
    /// Roots of the level layouts the states' LevelSpawnSystem names, in its order (null for an
    /// entry that names no template).
    std::vector<const engine::SceneObject*> layouts;
    /// A layout spawns little enemies, so the main enemy lobs shells.
    bool shoots = false;

    /// The system of class T a state holds; null when no state holds one.
    template <class T> const T* system() const { return states.system<T>(); }
};

/// A collider on the object itself that is a trigger (or, with false, one that is not).
bool hasCollider(const engine::SceneObject& object, bool trigger);

} // namespace ironroad::validation

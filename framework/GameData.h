#pragma once
// The per-scene record of the level's live objects. Bootstrap creates a new one at every scene
// start; every system receives that instance in its `game` field.
//
// `Enemys` and `enemysDictionary` always hold the same records: add and remove through
// AddEnemy / RemoveEnemy, which keep both.

#include "framework/Enemy.h"

#include <map>
#include <memory>
#include <vector>

namespace Vantrel {

class GameData : public engine::Object {
    IRONROAD_CLASS(GameData, engine::Object)
public:
    static void bind(engine::ClassBuilder<GameData>& c);
    GameData();

    /// Keys by the enemy root's identity and generation; an entry of a destroyed root stays
    /// findable by no one and is never confused with a new object in the same memory (a reused
    /// template copy).
    using EnemyMap = std::map<engine::Ref<engine::SceneObject>, std::shared_ptr<Enemy>, engine::RefLess>;

    /// The level segment placed last.
    engine::Ref<engine::SceneObject> Level;
    /// The player's truck.
    engine::Ref<engine::SceneObject> CarPlayer;
    /// A slot for the main enemy; nothing sets or reads it.
    engine::Ref<engine::SceneObject> MainEnemy;
    /// The live enemies, in spawn order.
    std::vector<std::shared_ptr<Enemy>> Enemys;
    /// True once the last live enemy's health has reached zero.
    bool isVictory = false;
    /// The same records as Enemys, keyed by the root of each enemy's scene object.
    EnemyMap enemysDictionary;

    /// A new record for an enemy about to be spawned (taken from records removed earlier when
    /// nothing else held them: a fight's spawns allocate none).
    std::shared_ptr<Enemy> NewEnemy();
    /// Appends the record to Enemys and files it under its EnemyObject (which must be set).
    void AddEnemy(const std::shared_ptr<Enemy>& enemy);
    /// Removes the record filed under `root` from both; false when there is none.
    bool RemoveEnemy(const engine::SceneObject& root);
    /// The record filed under `root`, or null.
    Enemy* FindEnemy(const engine::SceneObject& root) const;

    /// Its scene is gone, but Bootstrap::itemsToInject keeps the record for the process: let go
    /// of every handle to an object that is gone, the enemies filed under them and the spare
    /// records, since a handle keeps its target's memory (not the object) alive.
    void ForgetGoneObjects();

private:
    // Made with the record, at the level's start, for as many enemies as a fight has at once.
    // They belong to this instance: a copy of the record starts without any.
    template <class T> struct Spares : std::vector<T> {
        Spares() = default;
        Spares(const Spares&) {}
        Spares& operator=(const Spares&) { return *this; }
    };
    Spares<std::shared_ptr<Enemy>> spareRecords_;
    Spares<EnemyMap::node_type> spareNodes_;
};

} // namespace Vantrel

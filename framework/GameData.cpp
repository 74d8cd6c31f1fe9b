/*
 * Keeps the enemy records in two containers that change together: a vector in spawn order and a
 * map keyed by ownership of each enemy's root. A record is checked before either is touched, so a
 * refused one changes neither.
 */
#include "framework/GameData.h"

#include "engine/Log.h"

#include <algorithm>

namespace Vantrel {

void GameData::bind(engine::ClassBuilder<GameData>& c) {
    c.field("Level", &GameData::Level);
    c.field("CarPlayer", &GameData::CarPlayer);
    c.field("MainEnemy", &GameData::MainEnemy);
    c.field("isVictory", &GameData::isVictory);
}

void GameData::AddEnemy(const std::shared_ptr<Enemy>& enemy) {
    if (!enemy) {
        engine::log::error("GameData.AddEnemy: no record given");
        return;
    }
    engine::SceneObject* root = enemy->EnemyObject.get();
    if (!root) {
        engine::log::error("GameData.AddEnemy: the record has no EnemyObject");
        return;
    }
    Enemys.push_back(enemy);
    enemysDictionary[root->weak_from_this()] = enemy;
}

bool GameData::RemoveEnemy(const engine::SceneObject& root) {
    // The root must be held by a shared_ptr for this call; the const cast only fits the map's key
    // type.
    auto it = enemysDictionary.find(std::const_pointer_cast<engine::SceneObject>(root.shared_from_this()));
    if (it == enemysDictionary.end()) return false;
    // Copied before the erase, which destroys the map's pointer while Enemys still has to be
    // searched for it.
    std::shared_ptr<Enemy> record = it->second;
    enemysDictionary.erase(it);
    std::erase(Enemys, record);
    return true;
}

Enemy* GameData::FindEnemy(const engine::SceneObject& root) const {
    auto it = enemysDictionary.find(std::const_pointer_cast<engine::SceneObject>(root.shared_from_this()));
    return it == enemysDictionary.end() ? nullptr : it->second.get();
}

} // namespace Vantrel

/*
 * Keeps the live enemies both as a list in spawn order and as a map for lookup by root object.
 * Records and map nodes are prepared in advance and recycled: NewEnemy hands out a record,
 * AddEnemy files it with a spare node, and RemoveEnemy takes both back. ForgetGoneObjects ends
 * that cycle by releasing the spares along with the dead handles.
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

namespace {
constexpr int kEnemiesAhead = 8;
} // namespace

GameData::GameData() {
    // Room for 16 while only 8 spares are made: the rest is for returned ones, and RemoveEnemy
    // uses the capacity as its limit.
    Enemys.reserve(2 * kEnemiesAhead);
    spareRecords_.reserve(2 * kEnemiesAhead);
    spareNodes_.reserve(2 * kEnemiesAhead);
    for (int i = 0; i < kEnemiesAhead; ++i) {
        spareRecords_.push_back(std::make_shared<Enemy>());
        // A map node can only be obtained by inserting and extracting it. Taking it out at once
        // leaves the map empty, so the same empty key can be inserted on the next pass.
        auto placed = enemysDictionary.emplace(engine::Ref<engine::SceneObject>(), nullptr);
        spareNodes_.push_back(enemysDictionary.extract(placed.first));
    }
}

std::shared_ptr<Enemy> GameData::NewEnemy() {
    if (spareRecords_.empty()) return std::make_shared<Enemy>();
    // The record may have served an earlier enemy, so it is overwritten with a default one before
    // it is handed out.
    std::shared_ptr<Enemy> record = std::move(spareRecords_.back());
    spareRecords_.pop_back();
    *record = Enemy();
    return record;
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
    if (spareNodes_.empty()) {
        enemysDictionary[root->ref()] = enemy;
        return;
    }
    EnemyMap::node_type node = std::move(spareNodes_.back());
    spareNodes_.pop_back();
    // A key may be changed only while its node is outside the map; inside, that would break the
    // ordering.
    node.key() = root->ref();
    node.mapped() = enemy;
    auto placed = enemysDictionary.insert(std::move(node));
    if (!placed.inserted) { // already filed: the new record replaces the old
        placed.position->second = enemy;
        // A refused insert gives the node back, and its handles are dropped before it joins the
        // spares.
        placed.node.key().reset();
        placed.node.mapped().reset();
        spareNodes_.push_back(std::move(placed.node));
    }
}

bool GameData::RemoveEnemy(const engine::SceneObject& root) {
    // The cast serves only to build a lookup key.
    auto it = enemysDictionary.find(engine::Ref<engine::SceneObject>(const_cast<engine::SceneObject*>(&root)));
    if (it == enemysDictionary.end()) return false;
    // This copy keeps the record alive while the map and the list let go of it, and the erase
    // below compares against it.
    std::shared_ptr<Enemy> record = it->second;
    EnemyMap::node_type node = enemysDictionary.extract(it);
    node.key().reset(); // a kept node must not keep the object's memory either
    node.mapped().reset();
    // Staying within the capacity means the push never allocates; a node beyond it is simply
    // freed.
    if (spareNodes_.size() < spareNodes_.capacity()) spareNodes_.push_back(std::move(node));
    std::erase(Enemys, record);
    // Nothing else holds it: the next spawn takes it.
    if (record.use_count() == 1 && spareRecords_.size() < spareRecords_.capacity()) spareRecords_.push_back(std::move(record));
    return true;
}

void GameData::ForgetGoneObjects() {
    for (engine::Ref<engine::SceneObject>* ref : {&Level, &CarPlayer, &MainEnemy})
        if (!ref->alive()) ref->reset();
    auto gone = [](const std::shared_ptr<Enemy>& e) { return !e || !e->EnemyObject.alive(); };
    // Map and list are filtered by the same test, so they still agree afterwards. It also removes
    // null records, which lets the animator loop dereference each entry.
    std::erase_if(enemysDictionary, [&](const auto& entry) { return !entry.first.alive() || gone(entry.second); });
    std::erase_if(Enemys, gone);
    for (const auto& e : Enemys)
        if (!e->animator.alive()) e->animator.reset();
    Enemys.shrink_to_fit();
    spareRecords_.clear();
    spareRecords_.shrink_to_fit();
    spareNodes_.clear();
    spareNodes_.shrink_to_fit();
}

// The pointer does not own the record: after RemoveEnemy the same record may be freed or reused
// for another enemy.
Enemy* GameData::FindEnemy(const engine::SceneObject& root) const {
    auto it = enemysDictionary.find(engine::Ref<engine::SceneObject>(const_cast<engine::SceneObject*>(&root)));
    return it == enemysDictionary.end() ? nullptr : it->second.get();
}

} // namespace Vantrel

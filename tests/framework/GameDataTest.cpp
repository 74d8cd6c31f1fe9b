// The enemy registry hands out records and keeps both of its lists in step; records and map
// nodes removed earlier are used again, so that must not leak state from one enemy to the next.

#include "framework/GameData.h"

#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

namespace {

TEST(GameData, RecordsAndNodesComeBackCleanAndAHeldRecordIsNotReused) {
    engine::TestWorld t;
    Vantrel::GameData game;
    engine::SceneObject& a = t->createObject("A");
    engine::SceneObject& b = t->createObject("B");

    auto first = game.NewEnemy();
    first->EnemyObject = a.ref();
    first->isMove = true;
    first->isMainEnemy = true;
    game.AddEnemy(first);
    std::shared_ptr<Vantrel::Enemy> held = game.NewEnemy(); // someone keeps this one
    held->EnemyObject = b.ref();
    game.AddEnemy(held);
    ASSERT_EQ(game.Enemys.size(), 2u);
    EXPECT_EQ(game.FindEnemy(a), first.get());

    Vantrel::Enemy* firstAddress = first.get();
    first.reset();
    EXPECT_TRUE(game.RemoveEnemy(a));
    EXPECT_TRUE(game.RemoveEnemy(b));
    EXPECT_FALSE(game.RemoveEnemy(a));
    EXPECT_EQ(game.FindEnemy(a), nullptr);
    EXPECT_TRUE(game.Enemys.empty());
    EXPECT_TRUE(game.enemysDictionary.empty());

    // The next record is the one nobody held, as new; the held one stays its holder's.
    auto next = game.NewEnemy();
    EXPECT_EQ(next.get(), firstAddress);
    EXPECT_FALSE(next->isMove);
    EXPECT_FALSE(next->isMainEnemy);
    EXPECT_FALSE(next->EnemyObject);
    EXPECT_NE(game.NewEnemy().get(), held.get());

    // Filing a second record under the same object replaces the first in the map.
    next->EnemyObject = a.ref();
    game.AddEnemy(next);
    auto again = game.NewEnemy();
    again->EnemyObject = a.ref();
    game.AddEnemy(again);
    EXPECT_EQ(game.FindEnemy(a), again.get());
    EXPECT_EQ(game.enemysDictionary.size(), 1u);
    EXPECT_EQ(game.Enemys.size(), 2u);
}

TEST(GameData, AnEnemyDestroyedUnfiledIsNotFoundInTheCopyThatReusesItsMemory) {
    engine::TestWorld t;
    t.writeFile("templates/enemy.json", R"({"name": "Enemy"})");
    auto tmpl = t->assets().loadTemplate("templates/enemy.json");
    Vantrel::GameData game;
    engine::SceneObject& first = t->spawn(*tmpl);
    auto record = game.NewEnemy();
    record->EnemyObject = first.ref();
    game.AddEnemy(record);
    t->destroy(first); // gone without RemoveEnemy
    t.step();

    engine::SceneObject& next = t->spawn(*tmpl);
    ASSERT_EQ(&next, &first);
    ASSERT_GT(next.generation(), 0u);
    EXPECT_EQ(game.FindEnemy(next), nullptr);
    EXPECT_FALSE(game.RemoveEnemy(next));
    auto second = game.NewEnemy();
    second->EnemyObject = next.ref();
    game.AddEnemy(second);
    EXPECT_EQ(game.FindEnemy(next), second.get());
    EXPECT_EQ(game.enemysDictionary.size(), 2u); // the old entry is findable by no one
}

} // namespace

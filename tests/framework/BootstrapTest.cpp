// Start-up order, the frame loop's passes, state changes through Bootstrap and the restart.

#include "FrameworkFixture.h"

#include "framework/GameData.h"
#include "framework/PlayerData.h"

using namespace Vantrel;

namespace fwtest {
namespace {

using S = std::vector<std::string>;

class BootstrapTest : public FrameworkTest {};

TEST_F(BootstrapTest, StartUpInjectsAfterEveryOtherFirstRunAndBeforeAnyInit) {
    start(scene(state("Menu", "", sys("Probe1") + "," + sys("Probe2")) + R"(, {"name": "Late", "components": [{"class": "LateProbe"}]})"));

    EXPECT_EQ(journal(), (S{"P1.firstRun", "P2.firstRun", "late.firstRun", "P1.init", "P2.init"}));
    auto& p1 = component<P1>("MenuState/Probe1");
    EXPECT_FALSE(p1.injectedAtFirstRun);
    EXPECT_TRUE(p1.injectedAtInit);
    // The state was selected by the installer but entered only inside Bootstrap's first run.
    auto& late = component<LateProbe>("Late");
    EXPECT_EQ(late.currentAtFirstRun, EGamestate::Menu);
    EXPECT_FALSE(late.currentEnteredAtFirstRun);

    // Player record, config, GameData, in that order; the systems hold exactly these.
    ASSERT_EQ(Bootstrap::itemsToInject.size(), 3u);
    EXPECT_EQ(Bootstrap::itemsToInject[0], p1.playerRecord());
    EXPECT_EQ(Bootstrap::itemsToInject[1], p1.configRecord());
    EXPECT_EQ(Bootstrap::itemsToInject[2], p1.gameRecord());
    EXPECT_EQ(p1.gameRecord(), component<P2>("MenuState/Probe2").gameRecord());
    EXPECT_EQ(Bootstrap::GetLastGamestate(), EGamestate{});
    EXPECT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Menu);
    EXPECT_EQ(Bootstrap::GetSystem<P2>(), &component<P2>("MenuState/Probe2"));
}

TEST_F(BootstrapTest, PerFrameListsStartOneFrameAfterEntry) {
    start(scene(state("Menu", "", sys("Probe1"))));
    EXPECT_TRUE(journalOf(".update").empty()); // the start-up frame's pass runs nothing
    EXPECT_TRUE(journalOf(".fixed").empty());

    journal().clear();
    step();
    EXPECT_EQ(journal(), (S{"P1.fixed", "P1.update"}));
    step(3);
    EXPECT_EQ(component<P1>("MenuState/Probe1").updates, 4);
}

TEST_F(BootstrapTest, ChangeInsideOnUpdateFinishesThePassOverTheOldLists) {
    start(scene(state("Menu", R"("allowedTransitions": ["Game"])",
                      sys("Probe1", R"("changeOnUpdate": 1, "changeTo": "Game")") + "," + sys("Probe2")) +
                "," + state("Game", R"("allowedTransitions": ["Finish"])", sys("Probe3"))));
    journal().clear();
    step();

    auto& p1 = component<P1>("MenuState/Probe1");
    // When ChangeGameState returned, Game had been entered and was current.
    EXPECT_EQ(p1.stateAfterChange, EGamestate::Game);
    EXPECT_EQ(p1.journalAfterChange.back(), "P3.init");
    // The rest of Menu's pass still ran.
    EXPECT_EQ(journalOf(".update"), (S{"P1.update", "P2.update"}));
    EXPECT_EQ(Bootstrap::GetLastGamestate(), EGamestate::Menu);
    EXPECT_EQ(logCount("State changed to Game!"), 1u);

    journal().clear();
    step();
    EXPECT_EQ(journal(), (S{"P3.fixed", "P3.update"}));
}

TEST_F(BootstrapTest, RefusedChangeReentersTheCurrentState) {
    start(scene(state("Menu", R"("isRestarting": true, "allowedTransitions": ["Game"])", sys("Probe1")) + "," +
                state("Finish", "", sys("Probe2")) + "," + screen("MenuScreen", "Menu")));
    step();
    auto& panel = t.object("MenuScreen/Panel");
    panel.setActive(false);
    journal().clear();

    Bootstrap::ChangeGameState(EGamestate::Finish);

    EXPECT_EQ(journal(), (S{"P1.dispose", "P1.init"}));
    EXPECT_EQ(t.log().count("Not allowed transition from Menu to Finish!"), 1u);
    EXPECT_EQ(logCount("State changed"), 0u);
    EXPECT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Menu);
    EXPECT_EQ(Bootstrap::GetLastGamestate(), EGamestate::Menu);
    EXPECT_TRUE(panel.activeSelf()); // its screen was opened again

    // Its per-frame systems pause for one frame.
    journal().clear();
    step();
    EXPECT_TRUE(journalOf(".update").empty());
    step();
    EXPECT_EQ(journalOf(".update"), (S{"P1.update"}));
}

TEST_F(BootstrapTest, ChangeToTheCurrentStateReentersItEvenWhenAllowed) {
    start(scene(state("Menu", R"("allowedTransitions": ["Menu"])", sys("Probe1"))));
    journal().clear();
    Bootstrap::ChangeGameState(EGamestate::Menu);
    EXPECT_EQ(logCount("State changed to Menu!"), 1u);
    EXPECT_TRUE(journal().empty()); // not restarting: initialised once, nothing disposed
    EXPECT_EQ(Bootstrap::GetLastGamestate(), EGamestate::Menu);
    step();
    EXPECT_TRUE(journalOf(".update").empty());
}

TEST_F(BootstrapTest, GameRestartDisposesEveryStateThenSavesThenEmptiesPoolsThenLoads) {
    start(scene(state("Menu", R"("allowedTransitions": ["Game"])", sys("Probe1")) + "," +
                state("Game", R"("isRestarting": true)", sys("Probe2")) + "," + state("Finish", "", sys("Probe3")) +
                R"(, {"name": "Watch", "components": [{"class": "UnloadProbe"}]})"));
    Bootstrap::SetPoolsClearHook("test", [] { note("pools"); });
    Bootstrap::OnSaveEvent.add([this] {
        note("save");
        EXPECT_TRUE(t->settings().has("saveKey")); // the player-data installer, listening first, has written
    });
    component<P1>("MenuState/Probe1").playerRecord()->Level = 3;
    journal().clear();

    Bootstrap::GameRestart(0);
    // States never entered are disposed too; the scene load waits for the end of the frame.
    EXPECT_EQ(journal(), (S{"P1.dispose", "P2.dispose", "P3.dispose", "save", "pools"}));
    EXPECT_EQ(t->settings().get("saveKey"), std::optional<std::string>(R"({"Level":3})"));
    EXPECT_EQ(t->sceneLoads(), 1);

    step();
    EXPECT_EQ(t->sceneLoads(), 2);
    EXPECT_EQ(journal().back(), "unload"); // the old scene ran its frame, then went
    step();
    EXPECT_EQ(component<P1>("MenuState/Probe1").playerRecord()->Level, 3);
}

TEST_F(BootstrapTest, ThreeSceneStartsLeaveNineRecordsAndSystemsHoldTheNewest) {
    start(scene(state("Menu", "", sys("Probe1"))));
    std::shared_ptr<engine::Object> firstGame = Bootstrap::itemsToInject.at(2);
    for (int i = 0; i < 2; ++i) {
        Bootstrap::GameRestart(0);
        step(2);
    }
    const auto& items = Bootstrap::itemsToInject;
    ASSERT_EQ(items.size(), 9u);
    for (std::size_t i = 0; i < 9; i += 3) {
        EXPECT_TRUE(std::dynamic_pointer_cast<PlayerData>(items[i])) << i;
        EXPECT_TRUE(std::dynamic_pointer_cast<GameConfig>(items[i + 1])) << i;
        EXPECT_TRUE(std::dynamic_pointer_cast<GameData>(items[i + 2])) << i;
    }
    auto& p1 = component<P1>("MenuState/Probe1");
    EXPECT_EQ(p1.playerRecord(), items[6]);
    EXPECT_EQ(p1.configRecord(), items[7]);
    EXPECT_EQ(p1.gameRecord(), items[8]);
    EXPECT_NE(p1.gameRecord(), firstGame);
    // The registry survived the reloads and describes the newest scene.
    EXPECT_EQ(Bootstrap::GetSystem<P1>(), &p1);
}

TEST_F(BootstrapTest, AnEarlierScenesGameDataKeepsOnlyWhatOutlivedItsScene) {
    start(scene(state("Menu", "", sys("Probe1"))));
    auto first = std::dynamic_pointer_cast<GameData>(Bootstrap::itemsToInject.at(2));
    ASSERT_TRUE(first);
    engine::SceneObject& kept = t->createObject("Kept");
    t->keepAcrossLoads(kept);
    for (const char* name : {"Gone", "Kept"}) {
        auto enemy = first->NewEnemy();
        enemy->EnemyObject = std::string(name) == "Kept" ? kept.ref() : t->createObject(name).ref();
        first->AddEnemy(enemy);
    }
    first->Level = t->createObject("Road").ref();
    first->CarPlayer = kept.ref();

    Bootstrap::GameRestart(0);
    step(2);
    ASSERT_EQ(Bootstrap::itemsToInject.size(), 6u);
    EXPECT_EQ(Bootstrap::itemsToInject[2], first);                   // still listed
    EXPECT_TRUE(first->Level == engine::Ref<engine::SceneObject>()); // not even the gone road's memory
    EXPECT_EQ(first->CarPlayer.get(), &kept);
    ASSERT_EQ(first->Enemys.size(), 1u);
    EXPECT_EQ(first->FindEnemy(kept), first->Enemys[0].get());
    EXPECT_EQ(first->enemysDictionary.size(), 1u);
}

TEST_F(BootstrapTest, LookupsAndEventsWithNothingBehindThem) {
    EXPECT_EQ(Bootstrap::GetLastGamestate(), EGamestate{});
    EXPECT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate{});
    EXPECT_EQ(Bootstrap::GetSystem<P1>(), nullptr);
    Bootstrap::OnSaveEvent.dispatch(); // no listener: nothing happens
    Bootstrap::SaveGame();

    // A system is found under its own class only.
    start(scene(state("Menu", "", sys("DerivedWithPrivate"))));
    EXPECT_NE(Bootstrap::GetSystem<DerivedWithPrivate>(), nullptr);
    EXPECT_EQ(Bootstrap::GetSystem<BaseWithPrivate>(), nullptr);
}

TEST_F(BootstrapTest, RegistryReadsAsAbsentOnceItsSceneIsGone) {
    start(scene(state("Menu", "", sys("Probe1"))));
    t.loadInline(R"({"objects": []})");
    EXPECT_EQ(Bootstrap::GetSystem<P1>(), nullptr);
    // The old states still describe the old scene, and running them touches nothing freed.
    ASSERT_TRUE(Bootstrap::currentState);
    Bootstrap::currentState->RunUpdate();
    Bootstrap::GameRestart(0);
    EXPECT_TRUE(journalOf(".dispose").empty());
}

} // namespace
} // namespace fwtest

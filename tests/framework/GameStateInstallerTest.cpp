// Building states from the scene's setup objects and entering them at start-up.

#include "FrameworkFixture.h"

#include "framework/GameState.h"

using namespace Vantrel;

namespace fwtest {
namespace {

using S = std::vector<std::string>;

// Each case writes a scene of setup objects, starts it for one frame and checks which states and
// systems were built and which states were entered. The probes' journal shows the order, the log
// shows changes, refusals and configuration errors, and Bootstrap's static members show the
// result. Those members are shared by the whole process, so the cases rely on the fixture emptying
// them between tests.
class GameStateInstallerTest : public FrameworkTest {};

TEST_F(GameStateInstallerTest, StartUpOrderChangesThroughTheAllowedTransitions) {
    const std::string order = R"("useArray": true, "gameStatesOrder": ["Loading", "Menu"])";
    start(scene(state("Loading", R"("allowedTransitions": ["Menu"])", sys("Probe1")) + "," + state("Menu", "", sys("Probe2")), order));
    EXPECT_EQ(journalOf(".init"), (S{"P1.init", "P2.init"}));
    EXPECT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Menu);
    EXPECT_EQ(Bootstrap::GetLastGamestate(), EGamestate{}); // these changes bypass Bootstrap
    // Loading is selected rather than changed to, so only the step to Menu writes a line.
    EXPECT_EQ(logCount("State changed to "), 1u);
    EXPECT_EQ(logCount("State changed to Menu!"), 1u);
}

TEST_F(GameStateInstallerTest, RefusedStartUpChangeKeepsTheFirstState) {
    const std::string order = R"("useArray": true, "gameStatesOrder": ["Loading", "Menu"])";
    start(
        scene(state("Loading", R"("isRestarting": true, "allowedTransitions": [])", sys("Probe1")) + "," + state("Menu", "", sys("Probe2")),
              order));
    // The refused change enters Loading again, and because Loading restarts, Probe1 is disposed
    // and initialised a second time. Probe2 has its first run but no init, since Menu is not
    // entered.
    EXPECT_EQ(journal(), (S{"P1.firstRun", "P2.firstRun", "P1.init", "P1.dispose", "P1.init"}));
    EXPECT_EQ(logCount("Not allowed transition from Loading to Menu!"), 1u);
    EXPECT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Loading);
}

TEST_F(GameStateInstallerTest, ChildrenGiveAtMostOneSystemEachAndOnlyWhenActive) {
    // Only the child Two yields a system, and only from its first component, Probe2. Off is
    // inactive, Empty has no component, and Probe4 sits on a grandchild, which is not searched.
    start(scene(state("Menu", "",
                      R"({"name": "Off", "active": false, "components": [{"class": "Probe1"}]},
                         {"name": "Empty"},
                         {"name": "Two", "components": [{"class": "Probe2"}, {"class": "Probe3"}]},
                         {"name": "Deep", "children": [{"name": "Grandchild", "components": [{"class": "Probe4"}]}]})")));
    GameState& menu = *Bootstrap::currentState;
    ASSERT_EQ(menu.Systems.size(), 1u);
    EXPECT_EQ(Bootstrap::systems.size(), 1u);
    EXPECT_NE(Bootstrap::GetSystem<P2>(), nullptr);
    EXPECT_EQ(Bootstrap::GetSystem<P1>(), nullptr);
    EXPECT_EQ(Bootstrap::GetSystem<P3>(), nullptr);
    EXPECT_EQ(Bootstrap::GetSystem<P4>(), nullptr);
    EXPECT_EQ(journalOf(".init"), (S{"P2.init"}));
}

TEST_F(GameStateInstallerTest, SubStatesMayNameSetupObjectsOnEitherSideAndNeedTheSwitch) {
    // Loading stands before Menu in the scene and Game after it, so a sub-state must resolve
    // whatever its position. Finish also lists Game, but its switch is off, so it runs with itself
    // alone.
    start(scene(state("Loading") + "," + state("Menu", R"("useAdditionalStates": true, "additionalStatesInTheBegining": ["Loading"],
                                 "additionalStatesInTheEnd": ["Game"])") +
                "," + state("Game") + "," + state("Finish", R"("useAdditionalStates": false, "additionalStatesInTheEnd": ["Game"])")));
    auto find = [](EGamestate type) {
        for (auto& s : Bootstrap::gameStates)
            if (s->Type == type) return s.get();
        // The cast gives both returns the same pointer type, which the lambda's return type
        // deduction requires.
        return static_cast<GameState*>(nullptr);
    };
    ASSERT_EQ(Bootstrap::gameStates.size(), 4u);
    EXPECT_EQ(find(EGamestate::Menu)->StatesIncludingSubstates,
              (std::vector<GameState*>{find(EGamestate::Loading), find(EGamestate::Menu), find(EGamestate::Game)}));
    EXPECT_EQ(find(EGamestate::Finish)->StatesIncludingSubstates, std::vector<GameState*>{find(EGamestate::Finish)});
}

TEST_F(GameStateInstallerTest, ConfigurationFaultsAreReportedAndLeftOut) {
    // The first claim wins for both duplicates: Menu keeps Probe1 and Game's copy is dropped, and
    // the second Menu object is left out along with its Probe2. The unknown sub-state Result costs
    // Menu only that entry; Menu is still built and entered.
    start(scene(state("Menu", R"("useAdditionalStates": true, "additionalStatesInTheEnd": ["Result"])", sys("Probe1")) + "," +
                state("Game", "", sys("Probe1", "", "Again")) + "," + R"({"name": "MenuAgain", "components":
                  [{"class": "GameStateSetuper", "type": "Menu"}], "children": [)" +
                sys("Probe2") + "]}"));
    EXPECT_EQ(logCount("the system Probe1 on 'GameState/Again' is left out"), 1u);
    EXPECT_EQ(logCount("the setup object 'MenuAgain' is left out"), 1u);
    EXPECT_EQ(logCount("names state Result, which has no setup object"), 1u);
    EXPECT_EQ(Bootstrap::gameStates.size(), 2u);
    EXPECT_EQ(Bootstrap::GetSystem<P1>(), &component<P1>("MenuState/Probe1"));
    EXPECT_EQ(journalOf(".init"), (S{"P1.init"}));
}

TEST_F(GameStateInstallerTest, EmptyStartUpOrderEntersNothing) {
    start(scene(state("Menu", "", sys("Probe1")), R"("useArray": true, "gameStatesOrder": [])"));
    EXPECT_EQ(logCount("field 'gameStatesOrder' is empty"), 1u);
    EXPECT_EQ(Bootstrap::currentState, nullptr);
    // Frames must still run with no current state, and no state may be entered late.
    step(2);
    EXPECT_TRUE(journalOf(".init").empty());
}

} // namespace
} // namespace fwtest

// The generic state machine: transition rule, log lines, selection and the delayed change.

#include "framework/EGamestate.h"
#include "framework/FSMProcessor.h"

#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Vantrel;

namespace {

using Fsm = FSMProcessor<EGamestate, std::string>;

// Drives the state machine directly, without Bootstrap or a scene, and checks it through its
// public State and currentStateKey and the log the test world captures. The graph from addStates
// gives most cases the same known start with no log lines, so later line counts can be exact. The
// world is declared before the machine, so it is built first and destroyed last.
class FSMProcessorTest : public ::testing::Test {
protected:
    /// Menu may go to Game; Game to Finish or itself; Finish nowhere.
    void addStates() {
        fsm.AddState(EGamestate::Menu, "menu", {EGamestate::Game});
        fsm.AddState(EGamestate::Game, "game", {EGamestate::Finish, EGamestate::Game});
        fsm.AddState(EGamestate::Finish, "finish", {});
        fsm.SetState(EGamestate::Menu);
    }
    std::size_t lines() { return t.log().entries().size(); }

    engine::TestWorld t;
    Fsm fsm;
};

TEST_F(FSMProcessorTest, AllowedChangesLogTheNewStateAndRefusedOnesBothKeys) {
    addStates();
    EXPECT_EQ(lines(), 0u); // SetState writes nothing

    fsm.ChangeState(EGamestate::Finish);
    EXPECT_EQ(fsm.State, "menu");
    ASSERT_EQ(lines(), 1u);
    EXPECT_EQ(t.log().entries()[0].level, engine::LogLevel::Error);
    EXPECT_EQ(t.log().entries()[0].message, "Not allowed transition from Menu to Finish!");

    fsm.ChangeState(EGamestate::Game);
    EXPECT_EQ(fsm.State, "game");
    EXPECT_EQ(fsm.currentStateKey, EGamestate::Game);
    ASSERT_EQ(lines(), 2u);
    EXPECT_EQ(t.log().entries()[1].level, engine::LogLevel::Info);
    EXPECT_EQ(t.log().entries()[1].message, "State changed to Game!");
}

// Menu to Menu is refused, while Game to Game passes only because Game's own list contains Game.
TEST_F(FSMProcessorTest, ChangeToTheCurrentKeyNeedsTheKeyToListItself) {
    addStates();
    fsm.ChangeState(EGamestate::Menu);
    EXPECT_EQ(t.log().messages().back(), "Not allowed transition from Menu to Menu!");
    fsm.ChangeState(EGamestate::Game);
    fsm.ChangeState(EGamestate::Game);
    EXPECT_EQ(t.log().messages().back(), "State changed to Game!");
    EXPECT_EQ(lines(), 3u);
}

TEST_F(FSMProcessorTest, AStateWithAnEmptyListIsNeverLeft) {
    addStates();
    fsm.ChangeState(EGamestate::Game);
    fsm.ChangeState(EGamestate::Finish);
    // Loading was never added, yet it gets the same refusal as the added keys: the transition list
    // decides before a missing target matters. Two accepted changes and four refusals make the six
    // lines.
    for (EGamestate k : {EGamestate::Menu, EGamestate::Game, EGamestate::Finish, EGamestate::Loading}) fsm.ChangeState(k);
    EXPECT_EQ(fsm.State, "finish");
    EXPECT_EQ(t.log().count("Not allowed transition from Finish to "), 4u);
    EXPECT_EQ(lines(), 6u);
}

TEST_F(FSMProcessorTest, SetStateOnlySelectsTheFirstState) {
    addStates();
    // Menu is already selected, so both calls are ignored without a log line, whether or not the
    // key is known.
    fsm.SetState(EGamestate::Game);
    fsm.SetState(EGamestate::CurrencyShared); // never added
    EXPECT_EQ(fsm.State, "menu");
    EXPECT_EQ(fsm.currentStateKey, EGamestate::Menu);
    EXPECT_EQ(lines(), 0u);
}

TEST_F(FSMProcessorTest, GetAllStatesIsANewArrayInAdditionOrder) {
    addStates();
    auto all = fsm.GetAllStates();
    EXPECT_EQ(all, (std::vector<std::string>{"menu", "game", "finish"}));
    all.clear();
    EXPECT_EQ(fsm.GetAllStates().size(), 3u);
    EXPECT_EQ(fsm.GetState(EGamestate::Game), "game");
}

TEST_F(FSMProcessorTest, AnEmptyMachineWithoutAnEntryForTheDefaultKeyTakesAnyAddedKey) {
    FSMProcessor<int, std::shared_ptr<int>> machine;
    EXPECT_EQ(machine.State, nullptr);
    machine.AddState(5, std::make_shared<int>(50), {});
    // No SetState has run and no list names 5; with no entry under the starting key, there is no
    // rule to refuse the change.
    machine.ChangeState(5);
    ASSERT_NE(machine.State, nullptr);
    EXPECT_EQ(*machine.State, 50);
    EXPECT_EQ(t.log().messages().back(), "State changed to 5!");
}

TEST_F(FSMProcessorTest, MisuseIsRefusedWithAnErrorAndChangesNothing) {
    addStates();
    EXPECT_FALSE(fsm.AddState(EGamestate::Menu, "again", {}));
    // Game already got its list from AddState, so a second one for the same key returns false.
    EXPECT_FALSE(fsm.AddTransition(EGamestate::Game, {}));
    EXPECT_EQ(fsm.GetState(EGamestate::Menu), "menu");
    EXPECT_EQ(fsm.GetState(EGamestate::Result), "");
    FSMProcessor<std::string, int> byName;
    byName.AddState("a", 1, {"b"});
    byName.SetState("a");
    byName.ChangeState("b"); // allowed, never added
    EXPECT_EQ(byName.State, 1);
    EXPECT_EQ(byName.currentStateKey, "a");
    EXPECT_EQ(t.log().count("cannot change to b: no state was added under it"), 1u);
    EXPECT_EQ(t.log().count("State changed"), 0u);
}

TEST_F(FSMProcessorTest, DelayedChangeWaitsRealTimeAndIsDroppedWithTheMachine) {
    addStates();
    fsm.ChangeState(EGamestate::Game, 0.5f);
    // 24 steps of 0.02 s make 0.48 s, just short of the 0.5 s delay; the next one reaches 0.50 s.
    t.step(24, 0.02);
    EXPECT_EQ(fsm.State, "menu");
    t.step(1, 0.02);
    EXPECT_EQ(fsm.State, "game");

    fsm.ChangeState(EGamestate::Finish, 0.0f); // no delay: before the call returns
    EXPECT_EQ(fsm.State, "finish");

    t->time().setScale(0.0f); // real time, not game time
    auto gone = std::make_unique<Fsm>();
    gone->AddState(EGamestate::Menu, "menu", {EGamestate::Game});
    gone->AddState(EGamestate::Game, "game", {});
    gone->SetState(EGamestate::Menu);
    gone->ChangeState(EGamestate::Game, 0.1f);
    gone.reset();
    // Ten steps cover 0.2 s, twice the destroyed machine's delay. A change still pending would log
    // a line, so an unchanged count shows it was dropped.
    const std::size_t before = lines();
    t.step(10, 0.02);
    EXPECT_EQ(lines(), before);
}

} // namespace

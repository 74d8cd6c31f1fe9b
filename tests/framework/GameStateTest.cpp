// Entering, leaving and running states with their sub-states.

#include "FrameworkFixture.h"

#include "framework/GameState.h"

#include "engine/WorldModule.h"

#include <functional>
#include <utility>

using namespace Vantrel;

namespace fwtest {
namespace {

using S = std::vector<std::string>;

class GameStateTest : public FrameworkTest {};

TEST_F(GameStateTest, RestartingStateIsInitialisedOnEveryEntryAndDisposedOnEveryExit) {
    start(scene(state("Menu", R"("isRestarting": true, "allowedTransitions": ["Game"])", sys("Probe1")) + "," +
                state("Game", R"("allowedTransitions": ["Menu"])", sys("Probe2"))));
    Bootstrap::ChangeGameState(EGamestate::Game);
    Bootstrap::ChangeGameState(EGamestate::Menu);
    Bootstrap::ChangeGameState(EGamestate::Game);
    Bootstrap::ChangeGameState(EGamestate::Menu);
    EXPECT_EQ(journalOf("P1.init"), (S{"P1.init", "P1.init", "P1.init"}));
    EXPECT_EQ(journalOf("P1.dispose"), (S{"P1.dispose", "P1.dispose"}));
    // Game is not restarting: initialised on its first entry only, never disposed on leaving.
    EXPECT_EQ(journalOf("P2.init"), (S{"P2.init"}));
    EXPECT_TRUE(journalOf("P2.dispose").empty());
}

TEST_F(GameStateTest, SubStatesRunAroundTheStateAndAreInitialisedOnceWhenShared) {
    // CurrencyShared runs after both Menu and Game; Loading before Game.
    start(scene(state("Menu",
                      R"("allowedTransitions": ["Game"], "useAdditionalStates": true, "additionalStatesInTheEnd": ["CurrencyShared"])",
                      sys("Probe1", R"("changeOnUpdate": 2, "changeTo": "Game")")) +
                "," +
                state("Game",
                      R"("allowedTransitions": [], "useAdditionalStates": true,
                         "additionalStatesInTheBegining": ["Loading"], "additionalStatesInTheEnd": ["CurrencyShared"])",
                      sys("Probe2")) +
                "," + state("Loading", "", sys("Probe3")) + "," + state("CurrencyShared", "", sys("Probe4"))));
    EXPECT_EQ(journalOf(".init"), (S{"P1.init", "P4.init"}));

    journal().clear();
    step();
    EXPECT_EQ(journalOf(".update"), (S{"P1.update", "P4.update"}));

    // P1 changes to Game in its second OnUpdate: the shared sub-state has just had its lists
    // emptied by the entry, so the rest of this pass skips it.
    journal().clear();
    step();
    EXPECT_EQ(journal(), (S{"P1.fixed", "P4.fixed", "P1.update", "P3.init", "P2.init"}));

    journal().clear();
    step();
    EXPECT_EQ(journalOf(".update"), (S{"P3.update", "P2.update", "P4.update"}));
    EXPECT_EQ(journalOf(".fixed"), (S{"P3.fixed", "P2.fixed", "P4.fixed"}));
}

// Runs a hook once, in a module's late step or at the very end of a frame.
class LateHook : public engine::WorldModule {
public:
    std::function<void()> atLateFrame, atEndFrame;
    void lateFrame(engine::World&) override {
        if (auto f = std::exchange(atLateFrame, nullptr)) f();
    }
    void endFrame(engine::World&) override {
        if (auto f = std::exchange(atEndFrame, nullptr)) f();
    }
};

// The entered state's per-frame and per-physics-step lists run from the frame after the one it
// was entered in, whichever step of that frame entered it.
TEST_F(GameStateTest, PerFrameListsRunFromTheFrameAfterEntryWhateverEnteredIt) {
    auto& hook = t->addModule(std::make_unique<LateHook>());
    auto change = [] { Bootstrap::ChangeGameState(EGamestate::Game); };
    struct Case {
        const char* enteredFrom;
        std::function<void()> schedule; // before the frame that enters Game
    } cases[] = {
        {"a per-frame step", [&] { component<P1>("MenuState/Probe1").changeOnUpdate = 1; }},
        {"an after-frame continuation", [&] { t->afterFrame(change); }},
        {"a real-time continuation", [&] { t->afterRealDelay(0.01, change); }},
        {"a module's late step", [&] { hook.atLateFrame = change; }},
        {"the end of the frame", [&] { hook.atEndFrame = change; }},
        {"between frames (the start of the next)", change},
    };
    auto p3 = [] {
        S out;
        for (const std::string& e : journal())
            if (e.rfind("P3.", 0) == 0) out.push_back(e);
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.enteredFrom);
        start(scene(state("Menu", R"("allowedTransitions": ["Game"])", sys("Probe1", R"("changeTo": "Game")")) + "," +
                    state("Game", "", sys("Probe3"))));
        journal().clear();
        c.schedule();
        step();
        EXPECT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Game);
        EXPECT_EQ(p3(), (S{"P3.init"}));
        journal().clear();
        step();
        EXPECT_EQ(p3(), (S{"P3.fixed", "P3.update"}));
    }
}

TEST_F(GameStateTest, OnlyScreensOfSubStatesAfterTheStateStayOpen) {
    start(scene(state("Menu", R"("allowedTransitions": ["Game"])") + "," +
                state("Game", R"("useAdditionalStates": true, "additionalStatesInTheBegining": ["Loading"],
                                 "additionalStatesInTheEnd": ["CurrencyShared"])") +
                "," + state("Loading", R"("useAdditionalScreens": true, "additionalScreens": ["Result"])") + "," +
                state("CurrencyShared", R"("useAdditionalScreens": true, "additionalScreens": ["Finish"])") + "," +
                screen("GameScreen", "Game") + "," + screen("ResultScreen", "Result") + "," + screen("FinishScreen", "Finish")));
    Bootstrap::ChangeGameState(EGamestate::Game);
    EXPECT_TRUE(t.object("GameScreen/Panel").activeSelf());
    EXPECT_FALSE(t.object("ResultScreen/Panel").activeSelf()); // opened for Loading, closed by Game's own screen
    EXPECT_TRUE(t.object("FinishScreen/Panel").activeSelf());
}

TEST_F(GameStateTest, ListsSkipSystemsWithoutStepsAndSystemsDestroyedSinceTheStateWasBuilt) {
    start(scene(state("Menu", "", sys("Inert") + "," + sys("Probe1") + "," + sys("Probe2"))));
    GameState& menu = *Bootstrap::currentState;
    ASSERT_EQ(menu.Systems.size(), 3u);
    EXPECT_EQ(menu.Systems[0].system, nullptr);
    EXPECT_EQ(menu.InitingSystem.size(), 2u);
    EXPECT_EQ(menu.setupedUpdateSystems.size(), 2u);

    t->destroy(t.object("MenuState/Probe1"));
    step(2);
    journal().clear();
    step();
    EXPECT_EQ(journalOf(".update"), (S{"P2.update"}));
    Bootstrap::GameRestart(0);
    EXPECT_EQ(journalOf(".dispose"), (S{"P2.dispose"}));
}

} // namespace
} // namespace fwtest

// Screens: registration, the open/close rules, the shared background, binding by class.

#include "../FrameworkFixture.h"

#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "framework/ui/UIManager.h"

using namespace Vantrel;

namespace fwtest {
namespace {

// Builds one scene with four states and three screens, so that the tests differ only in which
// states and screens they open.
class UIManagerTest : public FrameworkTest {
protected:
    /// Menu and Game screens (Menu's of class ScreenA with the background on and a red
    /// picture), Finish's a plain UIScreen with background off; objects to hide and show.
    void startScreens(const std::string& extra = "") {
        // The extra text is put directly behind the last object, so it has to start with a comma.
        start(scene(state("Menu", R"("allowedTransitions": ["Game"])", sys("ScreenUser")) + "," +
                    state("Game", R"("allowedTransitions": ["Finish", "Result"])") + "," + state("Finish") + "," + state("Result") + "," +
                    screen("MenuScreen", "Menu", "ScreenA",
                           R"("useBackground": true, "backgroundColor": [0, 0, 1, 0.5], "backgroundSprite": {"resource": "Red"},
                              "elementsToHideOnOpen": [{"ref": "Hud"}], "elementsToShowOnHide": [{"ref": "Hint"}])") +
                    "," +
                    screen("GameScreen", "Game", "ScreenB",
                           R"("hideElementsOnOpen": false, "elementsToHideOnOpen": [{"ref": "Hint"}, {"ref": "Both"}],
                              "elementsToShowOnHide": [{"ref": "Both"}])") +
                    "," + screen("FinishScreen", "Finish", "UIScreen", R"("useBackground": false, "backgroundColor": [0, 1, 0, 1])") +
                    R"(, {"name": "Hud"}, {"name": "Hint", "active": false}, {"name": "Both"})" + extra));
    }
    // Looks at the object's own switch and not at its parents', so it tells what a screen did to
    // that very object.
    bool shown(const std::string& path) { return t.object(path).activeSelf(); }
    engine::Image& background() { return component<engine::Image>("Background"); }
};

// A state change closes the screens first and opens the new state's screen after that. This order
// decides what happens to an object that one screen shows on closing and another hides on opening.
TEST_F(UIManagerTest, EnteringAStateShowsOnlyItsScreenWithItsBackground) {
    startScreens();
    EXPECT_TRUE(shown("MenuScreen/Panel"));
    EXPECT_FALSE(shown("GameScreen/Panel"));
    EXPECT_FALSE(shown("Hud")); // hidden by Menu's Open
    EXPECT_TRUE(shown("Hint")); // shown by the others' Close
    EXPECT_TRUE(shown("Background"));
    EXPECT_EQ(background().color, (engine::Color{0, 0, 1, 0.5f}));
    EXPECT_EQ(background().picture, t->assets().loadResource("Red"));

    // The change takes effect within the call, so no frame is stepped before the checks.
    Bootstrap::ChangeGameState(EGamestate::Game);
    EXPECT_FALSE(shown("MenuScreen/Panel"));
    EXPECT_TRUE(shown("GameScreen/Panel"));
    EXPECT_FALSE(shown("Hud"));  // closing shows its own show list only, not what opening hid
    EXPECT_FALSE(shown("Hint")); // hidden although hideElementsOnOpen is off
    EXPECT_FALSE(shown("Both")); // listed in both: shown by every Close, then hidden by Open
}

TEST_F(UIManagerTest, BackgroundOffHidesTheImageButStillSetsItsPictureAndTint) {
    startScreens();
    // The way leads through Game because Menu allows no other transition.
    Bootstrap::ChangeGameState(EGamestate::Game);
    Bootstrap::ChangeGameState(EGamestate::Finish);
    EXPECT_TRUE(shown("FinishScreen/Panel"));
    EXPECT_FALSE(shown("Background"));
    EXPECT_EQ(background().color, (engine::Color{0, 1, 0, 1}));
    // FinishScreen names no picture, and opening it sets that too instead of leaving an older one
    // in place.
    EXPECT_EQ(background().picture, nullptr);
}

// Result is a proper state with no screen of its own. Entering it must succeed and close the open
// panel, but there is no screen whose background settings could be applied.
TEST_F(UIManagerTest, AStateWithoutAScreenClosesAllAndLeavesTheBackground) {
    startScreens();
    Bootstrap::ChangeGameState(EGamestate::Game);
    // Taken while Game is open, so the checks compare with what that screen left behind.
    const engine::Color before = background().color;
    const bool wasShown = shown("Background");
    Bootstrap::ChangeGameState(EGamestate::Result);
    EXPECT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Result);
    for (const char* panel : {"MenuScreen/Panel", "GameScreen/Panel", "FinishScreen/Panel"}) EXPECT_FALSE(shown(panel)) << panel;
    EXPECT_EQ(background().color, before);
    EXPECT_EQ(shown("Background"), wasShown);
}

TEST_F(UIManagerTest, OpeningAnOpenScreenAgainAppliesItsHideListAgain) {
    startScreens();
    // Menu's Open hid this object at the start. Showing it by hand makes a second hiding visible.
    t.object("Hud").setActive(true);
    UIManager::OpenScreenAdditionaly(EGamestate::Menu);
    EXPECT_FALSE(shown("Hud"));
    // Opening in addition closes nothing, so both panels are on until Game is closed by itself.
    UIManager::OpenScreenAdditionaly(EGamestate::Game);
    EXPECT_TRUE(shown("MenuScreen/Panel"));
    EXPECT_TRUE(shown("GameScreen/Panel"));
    UIManager::CloseScreen(EGamestate::Game);
    EXPECT_FALSE(shown("GameScreen/Panel"));
    UIManager::CloseScreen(EGamestate::Loading); // not registered: reported, nothing else
    EXPECT_EQ(logCount("no screen is registered for state Loading"), 1u);
}

// Every registered screen can be found by its state, but only one with a class of its own can be
// found by class.
TEST_F(UIManagerTest, ScreensAreFoundByStateAndByTheirDerivedClassOnly) {
    startScreens();
    auto& a = component<ScreenA>("MenuScreen");
    EXPECT_EQ(UIManager::GetUIScreen(EGamestate::Menu), &a);
    EXPECT_EQ(UIManager::GetUIScreen<ScreenA>(), &a);
    EXPECT_EQ(UIManager::GetUIScreen<ScreenB>(), &component<ScreenB>("GameScreen"));
    EXPECT_EQ(UIManager::GetUIScreen(EGamestate::Finish), &component<UIScreen>("FinishScreen"));
    // FinishScreen is a plain UIScreen and the other two derive from it, yet asking for the base
    // class gives none of them.
    EXPECT_EQ(UIManager::GetUIScreen<UIScreen>(), nullptr);
    EXPECT_EQ(UIManager::GetUIScreen(EGamestate::Loading), nullptr);
    // A system with a screen bound it at its first run, before any OnInit.
    auto& user = component<ScreenUser>("MenuState/ScreenUser");
    // The pointer was noted in OnInit, so this fails if the screen is bound any later.
    EXPECT_EQ(user.screenAtInit, &a);
    EXPECT_EQ(user.boundScreen(), &a);
}

TEST_F(UIManagerTest, PanelFromChildWinsOverTheAuthoredOneAndDuplicatesAreLeftOut) {
    // SecondMenu claims the state that MenuScreen already holds. FromChild has both an authored
    // panel, Stray, and children to choose from.
    startScreens(R"(, {"name": "Stray"},
        {"name": "SecondMenu", "components": [{"class": "UIScreen", "type": "Menu"}]},
        {"name": "FromChild", "components": [{"class": "UIScreen", "type": "Loading", "getScreenFromChild": true,
                                              "screen": {"ref": "Stray"}}],
         "children": [{"name": "First"}, {"name": "Second"}]})");
    UIScreen* fromChild = UIManager::GetUIScreen(EGamestate::Loading);
    ASSERT_NE(fromChild, nullptr);
    // The first child is taken, not Stray and not the second child.
    EXPECT_EQ(fromChild->Panel(), &t.object("FromChild/First"));
    // The screen registered first keeps the state, and the later one is only reported.
    EXPECT_EQ(UIManager::GetUIScreen(EGamestate::Menu), &component<ScreenA>("MenuScreen"));
    EXPECT_EQ(logCount("the screen on 'SecondMenu' is left out"), 1u);
}

// The game stays in Menu throughout: a preview switches panels without a state change, so even a
// state that Menu does not allow next can be shown.
TEST_F(UIManagerTest, PreviewCommandsShowOneScreenOrNone) {
    startScreens();
    auto& manager = component<UIManager>("Framework");
    manager.previewScreen = EGamestate::Finish;
    manager.ShowPreview();
    EXPECT_TRUE(shown("FinishScreen/Panel"));
    EXPECT_FALSE(shown("MenuScreen/Panel"));
    // Hiding leaves no panel on; the Menu screen closed by the preview is not checked again here.
    manager.HidePreview();
    EXPECT_FALSE(shown("FinishScreen/Panel"));
}

} // namespace
} // namespace fwtest

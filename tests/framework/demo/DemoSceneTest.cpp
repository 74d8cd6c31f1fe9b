// The authored framework demo scene plays Menu -> Game -> Finish and restarts with the level saved.

#include "../Probes.h"

#include "tests/support/TestWorld.h"
#include "engine/ui/Text.h"
#include "framework/ui/UIManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace Vantrel;

namespace fwtest {
namespace {

// Reads a file from the default assets folder in binary, so line ends stay as they are. A missing
// file fails the test but does not stop it, and the text is then empty.
std::string readAsset(const std::string& relative) {
    std::ifstream in(std::string(IRONROAD_DEFAULT_ASSETS) + "/" + relative, std::ios::binary);
    EXPECT_TRUE(in) << relative;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DemoScene, PlaysThroughItsStatesAndRestartsWithTheLevelSaved) {
    registerProbes();
    // The registry and the screen tables are static and outlive a test, so they are emptied before
    // the world is built and again at the end.
    Bootstrap::ResetRegistry();
    UIManager::ResetTables();
    engine::TestWorld t;
    for (const char* file : {"scenes/framework_demo.json", "resources/FrameworkDemoConfig.json"}) t.writeFile(file, readAsset(file));
    t.writeSceneList({"scenes/framework_demo.json"});
    t->loadScene(0);

    // Steps until the condition holds, for at most 1000 frames, so a scene that gets stuck fails
    // the assertion instead of hanging the run.
    auto runUntil = [&](auto done) {
        for (int frame = 0; frame < 1000 && !done(); ++frame) t.step();
        return done();
    };
    ASSERT_TRUE(runUntil([] { return Bootstrap::GetCurrentGamestate() == EGamestate::Game; }));
    EXPECT_TRUE(t.object("Canvas/GameScreen/Panel").activeSelf());
    ASSERT_TRUE(runUntil([] { return Bootstrap::GetCurrentGamestate() == EGamestate::Finish; }));
    EXPECT_EQ(t.component<engine::Text>("Canvas/FinishScreen/Panel/Label").text, "Level 1");
    // The first load is the one made above, so a count of two means the restart has reloaded the
    // scene.
    ASSERT_TRUE(runUntil([&] { return t->sceneLoads() == 2; }));

    EXPECT_EQ(t->settings().get("saveKey"), std::optional<std::string>(R"({"Level":1})"));
    EXPECT_EQ(t.log().count("State changed to Game!"), 1u);
    EXPECT_EQ(t.log().count("State changed to Finish!"), 1u);
    // Any other message, such as a warning about the authored scene, fails the test.
    for (const std::string& line : t.log().messages()) EXPECT_NE(line.find("State changed to "), std::string::npos) << line;

    t.step();
    EXPECT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Menu);
    t.world().clear();
    Bootstrap::ResetRegistry();
    UIManager::ResetTables();
}

} // namespace
} // namespace fwtest

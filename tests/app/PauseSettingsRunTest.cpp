// End-to-end runs of the shipped game with scripted taps: the settings panel's switches and
// volumes, and a victory's stars, badge and best time, survive a restart of the program, and a fight paused by focus losses sends the analytics requests the
// lifecycle always sent (one per focus loss, none per focus gain).

#include "app/ShippedJson.h"
#include "tests/support/RunGame.h"
#include "engine/SettingsStore.h"
#include "game/level/LevelStars.h"
#include "engine/http/TestHttpServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using ironroad::testing::quote;
using ironroad::testing::slurp;

// Centres of the shipped screens' buttons at the default 540 x 960.
constexpr const char* kGear = "487 917";      // start screen
constexpr const char* kSound = "270 235";     // settings panel
constexpr const char* kChallenge = "270 667"; // settings panel
constexpr const char* kMusicDown = "264 494"; // settings panel: the music volume's - and +
constexpr const char* kMusicUp = "450 494";
constexpr const char* kMode = "270 710"; // start screen, the Classic/Challenge switch

class PauseSettingsRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("ironroad_pause_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    /// Runs the shipped game headless for `frames` frames of 0.02 s with the input script.
    int run(const std::string& script, int frames, const std::string& extra = "") {
        const fs::path input = dir / "input.txt";
        std::ofstream(input) << script;
        ironroad::testing::GameCommand c;
        c.args = {"--headless", "--dt",        "0.02", "--frames", std::to_string(frames), "--data-dir", (dir / "data").string(),
                  "--input",    input.string()};
        c.shellArgs = extra;
        const auto r = ironroad::testing::runGame(c);
        std::ofstream(dir / "err.txt") << r.err; // what the checks print on a failure
        return r.code;
    }
    std::optional<std::string> stored(const std::string& key) {
        engine::SettingsStore store;
        store.open(dir / "data" / "settings.sqlite3");
        return store.get(key);
    }
    fs::path dir;
};

TEST_F(PauseSettingsRun, SwitchesAndVolumesSurviveARestartOfTheProgram) {
    ASSERT_EQ(run(std::string("5 tap ") + kGear + "\n10 tap " + kSound + "\n14 tap " + kChallenge + "\n18 tap " + kMusicDown + "\n22 tap " +
                      kMusicDown + "\n",
                  30),
              0)
        << slurp(dir / "err.txt");
    EXPECT_EQ(stored("sound"), "0");
    EXPECT_EQ(stored("challenge"), "1");
    EXPECT_EQ(stored("music"), std::nullopt);
    EXPECT_EQ(stored("musicVolume"), "0.800");
    EXPECT_EQ(stored("effectsVolume"), std::nullopt);

    // The next start reads them: one more tap on sound turns it back on, challenge stays, and
    // the music volume steps up from where it was left.
    ASSERT_EQ(run(std::string("5 tap ") + kGear + "\n10 tap " + kSound + "\n14 tap " + kMusicUp + "\n", 20), 0) << slurp(dir / "err.txt");
    EXPECT_EQ(stored("sound"), "1");
    EXPECT_EQ(stored("challenge"), "1");
    EXPECT_EQ(stored("musicVolume"), "0.900");
}

TEST_F(PauseSettingsRun, TheStartScreensModeSwitchSurvivesARestartOfTheProgram) {
    ASSERT_EQ(run(std::string("5 tap ") + kMode + "\n", 20), 0) << slurp(dir / "err.txt");
    EXPECT_EQ(stored("challenge"), "1");
    // The next start shows Challenge, so the same tap goes back to Classic.
    ASSERT_EQ(run(std::string("5 tap ") + kMode + "\n", 20), 0) << slurp(dir / "err.txt");
    EXPECT_EQ(stored("challenge"), "0");
}

TEST_F(PauseSettingsRun, AVictorysStarsBadgeAndBestTimeSurviveARestartOfTheProgram) {
    {
        fs::create_directories(dir / "data");
        engine::SettingsStore store;
        store.open(dir / "data" / "settings.sqlite3");
        store.set("challenge", "1");
    }
    // The bot wins the first layout in Challenge (its fight is about 30 s), then the next level
    // starts in the same run.
    ASSERT_EQ(run("", 1700, " --autoplay --seed 1"), 0) << slurp(dir / "err.txt");
    const auto best = stored("bestTime.0");
    ASSERT_TRUE(best) << slurp(dir / "err.txt");
    const nlohmann::json layout = ironroad::apptest::readJson(fs::path(IRONROAD_DEFAULT_ASSETS) / "templates/levels/level_01_desert.json");
    const auto par = (*ironroad::apptest::componentOf(layout, "LevelDATACompoent"))["parTimes"].get<std::vector<float>>();
    const std::string stars = std::to_string(ironroad::LevelStars::starsFor(std::stod(*best), par));
    EXPECT_EQ(stored("stars.0"), stars);
    EXPECT_EQ(stored("badge.0"), "1");

    // A second start of the program, on the next level, loses nothing of them.
    ASSERT_EQ(run("", 20), 0) << slurp(dir / "err.txt");
    EXPECT_EQ(stored("bestTime.0"), best);
    EXPECT_EQ(stored("stars.0"), stars);
    EXPECT_EQ(stored("badge.0"), "1");
    EXPECT_EQ(stored("challenge"), "1");
}

TEST_F(PauseSettingsRun, FocusLossesInAFightSendTheLifecycleRequestsAsBefore) {
    testing_http::TestHttpServer server;
    // Tap to start the fight, then away, back (still paused) and away again.
    const std::string script = "5 tap 270 480\n60 focus false\n90 focus true\n120 focus false\n";
    ASSERT_EQ(run(script, 150, " --analytics-url " + quote(server.baseUrl() + "tessavo/")), 0) << slurp(dir / "err.txt");
    const auto targets = server.targets();
    ASSERT_EQ(targets.size(), 3u) << slurp(dir / "err.txt");
    // The zero session, then the session ended by each focus loss; the level stays "0".
    EXPECT_EQ(targets[0].substr(targets[0].size() - 4), "/0/0");
    for (const auto& t : targets) EXPECT_EQ(t.rfind("/tessavo/event/", 0), 0u) << t;
    for (const auto& t : targets) EXPECT_EQ(t.substr(t.size() - 2), "/0") << t;
    const std::string log = slurp(dir / "err.txt");
    EXPECT_NE(log.find("TessavoBehaviour focus changed: False"), std::string::npos);
}

} // namespace

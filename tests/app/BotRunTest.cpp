// End-to-end runs of the executable with the bot at the controls (--autoplay): it plays the
// shipped game through the real input path, headless with a fixed frame time, to a level's
// result and through the restart button into the next level; the same seed plays the same game.

#include "tests/support/RunGame.h"
#include "engine/SettingsStore.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using ironroad::testing::quote;

using ironroad::testing::slurp;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) out.push_back(l);
    return out;
}

struct BotRun {
    int code = -1;
    std::string err;                         // the log on standard error
    fs::path data;                           // the run's data folder
    std::vector<nlohmann::json> progression; // progression.jsonl, one event a line
    std::vector<std::string> levelsOver;     // the bot's "level over" log lines
    std::vector<std::string> results;        // the game's "level result" log lines
    std::vector<double> aimErrorMm;          // the person's mean aim error per level

    std::string summary() const {
        std::string s = "exit " + std::to_string(code) + "\n";
        for (const auto& p : progression) s += p.dump() + "\n";
        return s + err.substr(0, 4000);
    }
};

class BotRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("ironroad_bot_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    /// `extra`: more options ("--autoplay person" for the person profile).
    BotRun play(const std::string& name, int frames, int seed, const std::string& extra = "") {
        BotRun r;
        r.data = dir / name;
        std::vector<std::string> args{"--headless", "--autoplay",           "--dt",       "0.02",         "--seed", std::to_string(seed),
                                      "--frames",   std::to_string(frames), "--data-dir", r.data.string()};
        std::istringstream words(extra);
        for (std::string w; words >> w;) args.push_back(w);
        const auto run = ironroad::testing::runGame(std::move(args));
        r.code = run.code;
        r.err = run.err;
        for (const auto& l : lines(slurp(r.data / "progression.jsonl"))) r.progression.push_back(nlohmann::json::parse(l, nullptr, false));
        for (const auto& l : lines(r.err)) {
            if (l.find("--autoplay: level over") != std::string::npos) r.levelsOver.push_back(l);
            if (l.find("level result: ") != std::string::npos) r.results.push_back(l);
            if (const std::size_t at = l.find(" mm from them on average"); at != std::string::npos)
                r.aimErrorMm.push_back(std::atof(l.c_str() + l.rfind(' ', at - 1) + 1));
        }
        return r;
    }

    /// A data folder whose stored record starts at `level` (0-based), in the challenge mode or not.
    void storeStart(const std::string& name, int level, bool challenge) {
        engine::SettingsStore store;
        fs::create_directories(dir / name);
        ASSERT_TRUE(store.open(dir / name / "settings.sqlite3"));
        ASSERT_TRUE(store.set("saveKey", "{\"Level\":" + std::to_string(level) + "}"));
        ASSERT_TRUE(store.set("challenge", challenge ? "1" : "0"));
        ASSERT_TRUE(store.flush());
    }

    fs::path dir;
};

std::string status(const nlohmann::json& event) { return event.is_object() ? event.value("status", "?") : "?"; }
std::string level(const nlohmann::json& event) { return event.is_object() ? event.value("progression", "?") : "?"; }

} // namespace

// 2,600 frames of 0.02 s: the first level (about 30 s of fighting) ends, the result screen waits for the
// bot's restart, and the next level starts.
TEST_F(BotRunTest, PlaysALevelToItsResultRestartsAndStoresTheRecord) {
    const BotRun r = play("data", 2600, 1);
    ASSERT_EQ(r.code, 0) << r.summary();
    EXPECT_EQ(r.err.find("[error]"), std::string::npos) << r.summary();

    ASSERT_GE(r.progression.size(), 3u) << r.summary();
    EXPECT_EQ(status(r.progression[0]), "start");
    EXPECT_EQ(level(r.progression[0]), "0");
    const std::string outcome = status(r.progression[1]);
    EXPECT_TRUE(outcome == "complete" || outcome == "fail") << r.summary();
    EXPECT_EQ(level(r.progression[1]), "0") << "the result reports the level that was played";
    ASSERT_EQ(r.levelsOver.size(), 1u) << r.summary();

    // The restart button stored the record and reloaded the scene at the stored index.
    const bool won = outcome == "complete";
    EXPECT_EQ(status(r.progression[2]), "start");
    EXPECT_EQ(level(r.progression[2]), won ? "1" : "0");
    engine::SettingsStore store;
    ASSERT_TRUE(store.open(r.data / "settings.sqlite3"));
    const auto saved = store.get("saveKey");
    ASSERT_TRUE(saved.has_value()) << "no saveKey record after the restart";
    EXPECT_EQ(*saved, won ? R"({"Level":1})" : R"({"Level":0})");
}

TEST_F(BotRunTest, TheSameSeedPlaysTheSameGame) {
    const BotRun a = play("a", 2400, 7);
    const BotRun b = play("b", 2400, 7);
    ASSERT_EQ(a.code, 0) << a.summary();
    ASSERT_EQ(b.code, 0) << b.summary();
    ASSERT_FALSE(a.levelsOver.empty()) << a.summary();
    EXPECT_EQ(a.levelsOver, b.levelsOver) << "the level ended in another frame, or after other dodges";
    ASSERT_EQ(a.progression.size(), b.progression.size());
    for (std::size_t i = 0; i < a.progression.size(); ++i) EXPECT_EQ(a.progression[i], b.progression[i]) << "event " << i;
}

// The person profile plays the same game for a seed, and its aim error is millimetres of the
// phone's screen: the same on a window of twice the pixels, and about what a thumb's is.
TEST_F(BotRunTest, ThePersonPlaysTheSameGameForASeedWithItsAimErrorInMillimetres) {
    const BotRun a = play("a", 4000, 7, "--autoplay person");
    const BotRun b = play("b", 4000, 7, "--autoplay person");
    const BotRun big = play("big", 4000, 7, "--autoplay person --size 1080x1920");
    for (const BotRun* r : {&a, &b, &big}) {
        ASSERT_EQ(r->code, 0) << r->summary();
        EXPECT_NE(r->err.find("the person-like bot plays"), std::string::npos) << r->summary();
        ASSERT_FALSE(r->levelsOver.empty()) << r->summary();
        ASSERT_EQ(r->aimErrorMm.size(), r->levelsOver.size()) << r->summary();
        for (double mm : r->aimErrorMm) {
            EXPECT_GT(mm, 5.0) << r->summary();
            EXPECT_LT(mm, 10.0) << r->summary();
        }
    }
    EXPECT_EQ(a.levelsOver, b.levelsOver) << "the level ended in another frame, or after other dodges";
    EXPECT_EQ(a.results, b.results);
    EXPECT_EQ(a.aimErrorMm, b.aimErrorMm);
    EXPECT_NE(a.results, play("perfect", 4000, 7).results) << "the person plays like the perfect bot";
}

// In the challenge mode only a new touch dodges: the person lifts its thumb and taps again after
// its reaction, and now and then that reaction runs past the window and the level is lost.
TEST_F(BotRunTest, ThePersonMissesSomeChallengeDodgesAndMakesMost) {
    storeStart("challenge", 5, true);
    const BotRun r = play("challenge", 40000, 3, "--autoplay person --levels 8");
    ASSERT_EQ(r.code, 0) << r.summary();
    ASSERT_EQ(r.results.size(), 8u) << r.summary();
    int prompts = 0, dodges = 0, defeats = 0;
    for (const std::string& l : r.results) {
        int p = 0, d = 0;
        ASSERT_EQ(std::sscanf(l.c_str() + l.find("prompts "), "prompts %d, dodges %d", &p, &d), 2) << l;
        prompts += p, dodges += d;
        if (l.find(", defeat,") != std::string::npos) ++defeats;
    }
    EXPECT_GT(defeats, 0) << r.summary();
    EXPECT_LT(defeats, 8) << r.summary();
    EXPECT_GT(dodges, prompts * 8 / 10) << "most prompts are dodged\n" << r.summary();
}

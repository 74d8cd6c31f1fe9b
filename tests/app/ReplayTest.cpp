// Recordings (--record) and their replay (--replay) through the built executable: a bot run
// replays with every level's state as recorded, twice alike and from the stored record it
// started from; other assets are refused before anything runs; an edited event stops the
// replay at the first level whose state differs; a run recorded in a window replays headless.

#include "app/ShellText.h"
#include "engine/SettingsStore.h"

#include <gtest/gtest.h>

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

using ironroad::apptest::quote;
using ironroad::apptest::slurp;

struct Outcome {
    int code = -1;
    std::string err;
    std::vector<std::string> errors() const {  // the "[error]" lines
        std::vector<std::string> out;
        std::istringstream in(err);
        for (std::string l; std::getline(in, l);)
            if (l.rfind("[error]", 0) == 0) out.push_back(l);
        return out;
    }
};

class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("ironroad_replay_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    /// `wrapper` runs the executable inside another command (a virtual X server).
    Outcome run(const std::string& args, const std::string& wrapper = "") {
        const std::string env = wrapper.empty() ? "SDL_VIDEODRIVER=offscreen " : "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" ";
        const fs::path err = dir / "err.txt";
        std::string cmd = "cd " + quote(dir.string()) + " && " + env + "XDG_RUNTIME_DIR=/tmp " + wrapper + quote(IRONROAD_BINARY) + " " +
                          args + " >/dev/null 2>" + quote(err.string());
        int status = std::system(cmd.c_str());
        Outcome r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = slurp(err);
        return r;
    }

    /// A headless bot run of two levels, recorded; its data folder starts from `storedLevel`.
    fs::path recordBotRun(const std::string& name, const std::string& extra = "", int storedLevel = 0) {
        const fs::path data = dir / (name + "-data");
        if (storedLevel > 0) {
            engine::SettingsStore store;
            EXPECT_TRUE(store.open(data / "settings.sqlite3"));
            EXPECT_TRUE(store.set("saveKey", "{\"Level\":" + std::to_string(storedLevel) + "}"));
        }
        const fs::path file = dir / (name + ".replay");
        Outcome r = run("--headless --autoplay --dt 0.02 --seed 5 --levels 2 --data-dir " + quote(data.string()) + " --record " +
                    quote(file.string()) + " " + extra);
        EXPECT_EQ(r.code, 0) << r.err.substr(0, 3000);
        return file;
    }

    fs::path dir;
};

std::vector<std::string> linesOf(const fs::path& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

void writeLines(const fs::path& file, const std::vector<std::string>& lines) {
    std::ofstream out(file);
    for (const auto& l : lines) out << l << "\n";
}

} // namespace

TEST_F(ReplayTest, ABotRunReplaysWithEveryLevelAsRecordedTwiceAlike) {
    const fs::path file = recordBotRun("bot", "", 2);
    const std::vector<std::string> lines = linesOf(file);
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], "ironroad-replay 1");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "record {\"Level\":2}"), lines.end()) << "the starting record is in the header";
    EXPECT_NE(std::find(lines.begin(), lines.end(), "seed 5"), lines.end());

    // Each replay plays in a fresh data folder, from the recorded starting record.
    for (int i = 0; i < 2; ++i) {
        Outcome r = run("--headless --replay " + quote(file.string()));
        ASSERT_EQ(r.code, 0) << r.err.substr(0, 3000);
        EXPECT_TRUE(r.errors().empty()) << r.err.substr(0, 3000);
        EXPECT_NE(r.err.find("2 level ends, every state as recorded"), std::string::npos) << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
    }
}

TEST_F(ReplayTest, AnEditedAssetByteIsRefusedBeforeTheRunStarts) {
    const fs::path assets = dir / "assets";
    fs::copy(IRONROAD_DEFAULT_ASSETS, assets, fs::copy_options::recursive);
    const fs::path file = recordBotRun("mine", "--assets " + quote(assets.string()));

    fs::path settings = assets / "resources/Settings.json";
    std::string text = slurp(settings);
    ASSERT_FALSE(text.empty());
    text[text.size() - 1] = text.back() == ' ' ? '\n' : ' ';
    std::ofstream(settings, std::ios::binary | std::ios::trunc) << text;

    Outcome r = run("--headless --assets " + quote(assets.string()) + " --replay " + quote(file.string()));
    EXPECT_EQ(r.code, 1);
    ASSERT_EQ(r.errors().size(), 1u) << r.err;
    EXPECT_NE(r.errors()[0].find("recorded with other assets"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("State changed"), std::string::npos) << "the run must not start:\n" << r.err;
}

TEST_F(ReplayTest, AnEditedEventStopsTheReplayAtTheFirstLevelThatDiffers) {
    const fs::path file = recordBotRun("bot");
    const std::vector<std::string> lines = linesOf(file);
    // The first level's end, and the presses of its fight (the start tap aside).
    // "<frame> level 1 ..." and "<frame> down ..." with a frame ending in 0-7.
    auto frameThen = [](const std::string& line, const std::string& rest) {
        const std::size_t digits = line.find_first_not_of("0123456789");
        return digits != std::string::npos && line.compare(digits, rest.size(), rest) == 0 ? digits : std::string::npos;
    };
    std::string levelFrame;
    std::vector<std::size_t> presses;
    for (std::size_t i = 0; i < lines.size() && levelFrame.empty(); ++i) {
        const std::string& line = lines[i];
        if (const std::size_t n = frameThen(line, " level 1 "); n != std::string::npos && n > 0)
            levelFrame = line.substr(0, n);
        else if (const std::size_t d = frameThen(line, " down "); d != std::string::npos && d > 0 && line[d - 1] <= '7')
            presses.push_back(i);
    }
    ASSERT_FALSE(levelFrame.empty());
    ASSERT_GE(presses.size(), 3u) << "too few presses in the first level to edit";

    // One byte of a press's frame number, one frame later. Not every press changes the fight
    // (a burst may start a frame later to the same effect), so try presses until one does: it
    // must stop the replay at the first level's end, in one line.
    std::string stopped;
    for (std::size_t k = 1; k < presses.size() && k <= 8 && stopped.empty(); ++k) {
        std::vector<std::string> edited = lines;
        std::string& press = edited[presses[k]];
        const std::size_t digit = press.find(' ') - 1;
        press[digit] = static_cast<char>(press[digit] + 1);
        const fs::path bad = dir / "edited.replay";
        writeLines(bad, edited);
        Outcome r = run("--headless --replay " + quote(bad.string()));
        if (r.code == 0) continue;
        EXPECT_EQ(r.code, 1);
        ASSERT_EQ(r.errors().size(), 1u) << r.err;
        stopped = r.errors()[0];
    }
    ASSERT_FALSE(stopped.empty()) << "no edited press changed the game";
    EXPECT_NE(stopped.find("level 1, frame " + levelFrame + ": "), std::string::npos) << stopped;
    // The edit either changes the state the level ends in, or moves the level's end.
    EXPECT_TRUE(stopped.find("differs first") != std::string::npos ||
                stopped.find("the level did not end here as recorded") != std::string::npos)
        << stopped;
}

TEST_F(ReplayTest, MalformedRecordingsAndConflictingOptionsAreRefused) {
    const fs::path file = dir / "broken.replay";
    writeLines(file, {"ironroad-replay 1", "assets 0123456789abcdef", "0 dt 0.02", "3 jump 1 2"});
    Outcome r = run("--headless --replay " + quote(file.string()));
    EXPECT_EQ(r.code, 1);
    ASSERT_EQ(r.errors().size(), 1u) << r.err;
    EXPECT_NE(r.errors()[0].find("broken.replay:4: unknown event 'jump'"), std::string::npos) << r.err;

    for (const char* other : {"--seed 3", "--autoplay"}) {
        Outcome c = run(std::string("--headless --replay ") + quote(file.string()) + " " + other);
        EXPECT_EQ(c.code, 2) << other;
        EXPECT_NE(c.err.find("cannot be used with --replay"), std::string::npos) << other << ": " << c.err;
    }
}

// A scripted player in a window on a virtual X server, with measured frame times: the
// recording carries those times, the script's touches and the window's own events, and
// replays headless exactly, twice.
TEST_F(ReplayTest, AWindowRecordingReplaysHeadless) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    const fs::path script = dir / "touches.txt";
    writeLines(script, {"5 tap 90 200", "40 down 90 100", "60 move 60 90", "120 move 120 95", "200 up"});
    const fs::path file = dir / "window.replay";
    Outcome rec = run("--size 180x320 --seed 3 --frames 240 --input " + quote(script.string()) + " --data-dir " +
                          quote((dir / "window-data").string()) + " --record " + quote(file.string()),
                      "env -u SDL_VIDEODRIVER xvfb-run -a -s '-screen 0 640x480x24' ");
    ASSERT_EQ(rec.code, 0) << rec.err.substr(0, 3000);
    const std::string text = slurp(file);
    EXPECT_NE(text.find("\nsize 180 320\n"), std::string::npos);
    EXPECT_NE(text.find("\n40 down 90 100\n"), std::string::npos) << "the script's touches are recorded";
    EXPECT_NE(text.find("\n240 end "), std::string::npos);
    for (int i = 0; i < 2; ++i) {
        Outcome r = run("--headless --replay " + quote(file.string()));
        ASSERT_EQ(r.code, 0) << r.err.substr(0, 3000);
        EXPECT_NE(r.err.find("240 frames, 0 level ends, every state as recorded"), std::string::npos) << r.err.substr(0, 3000);
    }
}

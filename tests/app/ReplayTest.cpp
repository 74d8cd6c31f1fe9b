// Recordings (--record) and their replay (--replay) through the built executable: a bot run
// replays with every level's state as recorded, twice alike and from the stored record it
// started from; other assets are refused before anything runs; an edited event stops the
// replay at the first level whose state differs; a run recorded in a window replays headless.

#include "tests/support/RunGame.h"
#include "engine/SettingsStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using ironroad::testing::quote;
using ironroad::testing::slurp;

using Outcome = ironroad::testing::GameOutcome;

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
        ironroad::testing::GameCommand c;
        c.shellArgs = args;
        c.wrapper = wrapper;
        c.cwd = dir;
        return ironroad::testing::runGame(c);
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
        EXPECT_NE(r.err.find("2 level ends, every state as recorded"), std::string::npos)
            << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
    }
}

// In the challenge mode the bot dodges with a second finger while it holds its aim. The mode
// is in the header, since a replay plays in a fresh data folder where the default holds.
TEST_F(ReplayTest, AChallengeRunWithSecondFingerTapsReplaysAsRecorded) {
    const fs::path data = dir / "challenge-data";
    {
        engine::SettingsStore store;
        ASSERT_TRUE(store.open(data / "settings.sqlite3"));
        ASSERT_TRUE(store.set("challenge", "1"));
        ASSERT_TRUE(store.set("saveKey", "{\"Level\":7}")); // a layout whose chasers reach the truck often
    }
    const fs::path file = dir / "challenge.replay";
    Outcome made =
        run("--headless --autoplay --dt 0.02 --seed 5 --levels 2 --data-dir " + quote(data.string()) + " --record " + quote(file.string()));
    ASSERT_EQ(made.code, 0) << made.err.substr(0, 3000);
    const std::vector<std::string> lines = linesOf(file);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "mode challenge"), lines.end());
    auto has = [&](const std::string& what) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(what) != std::string::npos; });
    };
    ASSERT_TRUE(has(" finger 2 down ") && has(" finger 2 up")) << "the bot never dodged with a second finger";

    Outcome r = run("--headless --replay " + quote(file.string()));
    ASSERT_EQ(r.code, 0) << r.err.substr(0, 3000);
    EXPECT_NE(r.err.find("2 level ends, every state as recorded"), std::string::npos)
        << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);

    // Without the mode line the same events meet the classic dodge, and the run differs.
    std::vector<std::string> classic;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(classic), [](const std::string& l) { return l != "mode challenge"; });
    writeLines(dir / "classic.replay", classic);
    Outcome c = run("--headless --replay " + quote((dir / "classic.replay").string()));
    EXPECT_EQ(c.code, 1) << c.err.substr(0, 3000);
}

// A run recorded in the browser says so (`page`): its pause panel has no Quit button, and the
// replay hides it too. The line on a desktop run makes the UI differ from the recorded one.
TEST_F(ReplayTest, APageLineReplaysWithoutTheQuitButton) {
    const fs::path file = recordBotRun("desk", "", 1);
    std::vector<std::string> lines = linesOf(file);
    const auto record = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("record ", 0) == 0; });
    ASSERT_NE(record, lines.end());
    lines.insert(record + 1, "page");
    writeLines(dir / "page.replay", lines);
    Outcome r = run("--headless --replay " + quote((dir / "page.replay").string()));
    EXPECT_EQ(r.code, 1) << r.err.substr(0, 3000);
    EXPECT_NE(r.err.find("'Canvas'"), std::string::npos) << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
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

// Hostile recordings end at once: exit 1 and one line naming the file and the line at fault
// (outside bytes shown escaped), or one mismatch line. None plays on past its stated end.
TEST_F(ReplayTest, HostileRecordingsEndWithOneLineAtTheirFault) {
    // A short real run gives the header (with this folder's assets hash) and the end lines.
    const fs::path real = dir / "real.replay";
    Outcome made =
        run("--headless --dt 0.02 --seed 1 --frames 20 --data-dir " + quote((dir / "data").string()) + " --record " + quote(real.string()));
    ASSERT_EQ(made.code, 0) << made.err;
    const std::vector<std::string> lines = linesOf(real);
    ASSERT_GE(lines.size(), 10u);
    ASSERT_EQ(lines[4], "scene 0");
    ASSERT_EQ(lines[lines.size() - 2].rfind("20 end ", 0), 0u) << lines[lines.size() - 2];
    const std::string zeros = " transforms 0000000000000000 health 0000000000000000 record 0000000000000000 random 0000000000000000";
    const std::string manyWords = "1 up" + [] {
        std::string s;
        for (int i = 0; i < 70000; ++i) s += " u";
        return s;
    }();

    struct Case {
        const char* name;
        std::vector<std::string> body;  // after the 7 header lines; "END" stands for the real end lines
        std::string error;              // in the one error line, after "<name>.replay:"
        std::string header = "scene 0"; // in place of the scene line, or of the record line
    };
    const Case cases[] = {
        {"far_event", {"0 dt 0.02", "99999999999999 up", "END"}, "9: frame 99999999999999 is past the longest run"},
        {"far_end", {"0 dt 0.02", "99999999999999 end" + zeros}, "9: frame 99999999999999 is past the longest run"},
        {"wraps", {"18446744073709551615 up", "END"}, "8: frame 18446744073709551615 is past the longest run"},
        {"overflows", {"18446744073709551616 up", "END"}, "8: '18446744073709551616' is not a frame number"},
        {"cut", {"0 dt 0.02", "5 up"}, "9: the end line is missing"},
        {"cut_header", {}, "7: the end line is missing"},
        {"dt_negative", {"0 dt -1", "END"}, "8: '-1' is not a frame time in seconds above 0 and at most 10"},
        {"dt_zero", {"0 dt 0", "END"}, "8: '0' is not a frame time"},
        {"dt_huge", {"0 dt 1e300", "END"}, "8: '1e300' is not a frame time"},
        {"dt_past_cap", {"0 dt 10.5", "END"}, "8: '10.5' is not a frame time"},
        {"scene", {"END"}, "5: scene 100000 is not a scene index from 0 to", "scene 100000"},
        {"scene_negative", {"END"}, "5: '-1' is not a scene index", "scene -1"},
        {"record",
         {"END"},
         "7: the stored record is longer than 65536 bytes",
         "record {\"Level\":1,\"x\":\"" + std::string(70000, 'a') + "\"}"},
        {"position", {"3 down 1e39 0", "END"}, "8: '1e39' is not a position"},
        {"axis", {"3 pad 1 axis 0 1.5", "END"}, "8: '1.5' is not an axis value from -1 to 1"},
        {"finger_one", {"3 finger 1 down 1 2", "END"}, "8: '1' is not a finger number from 2 to 10"},
        {"finger_word", {"3 finger 2 press 1 2", "END"}, "8: expected FRAME finger N down X Y"},
        {"finger_position", {"3 finger 2 move 1 nan", "END"}, "8: 'nan' is not a position"},
        {"mode", {"mode hard", "END"}, "8: 'hard' is not classic or challenge"},
        {"control_bytes", {"3 key down \"\x1b[2J\x07\"", "END"}, "8: no key named '\\x1b[2J\\x07'"},
        {"after_end", {"END", "25 up"}, "10: nothing may follow the end line"},
        {"frames_down", {"5 up", "3 up", "END"}, "9: frame 3 comes after frame 5"},
        {"level_at_end", {"20 level 1" + zeros, "20 objects", "END"}, "10: the run ends after 20 frames, but level 1 ended after frame 20"},
        {"level_skipped", {"5 level 2" + zeros, "END"}, "8: level 2 ends after level 0"},
        {"many_words", {manyWords, "END"}, "8: more than 65536 words on a line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> file(lines.begin(), lines.begin() + 7);
        file[c.header.rfind("record", 0) == 0 ? 6 : 4] = c.header;
        for (const std::string& l : c.body) {
            if (l == "END")
                file.insert(file.end(), lines.end() - 2, lines.end());
            else
                file.push_back(l);
        }
        const fs::path path = dir / (std::string(c.name) + ".replay");
        writeLines(path, file);
        Outcome r = run("--headless --replay " + quote(path.string()));
        EXPECT_EQ(r.code, 1);
        ASSERT_EQ(r.errors().size(), 1u) << r.err.substr(0, 3000);
        EXPECT_NE(r.errors()[0].find(c.name + std::string(".replay:") + c.error), std::string::npos) << r.errors()[0].substr(0, 300);
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "a raw escape byte reached the terminal";
        EXPECT_EQ(r.err.find("State changed"), std::string::npos) << "the run must not start";
    }

    // Well formed, but not this run: one mismatch line at the recorded end.
    std::vector<std::string> wrong(lines.begin(), lines.end() - 2);
    wrong.insert(wrong.end(), {"20 end" + zeros, "20 objects"});
    writeLines(dir / "wrong.replay", wrong);
    Outcome r = run("--headless --replay " + quote((dir / "wrong.replay").string()));
    EXPECT_EQ(r.code, 1);
    ASSERT_EQ(r.errors().size(), 1u) << r.err.substr(0, 3000);
    EXPECT_NE(r.errors()[0].find("wrong.replay: end of the run, frame 20: "), std::string::npos) << r.errors()[0];

    // Files that are not read at all: too large (sparse, so cheap to make), or not a file.
    const fs::path big = dir / "big.replay";
    std::ofstream(big) << lines[0] << "\n";
    fs::resize_file(big, (std::uintmax_t{64} << 20) + 1);
    for (const auto& [path, reason] :
         {std::pair{big.string(), "cannot be read (larger than 64 MiB"}, std::pair{std::string("/dev/zero"), "cannot be read (a device"}}) {
        Outcome f = run("--headless --replay " + quote(path));
        EXPECT_EQ(f.code, 1) << path;
        ASSERT_EQ(f.errors().size(), 1u) << f.err.substr(0, 3000);
        EXPECT_NE(f.errors()[0].find(path + ": " + reason), std::string::npos) << f.errors()[0];
    }
}

// A recording that cannot be written says why (the system's reason), once, and the run ends as
// a fault; one that fills up mid-run is cut back to its last whole line and replays as cut.
TEST_F(ReplayTest, ARecordingThatCannotBeWrittenSaysWhyOnceAndFailsTheRun) {
    const fs::path readOnly = dir / "read-only";
    fs::create_directories(readOnly);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    std::vector<std::pair<std::string, std::string>> cases = {
        {"/dev/full", "--record /dev/full: writing failed after 0 bytes (No space left on device); recording stopped"},
        {dir.string(), dir.string() + ": cannot be written (Is a directory)"},
        {(dir / "none" / "x.replay").string(), "x.replay: cannot be written (No such file or directory)"},
    };
    if (::geteuid() != 0) // root writes into a read-only folder
        cases.emplace_back((readOnly / "x.replay").string(), "x.replay: cannot be written (Permission denied)");
    for (const auto& [target, line] : cases) {
        SCOPED_TRACE(target);
        Outcome r = run("--headless --dt 0.02 --frames 30 --data-dir " + quote((dir / "data").string()) + " --record " + quote(target));
        EXPECT_EQ(r.code, 1);
        ASSERT_EQ(r.errors().size(), 1u) << r.err.substr(0, 3000);
        EXPECT_NE(r.errors()[0].find(line), std::string::npos) << r.errors()[0];
    }
    fs::permissions(readOnly, fs::perms::owner_all);

    // A file size limit (SIGXFSZ ignored, so writes fail with EFBIG) stops the file after the
    // first level's end has been written.
    const fs::path cut = dir / "cut.replay";
    const fs::path err = dir / "err.txt";
    const std::string cmd = "cd " + quote(dir.string()) + " && SDL_VIDEODRIVER=offscreen XDG_RUNTIME_DIR=/tmp sh -c " +
                            quote("trap '' XFSZ; ulimit -f 100; exec " + quote(IRONROAD_BINARY) +
                                  " --headless --autoplay --dt 0.02 --seed 5 --levels 4 --data-dir " + quote((dir / "cut-data").string()) +
                                  " --record " + quote(cut.string())) +
                            " >/dev/null 2>" + quote(err.string());
    const int status = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
    Outcome r;
    r.err = slurp(err);
    // The limit holds for the settings database too, whose own failures it reports itself.
    std::vector<std::string> recordErrors;
    for (const std::string& e : r.errors())
        if (e.find("--record ") != std::string::npos) recordErrors.push_back(e);
    ASSERT_EQ(recordErrors.size(), 1u) << r.err.substr(0, 3000);
    const std::string failed = recordErrors[0];
    const std::string before = "writing failed after ", after = " bytes (File too large); recording stopped";
    const auto from = failed.find(before), to = failed.find(after);
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos && to > from) << failed;
    const std::string written = failed.substr(from + before.size(), to - from - before.size());
    const std::string bytes = slurp(cut);
    EXPECT_EQ(std::to_string(bytes.size()), written);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\n') << "cut back to a whole line";
    EXPECT_NE(bytes.find(" level 1 "), std::string::npos) << "the first level's end was written before the limit";

    Outcome replay = run("--headless --replay " + quote(cut.string()));
    EXPECT_EQ(replay.code, 1);
    ASSERT_EQ(replay.errors().size(), 1u) << replay.err.substr(0, 3000);
    EXPECT_NE(replay.errors()[0].find("cut.replay:"), std::string::npos);
    EXPECT_NE(replay.errors()[0].find(": the end line is missing"), std::string::npos) << replay.errors()[0];
}

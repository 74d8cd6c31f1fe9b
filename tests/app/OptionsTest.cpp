// The command line's defaults and forms that the end-to-end runs do not show.

#include "app/Options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using ironroad::Options;

namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    // The old value is copied into a string before the variable changes, because the pointer from
    // getenv may no longer hold it after setenv or unsetenv. A null `value` removes the variable
    // for the scope, which differs from setting it to an empty text.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // An empty `old_` means the variable did not exist before, so it is removed again instead of
    // being left behind as an empty one.
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name has to outlive the object. The string literals passed
    // in this file do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Options, DefaultsMatchTheDocumentedOnes) {
    auto r = Options::parse(std::vector<std::string>{});
    ASSERT_TRUE(r.ok()) << r.error;
    const Options& o = r.options;
    EXPECT_FALSE(o.headless);
    EXPECT_EQ(o.width, 540);
    EXPECT_EQ(o.height, 960);
    // Frames and dt are optionals: these two lines check that nothing was set, which is not the
    // same as a value of zero.
    EXPECT_FALSE(o.frames);
    EXPECT_FALSE(o.dt);
    EXPECT_EQ(o.scene, 0);
    EXPECT_EQ(o.assetsDir, std::filesystem::path(IRONROAD_DEFAULT_ASSETS));
    EXPECT_FALSE(o.wantsScreenshot());
    EXPECT_FLOAT_EQ(o.renderScale, Options::kDefaultRenderScale);
    // The expected words are built from the constant with %g, so changing the default without the
    // help text following it fails here.
    char shown[32];
    std::snprintf(shown, sizeof shown, "(default %g)", static_cast<double>(Options::kDefaultRenderScale));
    EXPECT_NE(Options::helpText().find(shown), std::string::npos) << "the help gives the real default";
}

// The range is open at 0 and closed at 1. The value is stored as a float, which is why 1e-60 is
// refused although it is above zero: it is smaller than the smallest float and would become 0.
// NaN, infinity, an empty text and trailing letters are refused with the same message.
TEST(Options, RenderScaleTakesAShareAboveZeroUpToOne) {
    struct Case {
        const char* value;
        float scale; // 0: refused
    };
    const Case cases[] = {{"0.5", 0.5f}, {"1", 1},   {"1.0", 1}, {"0.01", 0.01f}, {"0", 0},    {"-0.5", 0}, {"1.01", 0},
                          {"nan", 0},    {"inf", 0}, {"", 0},    {"half", 0},     {"0.5x", 0}, {"1e-60", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        auto r = Options::parse({"--render-scale", c.value});
        if (c.scale > 0) {
            ASSERT_TRUE(r.ok()) << r.error;
            EXPECT_FLOAT_EQ(r.options.renderScale, c.scale);
        } else {
            EXPECT_EQ(r.error, std::string("option --render-scale: '") + c.value + "' is not a scale above 0 and at most 1 (like 0.5)");
        }
    }
}

// Three sources in falling order: --data-dir is taken as it stands, XDG_DATA_HOME gets "ironroad"
// appended, and HOME gets ".local/share/ironroad". Each block restores the environment at its
// closing brace, so the cases do not leak into one another.
TEST(Options, DataFolderFollowsXdgDataHomeThenHome) {
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/srv/xdg");
        EXPECT_EQ(Options::parse(std::vector<std::string>{}).options.dataDir, std::filesystem::path("/srv/xdg/ironroad"));
    }
    {
        // An empty XDG_DATA_HOME counts as not set, so the folder comes from HOME and not from a
        // bare "/ironroad".
        ScopedEnv xdg("XDG_DATA_HOME", "");
        ScopedEnv home("HOME", "/home/player");
        EXPECT_EQ(Options::parse(std::vector<std::string>{}).options.dataDir, std::filesystem::path("/home/player/.local/share/ironroad"));
    }
    EXPECT_EQ(Options::parse({"--data-dir", "/tmp/d"}).options.dataDir, std::filesystem::path("/tmp/d"));
}

// Both spellings, "--frames=10" and "--frames 12", write the same option, so the later 12 stands.
// The seed is 2^64 - 1, the largest unsigned 64-bit value, which a parse through a signed type or
// a double would not keep exactly.
TEST(Options, ValuesAfterEqualsAndLaterRepeatsWin) {
    auto r = Options::parse({"--frames=10", "--size=320x480", "--frames", "12", "--dt=0.02", "--seed", "18446744073709551615"});
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(*r.options.frames, 12u);
    EXPECT_EQ(r.options.width, 320);
    EXPECT_EQ(r.options.height, 480);
    EXPECT_DOUBLE_EQ(*r.options.dt, 0.02);
    EXPECT_EQ(*r.options.seed, 18446744073709551615ull);
}

// --autoplay alone is the perfect bot; a following word that is not an option names the profile.
TEST(Options, AutoplayTakesAnOptionalProfile) {
    using ironroad::BotProfile;
    struct Case {
        std::vector<std::string> args;
        BotProfile profile;
    };
    const std::vector<Case> good = {
        {{"--autoplay"}, BotProfile::Perfect},
        {{"--autoplay", "--seed", "3"}, BotProfile::Perfect},
        {{"--autoplay", "perfect"}, BotProfile::Perfect},
        {{"--autoplay="}, BotProfile::Perfect},
        {{"--autoplay", "person", "--seed", "3"}, BotProfile::Person},
        {{"--autoplay=person"}, BotProfile::Person},
        {{"--autoplay", "person", "--autoplay"}, BotProfile::Perfect}, // a later repeat wins
    };
    for (const Case& c : good) {
        // The trace shows at most the first two words, and looks at the size first because some
        // cases have only one.
        SCOPED_TRACE(c.args.size() > 1 ? c.args[0] + " " + c.args[1] : c.args[0]);
        auto r = Options::parse(c.args);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_TRUE(r.options.autoplay);
        EXPECT_EQ(r.options.botProfile, c.profile);
    }
    // Any following word without a leading dash is taken as the profile, so a wrong one is
    // reported as a bad profile and not as a stray argument. The match is case-sensitive. A word
    // with a dash, such as "-x", is left to be read as the next option.
    EXPECT_EQ(Options::parse({"--autoplay", "human"}).error, "option --autoplay: 'human' is not a bot profile: perfect or person");
    EXPECT_EQ(Options::parse({"--autoplay=Person"}).error, "option --autoplay: 'Person' is not a bot profile: perfect or person");
    EXPECT_EQ(Options::parse({"--autoplay", "-x"}).error, "unknown option '-x'");
    EXPECT_FALSE(Options::parse(std::vector<std::string>{}).options.autoplay);
}

// An explicit --screenshot-frame wins. Without it the picture is taken at the last frame when
// --frames gives one (30 here), and at frame 1 when the run has no set end.
TEST(Options, ScreenshotFrameDefaultsToTheLastFrameElseTheFirst) {
    EXPECT_EQ(Options::parse({"--screenshot", "a.png", "--frames", "30"}).options.screenshotFrame, 30u);
    EXPECT_EQ(Options::parse({"--screenshot", "a.png"}).options.screenshotFrame, 1u);
    EXPECT_EQ(Options::parse({"--screenshot", "a.png", "--screenshot-frame", "4"}).options.screenshotFrame, 4u);
}

// A replay takes its seed, frame times, size and first scene from the recording, and plays in a
// fresh data folder unless one is given.
TEST(Options, ReplayLeavesTheDataFolderToTheRunAndRefusesWhatTheRecordingDecides) {
    auto ok = Options::parse(std::vector<std::string>{"--replay", "run.replay"});
    ASSERT_TRUE(ok.ok()) << ok.error;
    EXPECT_EQ(ok.options.replayFile, "run.replay");
    // An empty path is how the parser says that no folder was chosen; the XDG and HOME default is
    // not filled in for a replay.
    EXPECT_TRUE(ok.options.dataDir.empty());
    auto given = Options::parse(std::vector<std::string>{"--replay", "run.replay", "--data-dir", "d", "--frames", "10"});
    ASSERT_TRUE(given.ok()) << given.error;
    EXPECT_EQ(given.options.dataDir, "d");
    // Each refused option stands before --replay, so the conflict has to be found whatever the
    // order, not only for options read after it.
    for (const char* other : {"--seed=1", "--dt=0.02", "--size=10x10", "--scene=1", "--input=x", "--autoplay", "--record=y"}) {
        auto bad = Options::parse(std::vector<std::string>{other, "--replay", "run.replay"});
        EXPECT_FALSE(bad.ok()) << other;
        EXPECT_NE(bad.error.find("cannot be used with --replay"), std::string::npos) << bad.error;
    }
}

// What the run writes may not land on a file the game keeps in the data folder, however the
// path is spelled: another name for the folder, a link to the file, or a file not made yet.
TEST(Options, OutputsOntoTheDataFoldersFilesAreABadCommandLine) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's folder, and
    // the removal clears what an earlier run with the same id left.
    const fs::path root = fs::temp_directory_path() / ("ironroad-options-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path data = root / "data";
    fs::create_directories(data);
    std::ofstream(data / "settings.sqlite3") << "saved";
    fs::create_directory_symlink(data, root / "alias");
    fs::create_symlink(data / "settings.sqlite3", root / "link.sqlite3");
    // A hard link has no target to follow: resolving its path gives only its own name. It can be
    // recognised just by being the same file on disk as the saved one.
    fs::create_hard_link(data / "settings.sqlite3", root / "hard.sqlite3");
    struct Case {
        std::string option, target;
        bool refused;
    };
    // The -wal, -journal and -shm names are the side files SQLite keeps beside a database, guarded
    // along with it. "sub" is never created, so its ".." has to be worked out from the path's
    // text. The last two cases show the limits: another name inside the data folder is allowed,
    // and so is a guarded name outside it.
    const std::vector<Case> cases = {
        {"--record", (data / "settings.sqlite3").string(), true},
        {"--log", (data / "settings.sqlite3-wal").string(), true}, // not there yet
        {"--log", (data / "settings.sqlite3-journal").string(), true},
        {"--screenshot", (data / "progression.jsonl").string(), true},
        {"--record", (data / "sub" / ".." / "settings.sqlite3").string(), true},
        {"--record", (root / "alias" / "settings.sqlite3-shm").string(), true},
        {"--log", (root / "link.sqlite3").string(), true},
        {"--record", (root / "hard.sqlite3").string(), true},
        {"--record", (data / "run.replay").string(), false},
        {"--log", (root / "settings.sqlite3").string(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option + " " + c.target);
        // The data folder is given through its alias while most targets use the real path, so
        // comparing the two as plain text would not find the match.
        auto r = Options::parse(std::vector<std::string>{"--data-dir", (root / "alias").string(), c.option, c.target});
        EXPECT_EQ(r.ok(), !c.refused) << r.error;
        if (c.refused) {
            EXPECT_NE(r.error.find("would destroy the saved game"), std::string::npos) << r.error;
        }
    }
    // The default data folder is guarded as well.
    ScopedEnv xdg("XDG_DATA_HOME", root.c_str());
    // With XDG_DATA_HOME at `root` the default folder is root/ironroad, which was never created,
    // so the refusal cannot depend on the folder or the file existing.
    auto r = Options::parse(std::vector<std::string>{"--log", (root / "ironroad" / "settings.sqlite3").string()});
    EXPECT_FALSE(r.ok());
    fs::remove_all(root);
}

TEST(Options, AnalyticsUrlTakesHttpOrHttpsOnly) {
    for (const char* url : {"http://127.0.0.1:8080/api/", "https://host/api", "HTTP://host/"}) {
        auto r = Options::parse(std::vector<std::string>{"--analytics-url", url});
        EXPECT_TRUE(r.ok()) << url << ": " << r.error;
    }
    for (const char* url : {"ftp://host/", "file:///etc/passwd", "host/api/", "http://", "javascript:alert(1)"}) {
        auto r = Options::parse(std::vector<std::string>{"--analytics-url", url});
        EXPECT_EQ(r.error, std::string("option --analytics-url: '") + url + "' is not an http:// or https:// URL");
    }
}

TEST(Options, HelpNamesEveryOptionOnce) {
    std::string help = Options::helpText();
    for (const char* option : {"--headless ", "--size ",          "--frames ",   "--dt ",       "--seed ",         "--assets ",
                               "--scene ",    "--data-dir ",      "--input ",    "--autoplay ", "--screenshot ",   "--screenshot-frame ",
                               "--log ",      "--analytics-url ", "--validate ", "--bench ",    "--render-scale ", "--record ",
                               "--replay ",   "--help "}) {
        // The spaces around the name keep the match to the option's own entry: the one after
        // "--screenshot" stops it from matching "--screenshot-frame", and the two in front skip
        // mentions in running text that follow a single space.
        std::size_t first = help.find(std::string("  ") + option);
        // This has to stop the test on a miss, because npos + 1 wraps to 0 and the second search
        // would start over from the beginning.
        ASSERT_NE(first, std::string::npos) << option;
        EXPECT_EQ(help.find(std::string("  ") + option, first + 1), std::string::npos) << option << " listed twice";
    }
}

} // namespace

namespace {

TEST(Options, AMisspelledOptionSuggestsTheNearestOneOnlyWhenItIsClear) {
    struct Case {
        const char* arg;
        std::string error;
    };
    // A leading dash decides the wording: "unknown option" with one, "unexpected argument"
    // without. The suggestion ignores how many dashes were typed, so "-seed" and "headless" still
    // find their options. When nothing is near, or more than one option fits, the message ends
    // after the name.
    const Case cases[] = {
        {"--sede", "unknown option '--sede' (did you mean --seed?)"},
        {"--headles", "unknown option '--headles' (did you mean --headless?)"},
        {"--valdiate", "unknown option '--valdiate' (did you mean --validate?)"}, // two letters swapped
        {"--screenshot-fram", "unknown option '--screenshot-fram' (did you mean --screenshot-frame?)"},
        {"-seed", "unknown option '-seed' (did you mean --seed?)"},
        {"headless", "unexpected argument 'headless' (did you mean --headless?)"},
        {"--auto", "unknown option '--auto' (did you mean --autoplay?)"}, // the one option it begins
        {"--re", "unknown option '--re'"},                                // too short to guess
        {"--rep", "unknown option '--rep'"},                              // begins --replay and --report-memory
        {"--nope", "unknown option '--nope'"},
        {"--", "unknown option '--'"},
        {"stray", "unexpected argument 'stray'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        EXPECT_EQ(Options::parse(std::vector<std::string>{c.arg}).error, c.error);
    }
}

TEST(Options, ShortHelpAndVersionAreFlags) {
    EXPECT_TRUE(Options::parse(std::vector<std::string>{"-h"}).options.help);
    auto version = Options::parse(std::vector<std::string>{"--version"});
    EXPECT_TRUE(version.ok()) << version.error;
    EXPECT_TRUE(version.options.version);
    // Unlike --autoplay, which accepts a value after the equals sign, --version refuses one.
    EXPECT_EQ(Options::parse(std::vector<std::string>{"--version=1"}).error, "option --version takes no value");
}

} // namespace

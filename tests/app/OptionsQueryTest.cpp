// The browser build reads its options from the page's query string with the command line's names.

#include "app/Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ironroad::Options;

TEST(OptionsQuery, ReadsTheCommandLinesOptions) {
    auto r =
        Options::parseQuery("?seed=1&autoplay=1&scene=2&dt=0.02&render-scale=0.75&analytics-url=http%3A%2F%2F127.0.0.1%3A8080%2Fa+b%2F",
                            {"--data-dir", "/data"});
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(*r.options.seed, 1u);
    EXPECT_TRUE(r.options.autoplay);
    EXPECT_EQ(r.options.scene, 2);
    EXPECT_DOUBLE_EQ(*r.options.dt, 0.02);
    EXPECT_FLOAT_EQ(r.options.renderScale, 0.75f);
    EXPECT_EQ(*r.options.analyticsUrl, "http://127.0.0.1:8080/a b/");
    EXPECT_EQ(r.options.dataDir, "/data");
}

TEST(OptionsQuery, FlagsTakeNothingOrOneAndZeroLeavesThemOff) {
    struct Case {
        std::string query;
        bool autoplay;
    };
    const std::vector<Case> cases = {
        {"autoplay", true},    {"autoplay=", true},       {"autoplay=1", true}, {"autoplay=true", true},
        {"autoplay=0", false}, {"autoplay=false", false}, {"", false},          {"&&seed=3&", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        auto r = Options::parseQuery(c.query);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.options.autoplay, c.autoplay);
        EXPECT_EQ(r.options.botProfile, ironroad::BotProfile::Perfect);
    }
    // The one flag that may also name a value: the bot's profile.
    auto person = Options::parseQuery("autoplay=person&seed=2");
    ASSERT_TRUE(person.ok()) << person.error;
    EXPECT_TRUE(person.options.autoplay);
    EXPECT_EQ(person.options.botProfile, ironroad::BotProfile::Person);
    EXPECT_EQ(*person.options.seed, 2u);
}

TEST(OptionsQuery, BadQueriesFailWithTheCommandLinesWords) {
    struct Case {
        std::string query;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"sede=1", "unknown option '--sede' (did you mean --seed?)"},
        {"seed", "option --seed needs a value (N)"},
        {"seed=", "option --seed: '' is not a whole number from 0 to 18446744073709551615"},
        {"dt=fast", "option --dt: 'fast' is not a frame time in seconds above 0 and at most 10 (like 0.02)"},
        {"render-scale=2", "option --render-scale: '2' is not a scale above 0 and at most 1 (like 0.5)"},
        {"autoplay=yes", "option --autoplay: 'yes' is not a bot profile: perfect or person"},
        {"analytics-url=%zz", "query parameter 'analytics-url=%zz' has a broken %-escape"},
        {"seed=1%", "query parameter 'seed=1%' has a broken %-escape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        auto r = Options::parseQuery(c.query);
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(OptionsQuery, ALaterRepeatWinsOverTheLeadingArguments) {
    auto r = Options::parseQuery("seed=5&seed=7", {"--data-dir", "/data", "--seed", "1"});
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(*r.options.seed, 7u);
    EXPECT_EQ(r.options.dataDir, "/data");
    EXPECT_EQ(r.warning, "");
}

// A link must not choose the files the page reads or writes (a record onto the save would wipe
// it): such options are left out with one warning naming them, and the rest of the link holds.
TEST(OptionsQuery, FileOptionsAreLeftOutOfALinkWithOneWarning) {
    auto r = Options::parseQuery(
        "?record=%2Fdata%2Fsettings.sqlite3&seed=4&log=%2Fdata%2Fprogression.jsonl&replay=a&input=b"
        "&assets=c&data-dir=%2Ftmp&screenshot=d.png&screenshot-frame=2&autoplay",
        {"--data-dir", "/data"});
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.warning,
              "query string: 'record', 'log', 'replay', 'input', 'assets', 'data-dir', 'screenshot', 'screenshot-frame' "
              "ignored: a link may not name files or folders (the page keeps its own data folder)");
    EXPECT_EQ(*r.options.seed, 4u);
    EXPECT_TRUE(r.options.autoplay);
    EXPECT_EQ(r.options.dataDir, "/data");
    EXPECT_TRUE(r.options.recordFile.empty());
    EXPECT_TRUE(r.options.logFile.empty());
    EXPECT_TRUE(r.options.replayFile.empty());
    EXPECT_TRUE(r.options.inputFile.empty());
    EXPECT_FALSE(r.options.wantsScreenshot());
    EXPECT_EQ(r.options.assetsDir, Options::parse(std::vector<std::string>{}).options.assetsDir);
    // Even without a value, and whatever else the link holds.
    EXPECT_NE(Options::parseQuery("record").warning.find("'record'"), std::string::npos);
}

// The page may record a run into its own file: a link says only whether (record, record=1,
// record=true; its last word wins), never where. Any other value is a path and stays refused.
TEST(OptionsQuery, RecordFromALinkGoesToThePagesOwnFile) {
    struct Case {
        std::string query;
        std::string recordFile;
        bool warned;
    };
    const std::vector<Case> cases = {
        {"record=1", "/tmp/run.replay", false},
        {"record", "/tmp/run.replay", false},
        {"seed=2&record=true", "/tmp/run.replay", false},
        {"record=0", "", false},
        {"record=1&record=0", "", false},
        {"record=0&record=1", "/tmp/run.replay", false},
        {"record=%2Fdata%2Fsettings.sqlite3", "", true},
        {"record=1&record=%2Fdata%2Fsettings.sqlite3", "/tmp/run.replay", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        auto r = Options::parseQuery(c.query, {"--data-dir", "/data"}, "/tmp/run.replay");
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.options.recordFile, c.recordFile);
        EXPECT_EQ(r.warning.find("'record'") != std::string::npos, c.warned) << r.warning;
    }
    // Without a file of the page's, record=1 is refused like the other file options.
    auto r = Options::parseQuery("record=1");
    EXPECT_TRUE(r.options.recordFile.empty());
    EXPECT_NE(r.warning.find("'record'"), std::string::npos);
}

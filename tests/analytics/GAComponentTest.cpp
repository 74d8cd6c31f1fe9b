// The progression bridge: one JSON line per event in progression.jsonl of the data folder.

#include "AnalyticsFixture.h"

#include "analytics/LocalProgressionAnalytics.h"

#include <fstream>

namespace analytics_test {

namespace {
// A file that is missing or cannot be opened gives an empty list, not an exception, so the
// caller's comparison fails with a readable difference. The newline that ends the last event adds
// no extra entry.
std::vector<std::string> readLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Handed to loadScene as JSON, so no scene file is written. It holds no TessavoBehaviour, which
// keeps the event sender out of these tests.
nlohmann::json gaScene() { return nlohmann::json::parse(R"({"objects": [{"name": "GA", "components": [{"class": "GAComponent"}]}]})"); }
} // namespace

// SetUp clears the service, so the component has to fall back on its own local one, which writes
// to the data folder.
TEST_F(AnalyticsTest, ProgressionEventsAreWrittenAsJsonLines) {
    world->loadScene(gaScene(), "ga.json");
    EXPECT_EQ(log->count("Game analytics initialized"), 1u);
    auto* ga = world->findFirst<ironroad::GAComponent>();
    ASSERT_NE(ga, nullptr);
    ga->Events(ironroad::GAProgressionStatus::Start, 0);
    ga->Events(ironroad::GAProgressionStatus::Complete, 12);
    ga->Events(ironroad::GAProgressionStatus::Fail, -3);
    ga->Events(ironroad::GAProgressionStatus::Undefined, 1); // never a valid status: ignored
    // Compared as text, so the key order and the quotes around the level count: the int -3 must
    // come out as "-3". Four events were sent, but the Undefined one leaves no line.
    const std::vector<std::string> expected = {
        R"({"status":"start","progression":"0"})",
        R"({"status":"complete","progression":"12"})",
        R"({"status":"fail","progression":"-3"})",
    };
    EXPECT_EQ(readLines(dataDir() / "progression.jsonl"), expected);
    for (const auto& line : expected) EXPECT_TRUE(log->contains(line)) << line;

    // Every load of the scene initialises the service again; the file keeps growing.
    world->loadScene(gaScene(), "ga.json");
    // The world and its log are the same as before, so this is the first load's message plus the
    // second's.
    EXPECT_EQ(log->count("Game analytics initialized"), 2u);
    world->findFirst<ironroad::GAComponent>()->Events(ironroad::GAProgressionStatus::Start, 1);
    // Three lines from the first load and one from the second: the file is appended to, not cut
    // short.
    EXPECT_EQ(readLines(dataDir() / "progression.jsonl").size(), 4u);
}

TEST_F(AnalyticsTest, ProgressionWithoutAUsableDataFolderOnlyLogs) {
    // Replaces the world made by SetUp and points log at the new one, so the expectations below
    // read the new world's messages.
    newWorld({.storedSettings = false}); // no data folder
    ironroad::LocalProgressionAnalytics toLog;
    toLog.addProgressionEvent(ironroad::GAProgressionStatus::Start, "2");
    EXPECT_TRUE(log->contains(R"({"status":"start","progression":"2"})"));

    // A regular file takes the folder's name, so creating the folder must fail, and the event call
    // must absorb that.
    const auto blockedDir = t->writeFile("blocked", "a file where the folder should be");
    ironroad::LocalProgressionAnalytics blocked(blockedDir);
    EXPECT_NO_THROW(blocked.addProgressionEvent(ironroad::GAProgressionStatus::Fail, "1"));
    EXPECT_TRUE(log->contains("Game analytics: cannot create the data folder"));
}

// A file that cannot be written is said once while it fails, not once per event, and again
// when a later spell begins.
TEST_F(AnalyticsTest, AnUnwritableProgressionFileIsReportedOncePerFailingSpell) {
    // Writing .keep brings the folder into being; its parent path is the folder itself.
    const std::filesystem::path dir = t->writeFile("events/.keep", "").parent_path();
    const std::filesystem::path file = dir / "progression.jsonl";
    ironroad::LocalProgressionAnalytics local(dir);
    // All calls go through the same object, since the memory of a failing spell has to last from
    // one call to the next.
    auto send = [&](int times) {
        for (int i = 0; i < times; ++i) local.addProgressionEvent(ironroad::GAProgressionStatus::Start, std::to_string(i));
    };
    std::filesystem::create_directory(file); // a folder where the file should be: no open works
    send(3);
    EXPECT_EQ(log->count("Game analytics: cannot open " + file.string()), 1u);
    std::filesystem::remove(file);
    send(2);
    // Two events succeed but the recovery is announced once.
    EXPECT_EQ(log->count("Game analytics: writing " + file.string() + " works again"), 1u);
    // Just the two events sent after the recovery: the three that failed are dropped, not kept for
    // later.
    EXPECT_EQ(readLines(file).size(), 2u);
    // The file has to go first, because create_directory cannot put a folder in place of a regular
    // file.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    send(2);
    // One message for each spell, although five events failed in all (3 + 2).
    EXPECT_EQ(log->count("Game analytics: cannot open " + file.string()), 2u);
}

TEST_F(AnalyticsTest, GAComponentUsesTheServiceSetByTheGame) {
    struct Recorder : ironroad::IProgressionAnalytics {
        int inits = 0;
        std::vector<std::pair<ironroad::GAProgressionStatus, std::string>> events;
        void initialize() override { ++inits; }
        void addProgressionEvent(ironroad::GAProgressionStatus s, const std::string& p) override { events.emplace_back(s, p); }
    };
    auto recorder = std::make_shared<Recorder>();
    // Set before the scene loads, because loading is what initialises the service. TearDown clears
    // it again, so the recorder does not leak into the next test.
    ironroad::GAComponent::setService(recorder);
    world->loadScene(gaScene(), "ga.json");
    world->findFirst<ironroad::GAComponent>()->Events(ironroad::GAProgressionStatus::Complete, 7);
    EXPECT_EQ(recorder->inits, 1);
    ASSERT_EQ(recorder->events.size(), 1u);
    EXPECT_EQ(recorder->events[0].first, ironroad::GAProgressionStatus::Complete);
    EXPECT_EQ(recorder->events[0].second, "7");
    // The service set by the game stands in for the local one; events do not go to both.
    EXPECT_FALSE(std::filesystem::exists(dataDir() / "progression.jsonl"));
}

} // namespace analytics_test

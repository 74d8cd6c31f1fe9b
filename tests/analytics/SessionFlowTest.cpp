// One application run against a local collector: the zero session at start, sessions ended and
// sent on pauses, new sessions on resumes, the reported level.

#include "AnalyticsFixture.h"

#include "analytics/Settings.h"
#include "analytics/Tessavo.h"
#include "analytics/TessavoBehaviour.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace analytics_test {

// Tests of this class begin with the zero session already delivered, so request counts start at 1.
// The numbers given to awaitCompletions are totals for the run: the first pause waits for 2, the
// next for 3.
class SessionFlow : public AnalyticsTest {
protected:
    // The order matters: the settings must hold the server's address before scene 0 loads, because
    // loading it starts the analytics. The wait keeps a test from moving the clock while the zero
    // request is still open.
    void SetUp() override {
        AnalyticsTest::SetUp();
        writeSettings(server.baseUrl() + "tessavo/");
        world->loadScene(0);
        awaitCompletions(1);
    }
    // Takes the list by value, so the caller's list keeps its order. It is for cases where two
    // requests may arrive either way round.
    std::vector<std::string> sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
    TestHttpServer server;
};

TEST_F(SessionFlow, StartSendsOneZeroSessionWithLevelZero) {
    // Must be an ASSERT: the next line reads element 0, which does not exist if nothing arrived.
    ASSERT_EQ(server.targets(), (std::vector<std::string>{target(kStartUnix, 0, "0")}));
    EXPECT_EQ(server.requestLines()[0], "GET " + target(kStartUnix, 0, "0") + " HTTP/1.1");
    EXPECT_EQ(deviceId().size(), 32u);

    // The base URL ends with a slash and the target begins with one, so substr(1) drops the
    // second.
    const std::string url = server.baseUrl() + target(kStartUnix, 0, "0").substr(1);
    const std::vector<std::string> expected = {"Tessavo initializing", "Tessavo sending events", "Sending ping to " + url,
                                               "Social network SDK initialized", "Pinged tessavo event"};
    // Keeps only the awaited messages, in log order and with repeats. The comparison therefore
    // fails on a wrong order or a doubled message but ignores unrelated lines.
    std::vector<std::string> seen;
    for (const auto& m : log->messages())
        if (std::find(expected.begin(), expected.end(), m) != expected.end()) seen.push_back(m);
    EXPECT_EQ(seen, expected);

    // The frames give a stray request time to go out before the count is read.
    runFrames(20);
    EXPECT_EQ(server.requestCount(), 1u) << "nothing else is sent without a pause";
}

TEST_F(SessionFlow, EachPauseEndsAndSendsTheSameSessionAgain) {
    advance(65s);
    world->dispatchPause(true);
    awaitCompletions(2);
    advance(10s);
    world->dispatchPause(true);
    awaitCompletions(3);
    // The second number is the session length with full minutes taken off: 65 s gives 5 and 75 s
    // gives 15. The 75 shows that the second pause still measures from the first start, since no
    // resume came between.
    EXPECT_EQ(server.targets(),
              (std::vector<std::string>{target(kStartUnix, 0, "0"), target(kStartUnix + 65, 5, "0"), target(kStartUnix + 75, 15, "0")}));
    EXPECT_EQ(log->count("TessavoAnalytics -> ApplicationPaused"), 2u);
}

TEST_F(SessionFlow, TwoResumesOpenTwoSessionsAndOnlyTheSecondIsSent) {
    advance(20s);
    world->dispatchPause(false); // session A starts at +20
    advance(7s);
    world->dispatchFocus(true); // session B starts at +27, A is dropped
    EXPECT_EQ(log->count("TessavoAnalytics -> ApplicationResumed"), 2u);
    runFrames(10);
    EXPECT_EQ(server.requestCount(), 1u) << "a resume sends nothing";
    advance(30s);
    world->dispatchPause(true);
    awaitCompletions(2);
    // The end is 20 + 7 + 30 = 57 s after the start. Session B began at 27, which gives 30;
    // session A would have given 37.
    EXPECT_EQ(server.targets().back(), target(kStartUnix + 57, 30, "0"));
}

TEST_F(SessionFlow, FocusLossAndPauseEachSendTheSession) {
    advance(3s);
    world->dispatchFocus(false);
    advance(1s);
    world->dispatchPause(true);
    awaitCompletions(3);
    // The two requests can be under way together, so their arrival order is not fixed and both
    // lists are sorted before comparing.
    EXPECT_EQ(sorted(server.targets()),
              sorted({target(kStartUnix, 0, "0"), target(kStartUnix + 3, 3, "0"), target(kStartUnix + 4, 4, "0")}));
    EXPECT_TRUE(log->contains("TessavoBehaviour focus changed: False"));
    EXPECT_TRUE(log->contains("TessavoBehaviour pause changed: True"));
}

TEST_F(SessionFlow, LevelEventSetsTheLevelUntilTheNextResume) {
    Tessavo::TessavoAnalytics::CustomEvent("level", "3");
    Tessavo::TessavoAnalytics::CustomEvent("score", "99"); // other names change nothing
    Tessavo::TessavoAnalytics::CustomEvent("Level", "8");  // the name is compared exactly
    advance(2s);
    world->dispatchPause(true);
    awaitCompletions(2);
    // Still 3 after the two later events, so neither of them replaced the level.
    EXPECT_EQ(server.targets().back(), target(kStartUnix + 2, 2, "3"));

    // This session starts at +2, so the pause one second later ends it at +3 with length 1.
    world->dispatchPause(false);
    advance(1s);
    world->dispatchPause(true);
    awaitCompletions(3);
    EXPECT_EQ(server.targets().back(), target(kStartUnix + 3, 1, "0")) << "a new session starts at level 0";

    // No time passes and no resume comes, so the next pause repeats the same end and length and
    // only the level differs.
    Tessavo::TessavoAnalytics::SetLevel(4);
    world->dispatchPause(true);
    awaitCompletions(4);
    EXPECT_EQ(server.targets().back(), target(kStartUnix + 3, 1, "4"));
    // The list holds its trackers through a base type, so the cast is needed to reach Level. A
    // null result means the first entry is of another type.
    auto* tracker = dynamic_cast<Tessavo::Tessavo*>(Tessavo::TessavoAnalytics::analytics().front().get());
    ASSERT_NE(tracker, nullptr);
    EXPECT_EQ(tracker->Level, "4");
}

TEST_F(SessionFlow, ApplicationStartedOnlyLogs) {
    Tessavo::TessavoAnalytics::ApplicationStarted();
    runFrames(20);
    EXPECT_TRUE(log->contains("TessavoAnalytics -> ApplicationStarted"));
    EXPECT_EQ(server.requestCount(), 1u);
}

// The scene loaded again (a restart) brings a second copy of the component, which removes its
// own object: no second zero session, and a pause is still sent once.
TEST_F(SessionFlow, SceneReloadKeepsOneInstanceAndSendsNoSecondZeroSession) {
    Tessavo::TessavoBehaviour* first = Tessavo::TessavoBehaviour::instance();
    ASSERT_NE(first, nullptr);
    // The scene is loaded again in two ways, by request and directly. The frames after each let
    // the extra component go before the objects are counted.
    world->requestSceneLoad(0);
    runFrames(3);
    world->loadScene(0);
    runFrames(3);
    EXPECT_EQ(Tessavo::TessavoBehaviour::instance(), first);
    EXPECT_EQ(world->findAll<Tessavo::TessavoBehaviour>(true).size(), 1u);
    EXPECT_NE(world->findObject("Level"), nullptr) << "the rest of the scene is loaded";
    EXPECT_EQ(log->count("Tessavo initializing"), 1u);

    // The length of 9 counts from the first start, so the reloads did not restart the session.
    advance(9s);
    world->dispatchPause(true);
    awaitCompletions(2);
    runFrames(10);
    EXPECT_EQ(server.targets(), (std::vector<std::string>{target(kStartUnix, 0, "0"), target(kStartUnix + 9, 9, "0")}));
}

TEST_F(SessionFlow, SecondInitIsIgnored) {
    Tessavo::TessavoAnalytics::Init(Tessavo::TessavoAnalytics::settings());
    advance(1s);
    world->dispatchPause(true);
    awaitCompletions(2);
    // A doubled request could arrive after the second completion, so more frames run before the
    // count.
    runFrames(10);
    EXPECT_EQ(server.requestCount(), 2u) << "no second zero session, no doubled pause";
    EXPECT_TRUE(log->contains("TessavoAnalytics: already initialized"));
}

TEST_F(AnalyticsTest, UrlOverrideReplacesTheAuthoredUrl) {
    TestHttpServer server;
    // Uses the plain fixture because the override must be set before the scene loads. The authored
    // URL names a closed port, so a request reaching the server can only come from the override.
    writeSettings("http://127.0.0.1:" + std::to_string(TestHttpServer::closedPort()) + "/unused/");
    Tessavo::TessavoAnalytics::setUrlOverride(server.baseUrl() + "tessavo/");
    world->loadScene(0);
    awaitCompletions(1);
    EXPECT_EQ(server.targets(), (std::vector<std::string>{target(kStartUnix, 0, "0")}));
    EXPECT_EQ(Tessavo::TessavoAnalytics::settings()->Url, server.baseUrl() + "tessavo/");
}

TEST_F(AnalyticsTest, NotificationsBeforeInitChangeNothing) {
    Tessavo::TessavoAnalytics::CustomEvent("level", "5");
    Tessavo::TessavoAnalytics::SetLevel(6);
    Tessavo::TessavoAnalytics::ApplicationPaused();
    Tessavo::TessavoAnalytics::ApplicationResumed();
    EXPECT_TRUE(log->contains("TessavoAnalytics -> ApplicationPaused"));
    // No scene is loaded here, yet the tracker is already in the list. It just has no session and
    // keeps level 0.
    auto* tracker = dynamic_cast<Tessavo::Tessavo*>(Tessavo::TessavoAnalytics::analytics().front().get());
    ASSERT_NE(tracker, nullptr);
    EXPECT_EQ(tracker->Level, "0");
    EXPECT_EQ(tracker->currentSession(), nullptr);
    EXPECT_FALSE(log->contains("Sending ping to "));

    // Goes to the tracker itself, because the earlier call through TessavoAnalytics did not make
    // it log a ping.
    tracker->ApplicationPaused(); // called directly, with no session yet
    EXPECT_TRUE(log->contains("Tessavo session empty on pause!"));
}

} // namespace analytics_test

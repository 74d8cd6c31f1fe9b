// Requests that fail are logged with the URL and the transport's text, never retried, and
// never hold up a frame; a missing Settings resource switches analytics off.

#include "AnalyticsFixture.h"

#include "analytics/TessavoBehaviour.h"
#include "engine/http/HttpClient.h"

using namespace std::chrono_literals;

namespace analytics_test {

// Covers a server that answers with an error and a port where nobody listens. Each pass gets a new
// world and with it an empty log, so one completion is expected per case.
TEST_F(AnalyticsTest, ErrorStatusAndRefusedConnectionLogTheFailureLine) {
    // Lives outside the loop, so the final count of 1 covers both passes.
    TestHttpServer notFound(TestHttpServer::Mode::NotFound);
    const int closed = TestHttpServer::closedPort();
    struct Case {
        std::string base;
        std::string errorText;
    };
    const Case cases[] = {
        {notFound.baseUrl(), "The requested URL returned error: 404"},
        {"http://127.0.0.1:" + std::to_string(closed) + "/", "Couldn't connect to server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        // A second Init is ignored, so without this reset the second pass would send nothing and
        // the wait would fail.
        Tessavo::TessavoAnalytics::Reset();
        newWorld();
        writeSettings(c.base + "tessavo/");
        world->loadScene(0);
        awaitCompletions(1);
        // The base ends in a slash and the target starts with one; substr(1) drops the second, or
        // the URL would contain "//tessavo".
        const std::string url = c.base + target(kStartUnix, 0, "0").substr(1);
        std::string line;
        for (const auto& m : log->messages())
            if (m.rfind("Failed to ping tessavo ", 0) == 0) line = m;
        EXPECT_EQ(line.rfind("Failed to ping tessavo " + url + ": ", 0), 0u) << line;
        EXPECT_NE(line.find(c.errorText), std::string::npos) << line;
        EXPECT_FALSE(log->contains("Pinged tessavo event"));
        // Thirty more frames give a retry time to show up as a second completion.
        runFrames(30);
        EXPECT_EQ(completions(), 1u) << "a failed event is not sent again";
    }
    EXPECT_EQ(notFound.requestCount(), 1u);
}

// The collector accepts the connection and never answers. The client's clock is the test's,
// moved on by hand, so the 10-second time-out passes at once.
TEST_F(AnalyticsTest, SilentCollectorFailsAfterTheTimeOutWhileFramesGoOn) {
    TestHttpServer silent(TestHttpServer::Mode::Silent);
    writeSettings(silent.baseUrl() + "tessavo/");
    auto now = std::chrono::steady_clock::now();
    engine::HttpClient::ensure(*world).setClock([&now] { return now; });
    world->loadScene(0);
    runUntil([&] { return silent.requestCount() > 0; });
    ASSERT_EQ(silent.requestCount(), 1u) << "the request reached the collector";
    runFrames(100);
    EXPECT_EQ(completions(), 0u) << "frames go on while the request waits";
    now += 9900ms;
    runFrames(10);
    EXPECT_EQ(completions(), 0u) << "no failure before the 10-second time-out";
    now += 200ms;
    runUntil([&] { return completions() > 0; });
    ASSERT_EQ(completions(), 1u);
    EXPECT_EQ(log->count("Failed to ping tessavo " + silent.baseUrl() + target(kStartUnix, 0, "0").substr(1) + ": "), 1u);
    EXPECT_TRUE(log->contains("Operation timed out after 10")) << "curl's time-out words";
    EXPECT_EQ(silent.requestCount(), 1u);
}

TEST_F(AnalyticsTest, MissingOrUnreadableSettingsTurnAnalyticsOff) {
    // In order: no file at all, a number where Url needs text, text that is no JSON, and valid
    // JSON of another class.
    const char* variants[] = {nullptr, "{\"class\": \"Settings\", \"Url\": 5}", "not json", "{\"class\": \"VersionStruct\"}"};
    for (const char* content : variants) {
        SCOPED_TRACE(content ? content : "(missing)");
        Tessavo::TessavoAnalytics::Reset();
        newWorld();
        // newWorld made fresh folders, so for the null variant no file is left from an earlier
        // pass.
        if (content) t->writeFile("resources/Settings.json", content);
        ASSERT_NO_THROW(world->loadScene(0));
        runFrames(5);
        // With analytics off, a pause and a resume must neither send anything nor log the
        // "unavailable" line a second time.
        world->dispatchPause(true);
        world->dispatchPause(false);
        runFrames(5);
        EXPECT_EQ(log->count("Tessavo: settings \"Settings\" unavailable, analytics is off"), 1u);
        EXPECT_TRUE(log->contains("resources/Settings.json"));
        EXPECT_FALSE(Tessavo::TessavoAnalytics::initialized());
        EXPECT_FALSE(log->contains("Sending ping to "));
        EXPECT_NE(Tessavo::TessavoBehaviour::instance(), nullptr) << "the component stays and the game plays on";
    }
}

// The browser page's default: no address, so the events stay home (an empty root would make
// every path relative to the page) and no request is started.
TEST_F(AnalyticsTest, AnEmptyAddressSendsNothing) {
    writeSettings("");
    world->loadScene(0);
    runFrames(5);
    world->dispatchPause(true);
    world->dispatchPause(false);
    runFrames(5);
    EXPECT_TRUE(log->contains("Tessavo: no analytics address; events not sent"));
    EXPECT_FALSE(log->contains("Sending ping to "));
}

} // namespace analytics_test

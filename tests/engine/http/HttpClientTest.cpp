#include "engine/http/HttpClient.h"
#include "engine/Log.h"
#include "engine/http/TestHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using engine::HttpClient;
using engine::HttpResult;
using testing_http::TestHttpServer;

namespace {

// Polls like the frame loop does until `done` holds or `maxSeconds` pass; returns the polls made.
int pumpUntil(HttpClient& client, const std::function<bool()>& done, double maxSeconds = 5) {
    // The steady clock never jumps, so a change of the system time can neither shorten nor stretch
    // the wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
    int polls = 0;
    // The condition is tested before each poll, so one that already holds costs none. Running out
    // of time is not reported, which is why callers check the outcome themselves afterwards.
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        client.poll();
        ++polls;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return polls;
}

// Records how one request ended. Counting the calls besides keeping the result exposes a callback
// that runs twice, which the stored result alone would hide.
struct Completion {
    std::optional<HttpResult> result;
    int calls = 0;
    HttpClient::Callback callback() {
        // The lambda holds a pointer to this object, so the Completion must stay at its address
        // for as long as the request can still complete.
        return [this](const HttpResult& r) {
            result = r;
            ++calls;
        };
    }
};

} // namespace

TEST(HttpClient, AnsweredRequestsReportStatusBodyAndSuccess) {
    struct Case {
        TestHttpServer::Mode mode;
        bool success;
        long status;
        std::string body;
        std::string error;
    };
    const std::vector<Case> cases = {
        {TestHttpServer::Mode::Ok, true, 200, "ok", ""},
        {TestHttpServer::Mode::NotFound, false, 404, "missing", "The requested URL returned error: 404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // A new server and client per case keep the request list and the pending count free of
        // earlier cases.
        TestHttpServer server(c.mode);
        HttpClient client;
        Completion done;
        const std::string url = server.baseUrl() + "a/b?c=1";
        client.get(url, 5, done.callback());
        EXPECT_EQ(done.calls, 0) << "get() must never complete synchronously";
        pumpUntil(client, [&] { return done.calls > 0; });
        // Has to be an ASSERT: result is an empty optional until the callback has run, and the
        // lines below dereference it.
        ASSERT_EQ(done.calls, 1);
        EXPECT_EQ(done.result->success, c.success);
        EXPECT_EQ(done.result->status, c.status);
        // The transfer itself worked in both cases, so curlCode is 0 even for the 404. There,
        // success is false because of the status, and the body is still delivered.
        EXPECT_EQ(done.result->curlCode, 0);
        EXPECT_EQ(done.result->body, c.body);
        EXPECT_EQ(done.result->error, c.error);
        EXPECT_EQ(done.result->url, url);
        EXPECT_EQ(client.pending(), 0u);
        ASSERT_EQ(server.requestLines().size(), 1u);
        // The query string has to reach the server together with the path.
        EXPECT_EQ(server.requestLines()[0], "GET /a/b?c=1 HTTP/1.1");
    }
}

// An answer may be at most HttpClient::kMaxBodyBytes long; a longer one, also one that never
// ends, is cut off as soon as it passes the limit and fails without its body.
TEST(HttpClient, AnswersPastTheBodyLimitAreCutOff) {
    const std::string limitText = "response larger than " + std::to_string(HttpClient::kMaxBodyBytes) + " bytes";
    struct Case {
        const char* name;
        TestHttpServer::Mode mode;
        std::size_t bodySize; // of an Ok answer
        bool success;
    };
    const std::vector<Case> cases = {
        {"at the limit", TestHttpServer::Mode::Ok, HttpClient::kMaxBodyBytes, true},
        {"one byte over", TestHttpServer::Mode::Ok, HttpClient::kMaxBodyBytes + 1, false},
        {"endless", TestHttpServer::Mode::Endless, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpServer server(c.mode);
        server.setBody(std::string(c.bodySize, 'b'));
        HttpClient client;
        Completion done;
        // The time-out is far away: only the cut-off can end the endless answer in time.
        client.get(server.baseUrl() + "big", 60, done.callback());
        pumpUntil(client, [&] { return done.calls > 0; });
        ASSERT_EQ(done.calls, 1);
        EXPECT_EQ(done.result->success, c.success);
        EXPECT_EQ(done.result->status, 200);
        if (c.success) {
            EXPECT_EQ(done.result->curlCode, 0);
            EXPECT_EQ(done.result->body.size(), c.bodySize);
            EXPECT_EQ(done.result->error, "");
        } else {
            EXPECT_EQ(done.result->curlCode, 23); // CURLE_WRITE_ERROR
            EXPECT_EQ(done.result->error, limitText);
            EXPECT_TRUE(done.result->body.empty());
        }
        EXPECT_EQ(client.pending(), 0u);
        server.stop();
        // What the kernel's socket buffers took before the client hung up; without the cut-off
        // the endless answer runs to gigabytes.
        EXPECT_LT(server.bytesSent(), 64u << 20);
    }
    // The client goes on working after a cut-off.
    TestHttpServer small;
    HttpClient client;
    Completion done;
    client.get(small.baseUrl(), 5, done.callback());
    pumpUntil(client, [&] { return done.calls > 0; });
    ASSERT_EQ(done.calls, 1);
    EXPECT_TRUE(done.result->success);
    EXPECT_EQ(done.result->body, "ok");
}

TEST(HttpClient, RefusedConnectionFailsWithCurlsText) {
    HttpClient client;
    Completion done;
    client.get("http://127.0.0.1:" + std::to_string(TestHttpServer::closedPort()) + "/x", 5, done.callback());
    pumpUntil(client, [&] { return done.calls > 0; });
    ASSERT_EQ(done.calls, 1);
    EXPECT_FALSE(done.result->success);
    EXPECT_EQ(done.result->status, 0);
    EXPECT_EQ(done.result->curlCode, 7); // CURLE_COULDNT_CONNECT
    EXPECT_NE(done.result->error.find("Couldn't connect to server"), std::string::npos) << done.result->error;
}

// Bad URLs and forbidden protocols fail on the next poll, never inside get() and never by throwing.
TEST(HttpClient, UnusableUrlsFailOnTheNextPoll) {
    struct Case {
        std::string url;
        int curlCode; // 0: any failure code
    };
    const std::vector<Case> cases = {
        {"", 3}, // CURLE_URL_MALFORMAT
        {"http://[::1", 3},
        {"not a url at all", 0},
        {"file:///etc/passwd", 1}, // CURLE_UNSUPPORTED_PROTOCOL: only http and https are allowed
        {"ftp://127.0.0.1/x", 1},
        {"gopher://127.0.0.1/x", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        HttpClient client;
        Completion done;
        EXPECT_NO_THROW(client.get(c.url, 5, done.callback()));
        EXPECT_EQ(done.calls, 0);
        pumpUntil(
            client, [&] { return done.calls > 0; }, 2);
        ASSERT_EQ(done.calls, 1);
        EXPECT_FALSE(done.result->success);
        EXPECT_NE(done.result->curlCode, 0);
        if (c.curlCode != 0) {
            EXPECT_EQ(done.result->curlCode, c.curlCode) << done.result->error;
        }
        EXPECT_FALSE(done.result->error.empty());
    }
}

TEST(HttpClient, SilentServerTimesOutWhilePollsGoOn) {
    TestHttpServer server(TestHttpServer::Mode::Silent);
    HttpClient client;
    Completion done;
    client.get(server.baseUrl() + "never", 1, done.callback());
    int polls = pumpUntil(
        client, [&] { return done.calls > 0; }, 10);
    ASSERT_EQ(done.calls, 1);
    EXPECT_EQ(done.result->curlCode, 28); // CURLE_OPERATION_TIMEDOUT
    EXPECT_NE(done.result->error.find("timed out"), std::string::npos) << done.result->error;
    EXPECT_GT(polls, 10) << "polls must return while the request waits";
}

// On a clock the test moves, the time-out counts from get(): not a moment early, at once when
// due, and never for a request without a limit.
TEST(HttpClient, TheTimeOutCountsOnTheClientsClock) {
    TestHttpServer server(TestHttpServer::Mode::Silent);
    HttpClient client;
    auto now = std::chrono::steady_clock::now();
    client.setClock([&now] { return now; });
    Completion limited, unlimited;
    client.get(server.baseUrl() + "limited", 5, limited.callback());
    client.get(server.baseUrl() + "unlimited", 0, unlimited.callback());
    pumpUntil(client, [&] { return server.requestCount() == 2; });
    ASSERT_EQ(server.requestCount(), 2u);
    now += std::chrono::milliseconds(4999);
    pumpUntil(
        client, [] { return false; }, 0.05);
    EXPECT_EQ(limited.calls, 0) << "a millisecond early";
    now += std::chrono::milliseconds(1);
    pumpUntil(
        client, [&] { return limited.calls > 0; }, 2);
    ASSERT_EQ(limited.calls, 1);
    EXPECT_EQ(limited.result->curlCode, 28); // CURLE_OPERATION_TIMEDOUT
    EXPECT_EQ(limited.result->error, "Operation timed out after 5000 milliseconds with 0 bytes received");
    now += std::chrono::hours(1);
    pumpUntil(
        client, [] { return false; }, 0.05);
    EXPECT_EQ(unlimited.calls, 0);
    EXPECT_EQ(client.pending(), 1u);
}

// Many transfers at once (as many as may be in flight): every answered one succeeds, every
// unanswered one times out, each completes exactly once, and none times out before its time
// (real time, not frames).
TEST(HttpClient, ManyRequestsInFlightAllCompleteOrTimeOut) {
    TestHttpServer answering;
    TestHttpServer silent(TestHttpServer::Mode::Silent);
    HttpClient client;
    constexpr int kAnswered = 20;
    constexpr int kSilent = 12;
    static_assert(kAnswered + kSilent == HttpClient::kMaxInFlight);
    std::vector<int> calls(kAnswered + kSilent, 0);
    int succeeded = 0, timedOut = 0;
    const auto started = std::chrono::steady_clock::now();
    double firstTimeOut = 1e9;
    for (int i = 0; i < kAnswered + kSilent; ++i) {
        std::string url;
        if (i >= kAnswered)
            url = silent.baseUrl() + "s" + std::to_string(i);
        else if (i % 2)
            url = "http://localhost:" + std::to_string(answering.port()) + "/a" + std::to_string(i); // through the resolver
        else
            url = answering.baseUrl() + "a" + std::to_string(i);
        client.get(url, i >= kAnswered ? 1 : 20, [&, i](const HttpResult& r) {
            ++calls[static_cast<std::size_t>(i)];
            if (r.success) ++succeeded;
            if (r.curlCode == 28) {
                ++timedOut;
                firstTimeOut = std::min(firstTimeOut, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
            }
        });
    }
    pumpUntil(
        client, [&] { return client.pending() == 0; }, 20);
    EXPECT_EQ(client.pending(), 0u);
    EXPECT_EQ(succeeded, kAnswered);
    EXPECT_EQ(timedOut, kSilent);
    EXPECT_GE(firstTimeOut, 0.99) << "a 1-second time-out fired early";
    for (int i = 0; i < kAnswered + kSilent; ++i) EXPECT_EQ(calls[static_cast<std::size_t>(i)], 1) << i;
    EXPECT_EQ(answering.requestCount(), static_cast<std::size_t>(kAnswered));
    EXPECT_EQ(silent.requestCount(), static_cast<std::size_t>(kSilent));
}

// Dropped requests never call back; the client's destruction says in one line how many it
// dropped, and a cancel() says nothing.
TEST(HttpClient, CancelledAndDestroyedRequestsNeverCallBack) {
    auto log = std::make_shared<engine::MemoryLogSink>();
    engine::log::addSink(log);
    TestHttpServer server(TestHttpServer::Mode::Silent);
    Completion cancelled, dropped, badUrl;
    {
        HttpClient client;
        auto id = client.get(server.baseUrl() + "cancelled", 10, cancelled.callback());
        client.get(server.baseUrl() + "dropped", 10, dropped.callback());
        client.get("ftp://127.0.0.1/x", 10, badUrl.callback());
        pumpUntil(client, [&] { return server.requestCount() == 2; });
        client.cancel(id);
        client.cancel(12345); // unknown: ignored
        client.poll();
        EXPECT_EQ(client.pending(), 1u);
        EXPECT_EQ(log->count("still open"), 0u);
    }
    {
        HttpClient idle; // nothing pending: nothing to say
    }
    engine::log::removeSink(log);
    EXPECT_EQ(cancelled.calls, 0);
    EXPECT_EQ(dropped.calls, 0);
    EXPECT_EQ(badUrl.calls, 1);
    EXPECT_EQ(log->count("HTTP: 1 request still open at exit, dropped without an answer"), 1u);
    EXPECT_EQ(log->count("still open"), 1u);
}

// A collector that never answers: past kMaxInFlight requests each new one drops the oldest,
// which fails in the next poll and is named in a log line; the sockets held stay at the cap.
TEST(HttpClient, PastTheCapEachNewRequestDropsTheOldest) {
    auto log = std::make_shared<engine::MemoryLogSink>();
    engine::log::addSink(log);
    TestHttpServer server(TestHttpServer::Mode::Silent);
    constexpr std::size_t kCap = HttpClient::kMaxInFlight;
    constexpr std::size_t kExtra = 3;
    std::vector<Completion> done(kCap + kExtra);
    {
        HttpClient client;
        for (std::size_t i = 0; i < kCap; ++i) client.get(server.baseUrl() + "r" + std::to_string(i), 60, done[i].callback());
        pumpUntil(client, [&] { return server.requestCount() == kCap; });
        ASSERT_EQ(server.requestCount(), kCap);
        for (std::size_t i = kCap; i < kCap + kExtra; ++i) {
            client.get(server.baseUrl() + "r" + std::to_string(i), 60, done[i].callback());
            EXPECT_EQ(done[i - kCap].calls, 0) << "never called back from get()";
        }
        pumpUntil(client, [&] { return server.requestCount() == kCap + kExtra; });
        client.poll();
        for (std::size_t i = 0; i < done.size(); ++i) {
            SCOPED_TRACE(i);
            if (i >= kExtra) {
                EXPECT_EQ(done[i].calls, 0);
                continue;
            }
            ASSERT_EQ(done[i].calls, 1);
            EXPECT_FALSE(done[i].result->success);
            EXPECT_EQ(done[i].result->curlCode, 42); // CURLE_ABORTED_BY_CALLBACK
            EXPECT_EQ(done[i].result->error, "dropped: more than 32 requests were in flight");
            EXPECT_EQ(log->count("dropped the oldest, " + server.baseUrl() + "r" + std::to_string(i)), 1u);
        }
        EXPECT_EQ(client.pending(), kCap);
        EXPECT_EQ(log->count("dropped the oldest"), kExtra);
    }
    engine::log::removeSink(log);
    EXPECT_EQ(log->count("HTTP: 32 requests still open at exit"), 1u);
}

TEST(HttpClient, CallbacksMayStartFurtherRequests) {
    TestHttpServer server;
    HttpClient client;
    std::vector<std::string> order;
    client.get(server.baseUrl() + "first", 5, [&](const HttpResult& r) {
        order.push_back("first");
        // Runs from inside poll(), while the first result is being delivered, so the client has to
        // accept a new request at that moment.
        client.get(server.baseUrl() + "second", 5, [&](const HttpResult& r2) { order.push_back(r2.success ? "second" : "failed"); });
    });
    pumpUntil(client, [&] { return order.size() == 2; });
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
}

TEST(HttpClient, ThrowingCallbackIsContained) {
    TestHttpServer server;
    HttpClient client;
    int after = 0;
    client.get(server.baseUrl() + "a", 5, [](const HttpResult&) { throw std::runtime_error("boom"); });
    client.get(server.baseUrl() + "b", 5, [&](const HttpResult&) { ++after; });
    // Either request may finish first. Waiting for an empty client as well as for the second
    // callback makes sure the throwing one has run too, and its exception must not leave poll().
    EXPECT_NO_THROW(pumpUntil(client, [&] { return after == 1 && client.pending() == 0; }));
    EXPECT_EQ(after, 1);
}

TEST(HttpClient, FinishPendingDeliversOutstandingCompletions) {
    TestHttpServer server;
    HttpClient client;
    int completed = 0;
    for (int i = 0; i < 3; ++i) client.get(server.baseUrl() + std::to_string(i), 5, [&](const HttpResult& r) { completed += r.success; });
    EXPECT_TRUE(client.finishPending(5));
    EXPECT_EQ(completed, 3);
    EXPECT_TRUE(client.finishPending(0)); // nothing left: returns at once
}

// The exit grace waits for a time-out that falls inside it, and gives up on a request that
// would outlast it.
TEST(HttpClient, FinishPendingWaitsForTimeOutsWithinItsLimit) {
    TestHttpServer silent(TestHttpServer::Mode::Silent);
    HttpClient client;
    Completion timedOut, unlimited;
    client.get(silent.baseUrl() + "one-second", 1, timedOut.callback());
    // True means that nothing is left pending, not that the requests succeeded: this one ended in
    // a time-out after 1 of the 5 seconds allowed.
    EXPECT_TRUE(client.finishPending(5));
    ASSERT_EQ(timedOut.calls, 1);
    EXPECT_EQ(timedOut.result->curlCode, 28);

    // With 0 as its time-out the request does not end by itself within the wait below, so
    // finishPending() has to reach its own limit.
    client.get(silent.baseUrl() + "no-limit", 0, unlimited.callback());
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.finishPending(0.3));
    // Shows that the wait was really used up instead of giving up at once; 0.29 leaves a little
    // slack below 0.3.
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 0.29);
    EXPECT_EQ(unlimited.calls, 0);
    // Giving up does not cancel: the request stays pending and its callback has not been called.
    EXPECT_EQ(client.pending(), 1u);
}

// Requests asked for at once (as the game's first analytics events are) all go out;
// one cancelled meanwhile never calls back, and none calls back from get().
TEST(HttpClient, RequestsAskedAtOnceGoOutAndACancelledOneNeverCallsBack) {
    TestHttpServer server;
    HttpClient client;
    Completion first, cancelled, last;
    client.get(server.baseUrl() + "first", 5, first.callback());
    const auto id = client.get(server.baseUrl() + "cancelled", 5, cancelled.callback());
    client.get(server.baseUrl() + "last", 5, last.callback());
    client.cancel(id);
    EXPECT_EQ(client.pending(), 2u);
    EXPECT_EQ(first.calls + last.calls, 0) << "never called back from get()";
    EXPECT_TRUE(client.finishPending(5));
    ASSERT_EQ(first.calls, 1);
    ASSERT_EQ(last.calls, 1);
    EXPECT_TRUE(first.result->success) << first.result->error;
    EXPECT_TRUE(last.result->success) << last.result->error;
    EXPECT_EQ(cancelled.calls, 0);
    EXPECT_EQ(server.requestCount(), 2u);
}

// The HTTP client's per-frame poll while requests wait on a collector that never answers, and
// the cost of a collector that answers with a body without end.
//
//   BM_HttpPollWhileWaiting/N   one HttpClient::poll() (what the world runs at the start of every
//                               frame) with N requests connected and waiting for an answer
//                               (0: nothing in flight).
//   BM_HttpEndlessBody          one request to a collector streaming an endless body, from
//                               get() to its completion, polled like frames (1 ms apart):
//                               counters give the longest single poll and the bytes the server
//                               managed to hand over before the client gave up.
//
// The servers are the tests' local HTTP server on 127.0.0.1.

#include "engine/http/HttpClient.h"
#include "tests/engine/http/TestHttpServer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

namespace {

using engine::HttpClient;
using testing_http::TestHttpServer;
using Clock = std::chrono::steady_clock;

// Polls with 1 ms pauses until `done` holds or `maxSeconds` pass.
template <typename Done> bool pumpUntil(HttpClient& client, Done done, double maxSeconds) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(maxSeconds));
    while (!done()) {
        if (Clock::now() >= deadline) return false;
        client.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void BM_HttpPollWhileWaiting(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TestHttpServer server(TestHttpServer::Mode::Silent);
    HttpClient client;
    int completed = 0;
    for (int i = 0; i < n; ++i)
        client.get(server.baseUrl() + "wait/" + std::to_string(i), 0, [&](const engine::HttpResult&) { ++completed; });
    if (!pumpUntil(
            client, [&] { return server.requestCount() == static_cast<std::size_t>(n); }, 30)) {
        state.SkipWithError("the server did not receive every request");
        return;
    }
    // A few more frames so that every transfer has sent its request and waits for the answer.
    for (int i = 0; i < 20; ++i) {
        client.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (auto _ : state) client.poll();
    if (completed != 0 || client.pending() != static_cast<std::size_t>(n)) state.SkipWithError("a waiting request completed");
    state.counters["in_flight"] = static_cast<double>(n);
}

void BM_HttpEndlessBody(benchmark::State& state) {
    double longestPollUs = 0;
    double bytesSent = 0;
    for (auto _ : state) {
        TestHttpServer server(TestHttpServer::Mode::Endless);
        HttpClient client;
        bool done = false;
        const auto start = Clock::now();
        client.get(server.baseUrl() + "endless", 10, [&](const engine::HttpResult&) { done = true; });
        while (!done && Clock::now() - start < std::chrono::seconds(15)) {
            const auto before = Clock::now();
            client.poll();
            longestPollUs = std::max(longestPollUs, std::chrono::duration<double, std::micro>(Clock::now() - before).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!done) state.SkipWithError("the request never completed");
        server.stop();
        bytesSent = std::max(bytesSent, static_cast<double>(server.bytesSent()));
    }
    state.counters["longest_poll_us"] = longestPollUs;
    state.counters["server_sent_MB"] = bytesSent / 1e6;
}

} // namespace

BENCHMARK(BM_HttpPollWhileWaiting)->Arg(0)->Arg(1)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HttpEndlessBody)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

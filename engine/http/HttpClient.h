#pragma once
// Asynchronous HTTP GET over libcurl's multi interface, as a world module. (The browser build
// implements the same class over the page's fetch.)
//
//   auto& http = engine::HttpClient::ensure(world);
//   http.get("http://127.0.0.1:8080/ping", 10, [](const engine::HttpResult& r) { ... });
//
// Contracts:
//  - get() never blocks, never throws and never calls the callback itself: every request,
//    also one with a malformed URL or a refused option, completes in a later poll().
//  - poll() (run by the world at the start of every frame) drives the transfers without
//    waiting on the network and runs the callbacks of finished requests on the calling
//    (main) thread, in the order curl reports them.
//  - Only http and https are allowed, also for redirects (at most 5 are followed).
//  - An answer's body may be at most kMaxBodyBytes long; past that the transfer is aborted and
//    the request fails with the error "response larger than <kMaxBodyBytes> bytes".
//  - A poll costs one readiness check of the open sockets; curl itself runs only for the
//    transfers whose socket is ready, a new request, or a time-out that is due.
//  - At most kMaxInFlight requests are in flight (asked for and not finished) at once: a get()
//    past that drops the oldest one, with a log line naming its URL; it fails in a later poll
//    (curlCode 42, CURLE_ABORTED_BY_CALLBACK, error "dropped: more than 32 requests were in
//    flight"). A collector that never answers thus holds at most that many sockets.
//  - Requests still pending when the client is destroyed (or cancel()ed) are dropped without
//    calling their callbacks; the destruction logs one line saying how many.
//  - With nothing in flight poll() allocates nothing.
//  - curl's process-wide set-up is made at the first request (a run that sends none never
//    makes it) and undone at exit. When it fails the log gets one line saying why, and every
//    request fails in a later poll like a network failure (curlCode 2, CURLE_FAILED_INIT, with
//    that reason as its error); nothing crashes.

#include "engine/WorldModule.h"
#include "engine/http/HttpResult.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class HttpClient final : public WorldModule {
public:
    using RequestId = std::uint64_t;
    using Callback = std::function<void(const HttpResult&)>;

    /// Largest answer body accepted. The answers the game asks for are a few bytes; the limit
    /// keeps a broken or hostile server from filling memory (and stalling frames) with an
    /// endless answer.
    static constexpr std::size_t kMaxBodyBytes = 64 * 1024;
    /// Most requests pending at once (see the contracts above). The game sends a few events a
    /// level; more than this means the collector is not answering.
    static constexpr std::size_t kMaxInFlight = 32;

    HttpClient();
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// The world's client, added to it when missing. Call it outside the modules' own hooks
    /// (for example from a component's created step or at set-up), never from a module's hook.
    static HttpClient& ensure(World& world);

    /// Starts a GET of `url`; the whole transfer (connect included) may last `timeoutSeconds`
    /// of real time (<= 0: no limit).
    /// Returns the request's id (never 0).
    RequestId get(const std::string& url, long timeoutSeconds, Callback callback);
    /// Drops a pending request without calling its callback; unknown ids are ignored.
    void cancel(RequestId id);
    /// Requests started and not yet completed.
    std::size_t pending() const;

    /// One non-blocking step: progresses every transfer and runs the callbacks of those done.
    void poll();
    /// The clock the time-outs count on: the steady clock, unless a test gives one it moves on
    /// itself. A request whose `timeoutSeconds` have passed on it fails in the next poll as
    /// curl's own time-out does (curlCode 28, CURLE_OPERATION_TIMEDOUT, "Operation timed out
    /// after N milliseconds with B bytes received"); curl still counts the same limit on the
    /// real clock. The browser build ignores it: the page's fetch times out by its own clock.
    void setClock(std::function<std::chrono::steady_clock::time_point()> now);

    /// Polls, waiting on the sockets, until nothing is pending or `maxSeconds` of real time have
    /// passed (for an orderly exit, never from a frame). Returns true when nothing is pending.
    bool finishPending(double maxSeconds);

    void beginFrame(World&) override { poll(); }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine

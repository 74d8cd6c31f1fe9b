#include "engine/http/HttpClient.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/http/RequestCore.h"

#include <curl/curl.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kMaxRedirects = 5;
// Longest single wait of finishPending, so that its own deadline is checked often enough.
constexpr int kMaxWaitMs = 100;

// curl's process-wide set-up, made once, on the thread of the first request (the main one), so
// a run that sends nothing never makes it; undone at exit, after the clients (which live in
// worlds) are gone. The answer is kept: a failed set-up fails every request.
CURLcode curlSetUp() {
    static const CURLcode rc = [] {
        const CURLcode r = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (r == CURLE_OK) std::atexit([] { curl_global_cleanup(); });
        return r;
    }();
    return rc;
}

std::string requestCount(std::size_t n) { return std::to_string(n) + (n == 1 ? " request" : " requests"); }

// Whole milliseconds from now until `t`, rounded up (0 when it has passed).
int msUntil(Clock::time_point t, Clock::time_point now) {
    if (t <= now) return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(t - now).count();
    return static_cast<int>(std::min<long long>(ms, 1 << 30));
}

} // namespace

struct HttpClient::Impl {
    struct Request {
        RequestId id = 0;
        CURL* easy = nullptr;
        Callback callback;
        HttpResult result;
        long timeoutSeconds = 0;
        Clock::time_point asked;   // when get() was called, on the client's clock
        bool bodyTooLarge = false; // the write callback refused the answer's body
        char errorBuffer[CURL_ERROR_SIZE] = {};
    };

    bool ready = false;    // the multi handle is made
    bool unusable = false; // curl could not be set up: requests fail
    std::string unusableWhy;
    CURLM* multi = nullptr;
    RequestId nextId = 0;
    std::unordered_map<RequestId, std::unique_ptr<Request>> active;
    // Requests that could not be started; they complete as failures in the next poll so that
    // get() never calls back synchronously.
    std::vector<std::unique_ptr<Request>> failedAtStart;
    std::vector<std::unique_ptr<Request>> done; // reused between polls
    bool polling = false;
    std::function<Clock::time_point()> clock; // the time-outs' clock; empty: the steady clock

    Clock::time_point now() const { return clock ? clock() : Clock::now(); }

    // curl is driven by events: it names the sockets to watch (onSocket) and when it wants to
    // be called for its time-outs (onTimer), so a poll costs one poll(2) over these sockets and
    // touches only the transfers with something to do, however many wait.
    std::vector<pollfd> watched;                             // exactly the sockets curl asked for
    std::vector<std::pair<curl_socket_t, int>> readySockets; // reused: ready in this step
    std::optional<Clock::time_point> timerDue;               // none: curl needs no call for time

    ~Impl() {
        if (const std::size_t open = active.size() + failedAtStart.size())
            log::warning(formatText("HTTP: {0} still open at exit, dropped without an answer", {requestCount(open)}));
        for (auto& [id, r] : active) release(*r);
        for (auto& r : failedAtStart) release(*r);
        if (multi) {
            CURLMcode mc = curl_multi_cleanup(multi);
            if (mc != CURLM_OK) log::error(formatText("HTTP: curl_multi_cleanup failed: {0}", {curl_multi_strerror(mc)}));
        }
    }

    /// Sets curl up and makes the multi handle at the first request; afterwards `ready` or
    /// `unusable` is set.
    void ensureCurl() {
        if (ready || unusable) return;
        if (const CURLcode rc = curlSetUp(); rc != CURLE_OK) {
            unusable = true;
            unusableWhy = std::string("curl_global_init failed: ") + curl_easy_strerror(rc);
            static bool reported = false; // once for the process: the answer never changes
            if (!std::exchange(reported, true))
                log::error("HTTP: " + unusableWhy + "; every HTTP request fails as without a network (analytics included)");
            return;
        }
        CURLM* m = curl_multi_init();
        if (!m) {
            log::error("HTTP: curl_multi_init failed; every request will fail");
            unusable = true;
            unusableWhy = "the HTTP client could not be initialised";
            return;
        }
        CURLMcode mc = curl_multi_setopt(m, CURLMOPT_SOCKETFUNCTION, &Impl::onSocket);
        if (mc == CURLM_OK) mc = curl_multi_setopt(m, CURLMOPT_SOCKETDATA, static_cast<void*>(this));
        if (mc == CURLM_OK) mc = curl_multi_setopt(m, CURLMOPT_TIMERFUNCTION, &Impl::onTimer);
        if (mc == CURLM_OK) mc = curl_multi_setopt(m, CURLMOPT_TIMERDATA, static_cast<void*>(this));
        if (mc != CURLM_OK) {
            log::error(formatText("HTTP: setting up curl's socket and timer callbacks failed: {0}; every request will fail",
                                  {curl_multi_strerror(mc)}));
            curl_multi_cleanup(m);
            unusable = true;
            unusableWhy = "the HTTP client could not be initialised";
            return;
        }
        multi = m;
        ready = true;
    }

    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
        auto* r = static_cast<Request*>(user);
        const std::size_t n = size * count;
        if (n > kMaxBodyBytes - r->result.body.size()) {
            // A short count makes curl abort the transfer with CURLE_WRITE_ERROR.
            r->bodyTooLarge = true;
            return 0;
        }
        r->result.body.append(data, n);
        return n;
    }

    static int onSocket(CURL*, curl_socket_t s, int what, void* user, void*) {
        auto& w = static_cast<Impl*>(user)->watched;
        auto it = std::find_if(w.begin(), w.end(), [s](const pollfd& p) { return p.fd == s; });
        if (what == CURL_POLL_REMOVE) {
            if (it != w.end()) {
                *it = w.back();
                w.pop_back();
            }
            return 0;
        }
        const short events = static_cast<short>(((what & CURL_POLL_IN) ? POLLIN : 0) | ((what & CURL_POLL_OUT) ? POLLOUT : 0));
        if (it != w.end())
            it->events = events;
        else
            w.push_back(pollfd{s, events, 0});
        return 0;
    }

    static int onTimer(CURLM*, long timeoutMs, void* user) {
        auto* im = static_cast<Impl*>(user);
        if (timeoutMs < 0)
            im->timerDue.reset();
        else
            im->timerDue = Clock::now() + std::chrono::milliseconds(timeoutMs);
        return 0;
    }

    void act(curl_socket_t s, int mask) {
        int running = 0;
        CURLMcode mc = curl_multi_socket_action(multi, s, mask, &running);
        if (mc != CURLM_OK) log::error(formatText("HTTP: curl_multi_socket_action failed: {0}", {curl_multi_strerror(mc)}));
    }

    // Waits at most `waitMs` (less when curl's timer comes first) for a watched socket, lets
    // curl act on the ready sockets and on its timer when due, and moves finished requests to
    // `done`.
    void drive(int waitMs) {
        if (timerDue) waitMs = std::min(waitMs, msUntil(*timerDue, Clock::now()));
        int n = 0;
        if (!watched.empty() || waitMs > 0) {
            n = ::poll(watched.data(), static_cast<nfds_t>(watched.size()), waitMs);
            if (n < 0 && errno != EINTR) log::error(formatText("HTTP: poll failed: {0}", {std::strerror(errno)}));
        }
        readySockets.clear();
        if (n > 0) {
            for (const pollfd& p : watched) {
                short revents = p.revents;
                // An error or hang-up is reported as the readiness curl waits for, so that curl
                // does its read or write and finds the cause itself.
                if (revents & (POLLERR | POLLHUP | POLLNVAL)) revents |= p.events;
                const int mask = ((revents & POLLIN) ? CURL_CSELECT_IN : 0) | ((revents & POLLOUT) ? CURL_CSELECT_OUT : 0);
                if (mask) readySockets.emplace_back(p.fd, mask);
            }
        }
        // Acting may change `watched` (through onSocket); `readySockets` is a copy.
        bool acted = !readySockets.empty();
        for (const auto& [s, mask] : readySockets) act(s, mask);
        // The timer stays set after firing: curl calls onTimer again only when its next
        // deadline differs, so a call that came a little early is simply repeated.
        if (timerDue && Clock::now() >= *timerDue) {
            act(CURL_SOCKET_TIMEOUT, 0);
            acted = true;
        }
        if (acted) collectFinished();
    }

    void collectFinished() {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            char* priv = nullptr;
            CURLcode info = curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
            auto* r = reinterpret_cast<Request*>(priv);
            if (info != CURLE_OK || !r) {
                log::error("HTTP: a finished transfer carries no request record; dropped");
                curl_multi_remove_handle(multi, msg->easy_handle);
                continue;
            }
            const CURLcode result = msg->data.result; // msg is invalid once the handle is removed
            finish(*r, result);
            auto it = active.find(r->id);
            release(*r);
            if (it != active.end()) {
                done.push_back(std::move(it->second));
                active.erase(it);
            }
        }
    }

    // One step of the client: drives the transfers (waiting at most `waitMs` for a socket)
    // and runs the callbacks of every request that completed.
    void step(int waitMs) {
        if (polling || (active.empty() && failedAtStart.empty())) return;
        polling = true;
        if (!active.empty()) drive(waitMs);
        if (!active.empty()) expireOverdue();
        for (auto& r : failedAtStart) done.push_back(std::move(r));
        failedAtStart.clear();

        http_core::complete(done);
        polling = false;
    }

    // A request whose time is up on the client's clock fails as curl's own time-out does. On
    // the steady clock curl gets there first; a test's clock decides here alone.
    void expireOverdue() {
        const auto t = now();
        for (auto it = active.begin(); it != active.end();) {
            Request& r = *it->second;
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(t - r.asked).count();
            if (r.timeoutSeconds <= 0 || elapsed < r.timeoutSeconds * 1000) {
                ++it;
                continue;
            }
            release(r);
            std::unique_ptr<Request> req = std::move(it->second);
            it = active.erase(it);
            std::string why("Operation timed out after ");
            why += std::to_string(elapsed);
            why += " milliseconds with ";
            why += std::to_string(req->result.body.size());
            why += " bytes received";
            failLater(std::move(req), CURLE_OPERATION_TIMEDOUT, why);
        }
    }

    void release(Request& r) {
        if (!r.easy) return;
        if (multi && active.count(r.id)) {
            CURLMcode mc = curl_multi_remove_handle(multi, r.easy);
            if (mc != CURLM_OK)
                log::error(formatText("HTTP: curl_multi_remove_handle failed for {0}: {1}", {r.result.url, curl_multi_strerror(mc)}));
        }
        curl_easy_cleanup(r.easy);
        r.easy = nullptr;
    }

    /// Makes room for one more request: the oldest in flight (which may wait for a collector that
    /// never answers) is aborted and fails in the next poll, with one log line.
    void dropOldest() {
        std::unique_ptr<Request> oldest;
        if (!active.empty()) {
            auto it = std::min_element(active.begin(), active.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            release(*it->second);
            oldest = std::move(it->second);
            active.erase(it);
        } else {
            return;
        }
        http_core::markDropped(oldest->result);
        const std::string why = oldest->result.error;
        failLater(std::move(oldest), CURLE_ABORTED_BY_CALLBACK, why);
    }

    void failLater(std::unique_ptr<Request> r, int code, const std::string& error) {
        r->result.success = false;
        r->result.curlCode = code;
        r->result.error = error;
        if (r->easy) {
            curl_easy_cleanup(r->easy);
            r->easy = nullptr;
        }
        failedAtStart.push_back(std::move(r));
    }

    void finish(Request& r, CURLcode code) {
        HttpResult& res = r.result;
        res.curlCode = static_cast<int>(code);
        long status = 0;
        CURLcode info = curl_easy_getinfo(r.easy, CURLINFO_RESPONSE_CODE, &status);
        if (info != CURLE_OK) log::warning(formatText("HTTP: reading the status of {0} failed: {1}", {res.url, curl_easy_strerror(info)}));
        res.status = status;
        if (r.bodyTooLarge && code == CURLE_WRITE_ERROR) {
            res.success = false;
            // Built by appending: GCC 12 at -O3 warns falsely on a literal + a temporary string.
            std::string error("response larger than ");
            error += std::to_string(kMaxBodyBytes);
            error += " bytes";
            res.error = std::move(error);
            std::string().swap(res.body); // a cut-off body is of no use: give its memory back
        } else {
            http_core::settle(res, code == CURLE_OK   ? std::string()
                                   : r.errorBuffer[0] ? std::string(r.errorBuffer)
                                                      : std::string(curl_easy_strerror(code)));
        }
    }

    /// Hands a request to curl (set up, or known to be unusable).
    void start(std::unique_ptr<Request> req) {
        if (unusable) {
            failLater(std::move(req), CURLE_FAILED_INIT, unusableWhy);
            return;
        }
        const std::string& url = req->result.url;
        req->easy = curl_easy_init();
        if (!req->easy) {
            failLater(std::move(req), CURLE_FAILED_INIT, "curl_easy_init failed");
            return;
        }
        // The time-out counts from get(), on the client's clock.
        long timeoutMs = 0;
        if (req->timeoutSeconds > 0) {
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now() - req->asked).count();
            timeoutMs = std::max(1L, req->timeoutSeconds * 1000 - static_cast<long>(waited));
        }

        CURL* e = req->easy;
        CURLcode rc = CURLE_OK;
        const char* option = "";
        auto set = [&](const char* name, CURLoption opt, auto value) {
            if (rc != CURLE_OK) return;
            option = name;
            rc = curl_easy_setopt(e, opt, value);
        };
        set("ERRORBUFFER", CURLOPT_ERRORBUFFER, req->errorBuffer);
        set("URL", CURLOPT_URL, url.c_str());
        set("HTTPGET", CURLOPT_HTTPGET, 1L);
        set("PROTOCOLS_STR", CURLOPT_PROTOCOLS_STR, "http,https");
        set("REDIR_PROTOCOLS_STR", CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        set("FOLLOWLOCATION", CURLOPT_FOLLOWLOCATION, 1L);
        set("MAXREDIRS", CURLOPT_MAXREDIRS, kMaxRedirects);
        set("TIMEOUT_MS", CURLOPT_TIMEOUT_MS, timeoutMs);
        set("NOSIGNAL", CURLOPT_NOSIGNAL, 1L);
        set("PRIVATE", CURLOPT_PRIVATE, static_cast<void*>(req.get()));
        set("WRITEFUNCTION", CURLOPT_WRITEFUNCTION, &Impl::onBody);
        set("WRITEDATA", CURLOPT_WRITEDATA, static_cast<void*>(req.get()));
        if (rc != CURLE_OK) {
            std::string text = req->errorBuffer[0] ? std::string(req->errorBuffer) : std::string(curl_easy_strerror(rc));
            log::error(formatText("HTTP: setting {0} for {1} failed: {2}", {option, url, text}));
            failLater(std::move(req), rc, text);
            return;
        }
        // Adding asks curl's timer for an immediate call, so the transfer starts in the next poll.
        CURLMcode mc = curl_multi_add_handle(multi, e);
        if (mc != CURLM_OK) {
            std::string text = curl_multi_strerror(mc);
            log::error(formatText("HTTP: curl_multi_add_handle for {0} failed: {1}", {url, text}));
            failLater(std::move(req), CURLE_FAILED_INIT, text);
            return;
        }
        const RequestId id = req->id;
        active.emplace(id, std::move(req));
    }
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) { impl_->done.reserve(8); }

HttpClient::~HttpClient() = default;

HttpClient& HttpClient::ensure(World& world) {
    if (HttpClient* existing = world.module<HttpClient>()) return *existing;
    return world.addModule(std::make_unique<HttpClient>());
}

HttpClient::RequestId HttpClient::get(const std::string& url, long timeoutSeconds, Callback callback) {
    auto req = std::make_unique<Impl::Request>();
    req->id = ++impl_->nextId;
    req->callback = std::move(callback);
    req->result.url = url;
    req->timeoutSeconds = std::max(0L, timeoutSeconds);
    req->asked = impl_->now();
    const RequestId id = req->id;
    Impl& im = *impl_;
    if (im.active.size() >= kMaxInFlight) im.dropOldest();
    im.ensureCurl(); // at the first request: a run that sends none never sets curl up
    im.start(std::move(req));
    return id;
}

void HttpClient::cancel(RequestId id) {
    auto it = impl_->active.find(id);
    if (it != impl_->active.end()) {
        impl_->release(*it->second);
        impl_->active.erase(it);
        return;
    }
    auto drop = [id](std::vector<std::unique_ptr<Impl::Request>>& list) {
        list.erase(std::remove_if(list.begin(), list.end(), [id](const auto& r) { return r->id == id; }), list.end());
    };
    drop(impl_->failedAtStart);
}

std::size_t HttpClient::pending() const { return impl_->active.size() + impl_->failedAtStart.size(); }

void HttpClient::poll() { impl_->step(0); }

void HttpClient::setClock(std::function<Clock::time_point()> now) { impl_->clock = std::move(now); }

bool HttpClient::finishPending(double maxSeconds) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(maxSeconds));
    int waitMs = 0;
    for (;;) {
        impl_->step(waitMs);
        if (pending() == 0) return true;
        const auto now = Clock::now();
        if (now >= deadline) return false;
        waitMs = std::clamp(msUntil(deadline, now), 1, kMaxWaitMs);
    }
}

} // namespace engine

#include "engine/http/HttpClient.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/http/RequestCore.h"

// Only curl's types and constants come from its header: the library itself is opened with
// dlopen when the first client is made (see CurlLibrary below), so the loader never maps it
// (nor the thirty libraries it pulls in) before main.
#include <curl/curl.h>
#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kMaxRedirects = 5;
// Longest single wait of finishPending, so that its own deadline is checked often enough.
constexpr int kMaxWaitMs = 100;

// The libcurl entry points the client calls, looked up once the library is open.
struct CurlApi {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_setopt) multi_setopt = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_socket_action) multi_socket_action = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_multi_strerror) multi_strerror = nullptr;
};

// One libcurl file, opened once per process on a thread of its own: mapping and relocating it
// with its dependencies (TLS, Kerberos, LDAP...) costs about as much as all the game's other
// libraries together, and the main thread goes on meanwhile. Never closed: curl keeps global
// state, and the process may still use it from static destructors.
class CurlLibrary {
public:
    enum class State { Idle, Loading, Ready, Failed };

    /// The process's loader for `names` (tried in order until one opens).
    static CurlLibrary& forNames(const std::vector<std::string>& names) {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto& slot = r.loaders[names];
        if (!slot) slot.reset(new CurlLibrary(names));
        return *slot;
    }

    /// Starts opening the library in the background; later calls do nothing.
    void startLoading() {
        waitAtExit();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (state_ != State::Idle) return;
            state_ = State::Loading;
            try {
                // Made under the lock so that settle() always finds the thread to join.
                thread_ = std::thread([this] { load(); });
                return;
            } catch (const std::system_error&) {  // no thread to be had: open it here instead
            }
        }
        load();
    }

    /// Waits at most `ms` for the loading to end; the state then.
    State wait(int ms) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (state_ == State::Loading && ms > 0)
            changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return state_ != State::Loading; });
        return state_;
    }

    /// Waits for a loading in progress to end, however long it takes (it never blocks on the
    /// network), and for its thread to be gone. Called before a client goes and at exit: the
    /// process must not exit while the loading thread is inside the TLS library's set-up, nor
    /// before that thread has freed its thread-local state, which the exit's clean-up and its
    /// leak check would otherwise find half made.
    void settle() {
        std::lock_guard<std::mutex> joining(joinMutex_);
        std::thread loader;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return state_ != State::Loading; });
            loader = std::move(thread_);
        }
        if (loader.joinable()) loader.join();
    }

    /// The entry points once Ready (they do not change after).
    const CurlApi& api() const { return api_; }
    /// Why the library is not available, once Failed: one line.
    const std::string& failure() const { return failure_; }
    /// True the first time it is asked after a failure: the failure is logged once per process.
    bool takeFailureReport() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(failureUnreported_, false);
    }

private:
    struct Registry {
        std::mutex mutex;
        std::map<std::vector<std::string>, std::unique_ptr<CurlLibrary>> loaders;
        bool waitsAtExit = false;
    };
    // Heap-held and never destroyed: a loader may still be asked for from static destructors.
    static Registry& registry() {
        static auto* r = new Registry();
        return *r;
    }

    // A process that ends by std::exit, or whose last client is never destroyed, still waits
    // for a loading in progress. Registered before the first loading thread starts, so the
    // handler is in place whatever exits.
    static void waitAtExit() {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        if (std::exchange(r.waitsAtExit, true)) return;
        std::atexit([] {
            std::vector<CurlLibrary*> all;
            {
                Registry& reg = registry();
                std::lock_guard<std::mutex> held(reg.mutex);
                for (auto& [names, loader] : reg.loaders) all.push_back(loader.get());
            }
            for (CurlLibrary* loader : all) loader->settle();
        });
    }

    explicit CurlLibrary(std::vector<std::string> names) : names_(std::move(names)) {}

    void load() {
        CurlApi api;
        std::string failure;
        void* handle = nullptr;
        std::string tried;
        for (const std::string& name : names_) {
            handle = ::dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
            if (handle) break;
            const char* why = ::dlerror();
            tried += (tried.empty() ? "" : "; ") + std::string(why ? why : name + ": cannot be opened");
        }
        if (!handle) {
            failure = "cannot open libcurl (" + tried + ")";
        } else {
            bool found = true;
            auto bind = [&](auto& fn, const char* symbol) {
                fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(handle, symbol));
                if (!fn && found) {
                    found = false;
                    failure = std::string("libcurl has no ") + symbol + " (too old a version)";
                }
            };
            bind(api.global_init, "curl_global_init");
            bind(api.easy_init, "curl_easy_init");
            bind(api.easy_setopt, "curl_easy_setopt");
            bind(api.easy_getinfo, "curl_easy_getinfo");
            bind(api.easy_cleanup, "curl_easy_cleanup");
            bind(api.easy_strerror, "curl_easy_strerror");
            bind(api.multi_init, "curl_multi_init");
            bind(api.multi_setopt, "curl_multi_setopt");
            bind(api.multi_add_handle, "curl_multi_add_handle");
            bind(api.multi_remove_handle, "curl_multi_remove_handle");
            bind(api.multi_socket_action, "curl_multi_socket_action");
            bind(api.multi_info_read, "curl_multi_info_read");
            bind(api.multi_cleanup, "curl_multi_cleanup");
            bind(api.multi_strerror, "curl_multi_strerror");
            if (found) {
                const CURLcode rc = api.global_init(CURL_GLOBAL_DEFAULT);
                if (rc != CURLE_OK) {
                    found = false;
                    failure = std::string("curl_global_init failed: ") + api.easy_strerror(rc);
                }
            }
            if (!found) handle = nullptr;  // left open: closing a half-initialised curl is not safe
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (handle) {
            api_ = api;
            state_ = State::Ready;
        } else {
            failure_ = std::move(failure);
            failureUnreported_ = true;
            state_ = State::Failed;
        }
        changed_.notify_all();
    }

    const std::vector<std::string> names_;
    std::mutex joinMutex_;  // one settle() joins; another waits for it
    std::thread thread_;    // the loading thread until settle() joins it
    std::mutex mutex_;
    std::condition_variable changed_;
    State state_ = State::Idle;
    CurlApi api_;
    std::string failure_;
    bool failureUnreported_ = false;
};

// The file Debian's libcurl4 installs, then the GnuTLS build (libcurl3-gnutls) with the same
// interface, which many desktops have.
const std::vector<std::string>& defaultCurlLibraries() {
    static const std::vector<std::string> names = {"libcurl.so.4", "libcurl-gnutls.so.4"};
    return names;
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
        Clock::time_point asked;    // when get() was called: the time-out counts from here
        bool bodyTooLarge = false;  // the write callback refused the answer's body
        char errorBuffer[CURL_ERROR_SIZE] = {};
    };

    explicit Impl(CurlLibrary& library) : library(library) {}

    CurlLibrary& library;
    const CurlApi* curl = nullptr;  // set once the library is open and the multi handle is made
    bool unusable = false;          // the library could not be opened or set up: requests fail
    std::string unusableWhy;
    CURLM* multi = nullptr;
    RequestId nextId = 0;
    std::unordered_map<RequestId, std::unique_ptr<Request>> active;
    // Requests asked for before the library was open, in order; started once it is.
    std::vector<std::unique_ptr<Request>> waiting;
    // Requests that could not be started; they complete as failures in the next poll so that
    // get() never calls back synchronously.
    std::vector<std::unique_ptr<Request>> failedAtStart;
    std::vector<std::unique_ptr<Request>> done;  // reused between polls
    bool polling = false;
    std::function<Clock::time_point()> clock;  // the time-outs' clock; empty: the steady clock

    Clock::time_point now() const { return clock ? clock() : Clock::now(); }

    // curl is driven by events: it names the sockets to watch (onSocket) and when it wants to
    // be called for its time-outs (onTimer), so a poll costs one poll(2) over these sockets and
    // touches only the transfers with something to do, however many wait.
    std::vector<pollfd> watched;                      // exactly the sockets curl asked for
    std::vector<std::pair<curl_socket_t, int>> ready;  // reused: sockets ready in this step
    std::optional<Clock::time_point> timerDue;         // none: curl needs no call for time

    ~Impl() {
        if (const std::size_t open = active.size() + waiting.size() + failedAtStart.size())
            log::warning(formatText("HTTP: {0} still open at exit, dropped without an answer", {requestCount(open)}));
        library.settle();
        for (auto& [id, r] : active) release(*r);
        for (auto& r : failedAtStart) release(*r);
        if (multi) {
            CURLMcode mc = curl->multi_cleanup(multi);
            if (mc != CURLM_OK) log::error(formatText("HTTP: curl_multi_cleanup failed: {0}", {curl->multi_strerror(mc)}));
        }
    }

    /// Once the library has been opened (waiting at most `waitMs` for it): makes the multi
    /// handle. False while it is still loading; afterwards `curl` is set or `unusable` is.
    bool ensureCurl(int waitMs) {
        if (curl || unusable) return true;
        const CurlLibrary::State state = library.wait(waitMs);
        if (state == CurlLibrary::State::Loading || state == CurlLibrary::State::Idle) return false;
        if (state == CurlLibrary::State::Failed) {
            unusable = true;
            unusableWhy = library.failure();
            if (library.takeFailureReport())
                log::error("HTTP: " + unusableWhy + "; every HTTP request fails as without a network (analytics included)");
            return true;
        }
        const CurlApi& api = library.api();
        CURLM* m = api.multi_init();
        if (!m) {
            log::error("HTTP: curl_multi_init failed; every request will fail");
            unusable = true;
            unusableWhy = "the HTTP client could not be initialised";
            return true;
        }
        CURLMcode mc = api.multi_setopt(m, CURLMOPT_SOCKETFUNCTION, &Impl::onSocket);
        if (mc == CURLM_OK) mc = api.multi_setopt(m, CURLMOPT_SOCKETDATA, static_cast<void*>(this));
        if (mc == CURLM_OK) mc = api.multi_setopt(m, CURLMOPT_TIMERFUNCTION, &Impl::onTimer);
        if (mc == CURLM_OK) mc = api.multi_setopt(m, CURLMOPT_TIMERDATA, static_cast<void*>(this));
        if (mc != CURLM_OK) {
            log::error(formatText("HTTP: setting up curl's socket and timer callbacks failed: {0}; every request will fail",
                                  {api.multi_strerror(mc)}));
            api.multi_cleanup(m);
            unusable = true;
            unusableWhy = "the HTTP client could not be initialised";
            return true;
        }
        multi = m;
        curl = &api;
        return true;
    }

    /// Starts the requests asked for while the library was loading, in their order.
    void startWaiting() {
        if (waiting.empty()) return;
        std::vector<std::unique_ptr<Request>> queue;
        queue.swap(waiting);
        for (auto& r : queue) start(std::move(r));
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
        CURLMcode mc = curl->multi_socket_action(multi, s, mask, &running);
        if (mc != CURLM_OK) log::error(formatText("HTTP: curl_multi_socket_action failed: {0}", {curl->multi_strerror(mc)}));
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
        ready.clear();
        if (n > 0) {
            for (const pollfd& p : watched) {
                short revents = p.revents;
                // An error or hang-up is reported as the readiness curl waits for, so that curl
                // does its read or write and finds the cause itself.
                if (revents & (POLLERR | POLLHUP | POLLNVAL)) revents |= p.events;
                const int mask = ((revents & POLLIN) ? CURL_CSELECT_IN : 0) | ((revents & POLLOUT) ? CURL_CSELECT_OUT : 0);
                if (mask) ready.emplace_back(p.fd, mask);
            }
        }
        // Acting may change `watched` (through onSocket); `ready` is a copy.
        bool acted = !ready.empty();
        for (const auto& [s, mask] : ready) act(s, mask);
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
        while (CURLMsg* msg = curl->multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            char* priv = nullptr;
            CURLcode info = curl->easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
            auto* r = reinterpret_cast<Request*>(priv);
            if (info != CURLE_OK || !r) {
                log::error("HTTP: a finished transfer carries no request record; dropped");
                curl->multi_remove_handle(multi, msg->easy_handle);
                continue;
            }
            const CURLcode result = msg->data.result;  // msg is invalid once the handle is removed
            finish(*r, result);
            auto it = active.find(r->id);
            release(*r);
            if (it != active.end()) {
                done.push_back(std::move(it->second));
                active.erase(it);
            }
        }
    }

    // One step of the client: opens the library when requests wait for it (waiting at most
    // `waitMs` for the loading), drives the transfers (waiting at most `waitMs` for a socket)
    // and runs the callbacks of every request that completed.
    void step(int waitMs) {
        if (polling || (active.empty() && failedAtStart.empty() && waiting.empty())) return;
        polling = true;
        if (!waiting.empty()) {
            const auto before = Clock::now();
            if (ensureCurl(waitMs)) startWaiting();
            // What the loading waited counts against the wait for the sockets.
            waitMs = std::max(0, waitMs - static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before).count()));
        }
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
            CURLMcode mc = curl->multi_remove_handle(multi, r.easy);
            if (mc != CURLM_OK)
                log::error(formatText("HTTP: curl_multi_remove_handle failed for {0}: {1}", {r.result.url, curl->multi_strerror(mc)}));
        }
        curl->easy_cleanup(r.easy);
        r.easy = nullptr;
    }

    /// Makes room for one more request: the oldest in flight (which may wait for a collector that
    /// never answers) is aborted and fails in the next poll, with one log line.
    void dropOldest() {
        std::unique_ptr<Request> oldest;
        if (!waiting.empty()) {  // only while the library opens; all of them are older than any active one
            oldest = std::move(waiting.front());
            waiting.erase(waiting.begin());
        } else if (!active.empty()) {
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
            curl->easy_cleanup(r->easy);
            r->easy = nullptr;
        }
        failedAtStart.push_back(std::move(r));
    }

    void finish(Request& r, CURLcode code) {
        HttpResult& res = r.result;
        res.curlCode = static_cast<int>(code);
        long status = 0;
        CURLcode info = curl->easy_getinfo(r.easy, CURLINFO_RESPONSE_CODE, &status);
        if (info != CURLE_OK)
            log::warning(formatText("HTTP: reading the status of {0} failed: {1}", {res.url, curl->easy_strerror(info)}));
        res.status = status;
        if (r.bodyTooLarge && code == CURLE_WRITE_ERROR) {
            res.success = false;
            res.error = "response larger than " + std::to_string(kMaxBodyBytes) + " bytes";
            std::string().swap(res.body);  // a cut-off body is of no use: give its memory back
        } else {
            http_core::settle(res, code == CURLE_OK ? std::string()
                                   : r.errorBuffer[0] ? std::string(r.errorBuffer) : std::string(curl->easy_strerror(code)));
        }
    }

    /// Hands a request to curl (the library is open, or known to be unusable).
    void start(std::unique_ptr<Request> req) {
        if (unusable) {
            failLater(std::move(req), CURLE_FAILED_INIT, unusableWhy);
            return;
        }
        const std::string& url = req->result.url;
        req->easy = curl->easy_init();
        if (!req->easy) {
            failLater(std::move(req), CURLE_FAILED_INIT, "curl_easy_init failed");
            return;
        }
        // The time-out counts from get(): a request that waited for the library has less left.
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
            rc = curl->easy_setopt(e, opt, value);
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
            std::string text = req->errorBuffer[0] ? std::string(req->errorBuffer) : std::string(curl->easy_strerror(rc));
            log::error(formatText("HTTP: setting {0} for {1} failed: {2}", {option, url, text}));
            failLater(std::move(req), rc, text);
            return;
        }
        // Adding asks curl's timer for an immediate call, so the transfer starts in the next poll.
        CURLMcode mc = curl->multi_add_handle(multi, e);
        if (mc != CURLM_OK) {
            std::string text = curl->multi_strerror(mc);
            log::error(formatText("HTTP: curl_multi_add_handle for {0} failed: {1}", {url, text}));
            failLater(std::move(req), CURLE_FAILED_INIT, text);
            return;
        }
        const RequestId id = req->id;
        active.emplace(id, std::move(req));
    }
};

HttpClient::HttpClient() : HttpClient(defaultCurlLibraries()) {}

HttpClient::HttpClient(std::string curlLibrary) : HttpClient(std::vector<std::string>{std::move(curlLibrary)}) {}

HttpClient::HttpClient(const std::vector<std::string>& curlLibraries) : impl_(std::make_unique<Impl>(CurlLibrary::forNames(curlLibraries))) {
    impl_->done.reserve(8);
}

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
    if (im.active.size() + im.waiting.size() >= kMaxInFlight) im.dropOldest();
    if (im.curl || im.unusable) {
        im.start(std::move(req));
    } else {
        // The library is opened on the first request only, so that a run that sends none (a
        // --validate) never starts the loading thread. This request and those after it wait,
        // in order, for the first poll that finds it open.
        im.library.startLoading();
        im.waiting.push_back(std::move(req));
    }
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
    drop(impl_->waiting);
}

std::size_t HttpClient::pending() const { return impl_->active.size() + impl_->failedAtStart.size() + impl_->waiting.size(); }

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

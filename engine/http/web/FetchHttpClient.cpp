// HttpClient in the browser: the same interface and contracts as the libcurl client (answers
// capped at kMaxBodyBytes too), over the page's fetch(). The transfers run in the browser; the
// page keeps each finished one in a table until poll() takes it, so completions still run on
// the main loop's thread inside a frame and never from a browser callback. Failures carry the
// curl code and text that the desktop reports for the same case (the browser does not say why
// a request failed, so every transport failure reads as a refused connection, with the
// browser's own reason after it).

#include "engine/http/HttpClient.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/http/RequestCore.h"

#include <emscripten.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <string>
#include <unordered_map>
#include <vector>

// clang-format off
EM_JS(void, ironroad_fetch_start, (double id, const char* url, double timeoutMs, double maxBytes), {
    var http = Module.ironroadHttp || (Module.ironroadHttp = { live: new Map(), finished: [] });
    var target = UTF8ToString(url);
    var started = Date.now();
    var record = { status: 0, code: 0, error: "", body: new Uint8Array(0), timer: 0, timedOut: false };
    http.live.set(id, record);
    var done = function() {
        if (record.timer) clearTimeout(record.timer);
        record.timer = 0;
        if (http.live.get(id) === record) http.finished.push(id);
    };
    var parsed = null;
    try { parsed = new URL(target); } catch (e) {}
    if (!parsed) {
        record.code = 3;
        record.error = "URL using bad/illegal format or missing URL";
        Promise.resolve().then(done);
        return;
    }
    var controller = typeof AbortController == "function" ? new AbortController() : null;
    record.controller = controller;
    if (timeoutMs > 0 && controller)
        record.timer = setTimeout(function() { record.timedOut = true; controller.abort(); }, timeoutMs);
    var received = 0;
    var tooLarge = false;
    var chunks = [];
    var take = function(bytes) {
        received += bytes.length;
        if (received > maxBytes) {
            tooLarge = true;
            return false;
        }
        chunks.push(bytes);
        return true;
    };
    fetch(target, { method: "GET", mode: "cors", credentials: "omit", cache: "no-store", redirect: "follow",
                    keepalive: true, signal: controller ? controller.signal : undefined })
        .then(function(response) {
            record.status = response.status;
            if (!response.body || !response.body.getReader)
                return response.arrayBuffer().then(function(buffer) { take(new Uint8Array(buffer)); });
            // Read as it arrives, so that an endless answer stops at the limit.
            var reader = response.body.getReader();
            var pump = function() {
                return reader.read().then(function(step) {
                    if (step.done) return;
                    if (!take(step.value)) {
                        reader.cancel().catch(function() {});
                        return;
                    }
                    return pump();
                });
            };
            return pump();
        })
        .then(function() {
            if (tooLarge) {
                record.code = 23;
                record.error = "response larger than " + maxBytes + " bytes";
            } else {
                var body = new Uint8Array(received);
                var at = 0;
                chunks.forEach(function(c) { body.set(c, at); at += c.length; });
                record.body = body;
            }
            chunks = [];
            done();
        }, function(reason) {
            var ms = Date.now() - started;
            chunks = [];
            if (record.timedOut) {
                record.code = 28;
                record.error = "Operation timed out after " + ms + " milliseconds with " + received + " bytes received";
            } else {
                var port = parsed.port || (parsed.protocol == "https:" ? "443" : "80");
                record.code = 7;
                record.error = "Failed to connect to " + parsed.hostname + " port " + port + " after " + ms +
                               " ms: Couldn't connect to server (browser: " + (reason && reason.message ? reason.message : reason) + ")";
            }
            done();
        });
});

EM_JS(void, ironroad_fetch_drop, (double id), {
    var http = Module.ironroadHttp;
    if (!http) return;
    var record = http.live.get(id);
    if (record && record.timer) clearTimeout(record.timer);
    http.live.delete(id);
});

// Drops the request and stops its transfer, so that it holds no connection any more.
EM_JS(void, ironroad_fetch_abort, (double id), {
    var http = Module.ironroadHttp;
    if (!http) return;
    var record = http.live.get(id);
    http.live.delete(id);
    if (!record) return;
    if (record.timer) clearTimeout(record.timer);
    record.timer = 0;
    if (record.controller) record.controller.abort();
});

// The id of the next finished request, or 0 when none is waiting.
EM_JS(double, ironroad_fetch_next_finished, (), {
    var http = Module.ironroadHttp;
    while (http && http.finished.length) {
        var id = http.finished.shift();
        if (http.live.has(id)) return id;
    }
    return 0;
});

// Copies the finished request's figures out: status and curl code into out[0..1], the body's
// and the error text's byte counts into out[2..3]; then body() and error() copy the bytes.
EM_JS(void, ironroad_fetch_sizes, (double id, double* out), {
    var record = Module.ironroadHttp.live.get(id);
    record.errorBytes = new TextEncoder().encode(record.error);
    HEAPF64[(out >> 3) + 0] = record.status;
    HEAPF64[(out >> 3) + 1] = record.code;
    HEAPF64[(out >> 3) + 2] = record.body.length;
    HEAPF64[(out >> 3) + 3] = record.errorBytes.length;
});

EM_JS(void, ironroad_fetch_take, (double id, char* body, char* error), {
    var http = Module.ironroadHttp;
    var record = http.live.get(id);
    HEAPU8.set(record.body, body);
    HEAPU8.set(record.errorBytes, error);
    http.live.delete(id);
});
// clang-format on

namespace engine {

namespace {

// Only http and https, as on the desktop; the scheme is checked here so that a forbidden one
// never reaches the browser (which would fetch data: or blob: URLs happily).
bool checkScheme(const std::string& url, int& code, std::string& error) {
    const auto colon = url.find("://");
    if (url.empty() || colon == std::string::npos || colon == 0) {
        code = 3;
        error = "URL using bad/illegal format or missing URL";
        return false;
    }
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "http" && scheme != "https") {
        code = 1;
        error = "Protocol \"" + url.substr(0, colon) + "\" not supported";
        return false;
    }
    return true;
}

} // namespace

struct HttpClient::Impl {
    struct Request {
        RequestId id = 0;
        Callback callback;
        HttpResult result;
    };

    RequestId nextId = 0;
    std::unordered_map<RequestId, std::unique_ptr<Request>> active;
    // Requests refused before they reached the browser; they fail in the next poll so that get()
    // never calls back synchronously.
    std::vector<std::unique_ptr<Request>> failedAtStart;
    std::vector<std::unique_ptr<Request>> done; // reused between polls
    bool polling = false;

    ~Impl() {
        // Sent with keepalive, the transfers go on in the browser; their answers are not awaited.
        if (const std::size_t open = active.size() + failedAtStart.size())
            log::warning(formatText("HTTP: {0} still open at exit, left to the browser without awaiting an answer",
                                    {std::to_string(open) + (open == 1 ? " request" : " requests")}));
        for (auto& [id, r] : active) ironroad_fetch_drop(static_cast<double>(id));
    }

    /// Makes room for one more request: the oldest in flight is aborted and fails in the next
    /// poll, with one log line (as on the desktop).
    void dropOldest() {
        if (active.empty()) return;
        auto it = std::min_element(active.begin(), active.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        ironroad_fetch_abort(static_cast<double>(it->first));
        std::unique_ptr<Request> oldest = std::move(it->second);
        active.erase(it);
        http_core::markDropped(oldest->result);
        failedAtStart.push_back(std::move(oldest));
    }

    void complete(Request& r) {
        double figures[4] = {};
        const double id = static_cast<double>(r.id);
        ironroad_fetch_sizes(id, figures);
        HttpResult& res = r.result;
        res.status = static_cast<long>(figures[0]);
        res.curlCode = static_cast<int>(figures[1]);
        res.body.assign(static_cast<std::size_t>(figures[2]), '\0');
        res.error.assign(static_cast<std::size_t>(figures[3]), '\0');
        ironroad_fetch_take(id, res.body.data(), res.error.data());
        // The error text came from the page; a status stays if one arrived.
        http_core::settle(res, res.error);
    }
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) { impl_->done.reserve(8); }

HttpClient::~HttpClient() = default;

void HttpClient::setClock(std::function<std::chrono::steady_clock::time_point()>) {} // fetch keeps the page's time

HttpClient& HttpClient::ensure(World& world) {
    if (HttpClient* existing = world.module<HttpClient>()) return *existing;
    return world.addModule(std::make_unique<HttpClient>());
}

HttpClient::RequestId HttpClient::get(const std::string& url, long timeoutSeconds, Callback callback) {
    auto req = std::make_unique<Impl::Request>();
    req->id = ++impl_->nextId;
    req->callback = std::move(callback);
    req->result.url = url;
    const RequestId id = req->id;
    int code = 0;
    std::string error;
    if (!checkScheme(url, code, error)) {
        req->result.curlCode = code;
        req->result.error = std::move(error);
        impl_->failedAtStart.push_back(std::move(req));
        return id;
    }
    if (impl_->active.size() >= kMaxInFlight) impl_->dropOldest();
    ironroad_fetch_start(static_cast<double>(id), url.c_str(), static_cast<double>(std::max(0L, timeoutSeconds)) * 1000.0,
                         static_cast<double>(kMaxBodyBytes));
    impl_->active.emplace(id, std::move(req));
    return id;
}

void HttpClient::cancel(RequestId id) {
    if (auto it = impl_->active.find(id); it != impl_->active.end()) {
        ironroad_fetch_drop(static_cast<double>(id));
        impl_->active.erase(it);
        return;
    }
    auto& f = impl_->failedAtStart;
    f.erase(std::remove_if(f.begin(), f.end(), [id](const auto& r) { return r->id == id; }), f.end());
}

std::size_t HttpClient::pending() const { return impl_->active.size() + impl_->failedAtStart.size(); }

void HttpClient::poll() {
    Impl& im = *impl_;
    if (im.polling || (im.active.empty() && im.failedAtStart.empty())) return;
    im.polling = true;
    while (const double finished = ironroad_fetch_next_finished()) {
        auto it = im.active.find(static_cast<RequestId>(finished));
        if (it == im.active.end()) {
            ironroad_fetch_drop(finished);
            continue;
        }
        im.complete(*it->second);
        im.done.push_back(std::move(it->second));
        im.active.erase(it);
    }
    for (auto& r : im.failedAtStart) im.done.push_back(std::move(r));
    im.failedAtStart.clear();

    http_core::complete(im.done);
    im.polling = false;
}

// A page cannot wait: the browser delivers answers only once control returns to it. So this
// takes what has already arrived and reports whether anything is still out; the browser
// finishes the rest on its own (the requests are sent with keepalive, so they survive the page).
bool HttpClient::finishPending(double /*maxSeconds*/) {
    poll();
    return pending() == 0;
}

} // namespace engine

#include "engine/http/HttpClient.h"

#include "engine/Log.h"
#include "engine/World.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {

constexpr long kMaxRedirects = 5;

bool initCurlOnce() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
        ok = rc == CURLE_OK;
        if (!ok) log::error(formatText("HTTP: curl_global_init failed: {0}", {curl_easy_strerror(rc)}));
    });
    return ok;
}

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

} // namespace

struct HttpClient::Impl {
    struct Request {
        RequestId id = 0;
        CURL* easy = nullptr;
        Callback callback;
        HttpResult result;
        char errorBuffer[CURL_ERROR_SIZE] = {};
    };

    CURLM* multi = nullptr;
    RequestId nextId = 0;
    std::unordered_map<RequestId, std::unique_ptr<Request>> active;
    // Requests that could not be started; they complete as failures in the next poll so that
    // get() never calls back synchronously.
    std::vector<std::unique_ptr<Request>> failedAtStart;
    std::vector<std::unique_ptr<Request>> done;  // reused between polls
    bool polling = false;

    ~Impl() {
        for (auto& [id, r] : active) release(*r);
        for (auto& r : failedAtStart) release(*r);
        if (multi) {
            CURLMcode mc = curl_multi_cleanup(multi);
            if (mc != CURLM_OK) log::error(formatText("HTTP: curl_multi_cleanup failed: {0}", {curl_multi_strerror(mc)}));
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
        if (info != CURLE_OK)
            log::warning(formatText("HTTP: reading the status of {0} failed: {1}", {res.url, curl_easy_strerror(info)}));
        res.status = status;
        if (code != CURLE_OK) {
            res.success = false;
            res.error = r.errorBuffer[0] ? std::string(r.errorBuffer) : std::string(curl_easy_strerror(code));
        } else if (status >= 400) {
            res.success = false;
            res.error = "The requested URL returned error: " + std::to_string(status);
        } else {
            res.success = true;
            res.error.clear();
        }
    }
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
    if (!initCurlOnce()) return;
    impl_->multi = curl_multi_init();
    if (!impl_->multi) log::error("HTTP: curl_multi_init failed; every request will fail");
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
    const RequestId id = req->id;

    if (!impl_->multi) {
        impl_->failLater(std::move(req), CURLE_FAILED_INIT, "the HTTP client could not be initialised");
        return id;
    }
    req->easy = curl_easy_init();
    if (!req->easy) {
        impl_->failLater(std::move(req), CURLE_FAILED_INIT, "curl_easy_init failed");
        return id;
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
    set("TIMEOUT", CURLOPT_TIMEOUT, std::max(0L, timeoutSeconds));
    set("NOSIGNAL", CURLOPT_NOSIGNAL, 1L);
    set("PRIVATE", CURLOPT_PRIVATE, static_cast<void*>(req.get()));
    set("WRITEFUNCTION", CURLOPT_WRITEFUNCTION, &appendBody);
    set("WRITEDATA", CURLOPT_WRITEDATA, static_cast<void*>(&req->result.body));
    if (rc != CURLE_OK) {
        std::string text = req->errorBuffer[0] ? std::string(req->errorBuffer) : std::string(curl_easy_strerror(rc));
        log::error(formatText("HTTP: setting {0} for {1} failed: {2}", {option, url, text}));
        impl_->failLater(std::move(req), rc, text);
        return id;
    }
    CURLMcode mc = curl_multi_add_handle(impl_->multi, e);
    if (mc != CURLM_OK) {
        std::string text = curl_multi_strerror(mc);
        log::error(formatText("HTTP: curl_multi_add_handle for {0} failed: {1}", {url, text}));
        impl_->failLater(std::move(req), CURLE_FAILED_INIT, text);
        return id;
    }
    impl_->active.emplace(id, std::move(req));
    return id;
}

void HttpClient::cancel(RequestId id) {
    auto it = impl_->active.find(id);
    if (it != impl_->active.end()) {
        impl_->release(*it->second);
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

    if (!im.active.empty()) {
        int running = 0;
        CURLMcode mc = curl_multi_perform(im.multi, &running);
        if (mc != CURLM_OK) log::error(formatText("HTTP: curl_multi_perform failed: {0}", {curl_multi_strerror(mc)}));
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(im.multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            char* priv = nullptr;
            CURLcode info = curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
            auto* r = reinterpret_cast<Impl::Request*>(priv);
            if (info != CURLE_OK || !r) {
                log::error("HTTP: a finished transfer carries no request record; dropped");
                curl_multi_remove_handle(im.multi, msg->easy_handle);
                continue;
            }
            const CURLcode result = msg->data.result;  // msg is invalid once the handle is removed
            im.finish(*r, result);
            auto it = im.active.find(r->id);
            im.release(*r);
            if (it != im.active.end()) {
                im.done.push_back(std::move(it->second));
                im.active.erase(it);
            }
        }
    }
    for (auto& r : im.failedAtStart) im.done.push_back(std::move(r));
    im.failedAtStart.clear();

    // Callbacks run after the bookkeeping so they may start or cancel requests freely.
    for (auto& r : im.done) {
        if (!r->callback) continue;
        try {
            r->callback(r->result);
        } catch (const std::exception& ex) {
            log::error(formatText("HTTP: completion of {0} threw: {1}", {r->result.url, ex.what()}));
        } catch (...) {
            log::error(formatText("HTTP: completion of {0} threw an unknown exception", {r->result.url}));
        }
    }
    im.done.clear();
    im.polling = false;
}

bool HttpClient::finishPending(double maxSeconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(maxSeconds));
    for (;;) {
        poll();
        if (pending() == 0) return true;
        const auto now = Clock::now();
        if (now >= deadline) return false;
        if (!impl_->multi) continue;
        auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        int numfds = 0;
        CURLMcode mc = curl_multi_poll(impl_->multi, nullptr, 0, static_cast<int>(std::clamp<long long>(waitMs, 1, 100)), &numfds);
        if (mc != CURLM_OK) {
            log::error(formatText("HTTP: curl_multi_poll failed: {0}", {curl_multi_strerror(mc)}));
            return false;
        }
    }
}

} // namespace engine

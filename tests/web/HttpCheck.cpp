// The browser's HTTP client through the cases of the desktop's HTTP tests, against the servers
// of tests/web/run.mjs (their addresses come in the query string: base=URL&closed=URL). Prints
// "http-check <json>" once every request has completed or the time is up: the outcome of each
// case, and whether any callback ran inside get() or after cancel().

#include "engine/http/HttpClient.h"
#include "engine/platform/web/WebPlatform.h"

#include <emscripten.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

struct Check {
    engine::HttpClient client;
    nlohmann::json results = nlohmann::json::object();
    int waiting = 0;
    bool insideGet = false;
    bool calledInsideGet = false;
    bool cancelledCalled = false;
    std::chrono::steady_clock::time_point deadline;

    void start(const std::string& name, const std::string& url, long timeoutSeconds) {
        ++waiting;
        insideGet = true;
        client.get(url, timeoutSeconds, [this, name](const engine::HttpResult& r) {
            if (insideGet) calledInsideGet = true;
            results[name] = {{"success", r.success}, {"status", r.status}, {"code", r.curlCode},
                             {"error", r.error},     {"body", r.body},     {"url", r.url}};
            --waiting;
        });
        insideGet = false;
    }
};

std::unique_ptr<Check> gCheck;

std::string queryValue(const std::string& query, const std::string& key) {
    const std::string prefix = key + "=";
    std::size_t pos = 0;
    while (pos <= query.size()) {
        std::size_t amp = query.find('&', pos);
        if (amp == std::string::npos) amp = query.size();
        if (query.compare(pos, prefix.size(), prefix) == 0) return query.substr(pos + prefix.size(), amp - pos - prefix.size());
        pos = amp + 1;
    }
    return "";
}

void frame(void*) {
    Check& c = *gCheck;
    c.client.poll();
    if (c.waiting > 0 && std::chrono::steady_clock::now() < c.deadline) return;
    emscripten_cancel_main_loop();
    nlohmann::json report = {{"results", c.results},
                             {"waiting", c.waiting},
                             {"calledInsideGet", c.calledInsideGet},
                             {"cancelledCalled", c.cancelledCalled},
                             {"pending", c.client.pending()}};
    std::printf("http-check %s\n", report.dump().c_str());
    std::fflush(stdout);
}

} // namespace

int main() {
    const std::string query = engine::web::queryString();
    const std::string base = queryValue(query, "base");     // the test's HTTP server, ending in '/'
    const std::string closed = queryValue(query, "closed"); // an address where nothing listens
    gCheck = std::make_unique<Check>();
    Check& c = *gCheck;
    c.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // First, so that the requests after them drop only these: one past the cap drops the oldest.
    for (std::size_t i = 0; i <= engine::HttpClient::kMaxInFlight; ++i) c.start("cap" + std::to_string(i), closed + "cap", 5);
    c.start("ok", base + "ok?c=1", 5);
    c.start("missing", base + "missing", 5);
    c.start("huge", base + "huge", 5);
    c.start("silent", base + "silent", 1);
    c.start("refused", closed + "x", 5);
    const std::map<std::string, std::string> unusable = {{"empty", ""},
                                                         {"unclosed", "http://[::1"},
                                                         {"words", "not a url at all"},
                                                         {"file", "file:///etc/passwd"},
                                                         {"ftp", "ftp://127.0.0.1/x"},
                                                         {"gopher", "gopher://127.0.0.1/x"}};
    for (const auto& [name, url] : unusable) c.start(name, url, 5);
    const auto dropped = c.client.get(base + "silent", 5, [&c](const engine::HttpResult&) { c.cancelledCalled = true; });
    c.client.cancel(dropped);
    emscripten_set_main_loop_arg(frame, nullptr, 0, 1);
    return 0;
}

#include "collector/Server.h"

#include <httplib.h>

#include <chrono>
#include <sstream>

namespace collector {

std::int64_t systemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

namespace {

// Once only: the error handler runs after the route for every status of 400 and above.
void cors(httplib::Response& res) {
    if (!res.has_header("Access-Control-Allow-Origin")) res.set_header("Access-Control-Allow-Origin", "*");
}

} // namespace

void installRoutes(httplib::Server& server, Collector& collector, const std::string& prefix, Clock clock) {
    // The game appends "event/" to its Url directly, so a Url without its last slash asks for
    // "/tessavoevent/...": both are taken.
    auto handler = [&collector, prefix, clock](const httplib::Request& req, httplib::Response& res) {
        cors(res);
        std::string_view rest(req.path);
        rest.remove_prefix(prefix.size());
        if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
        // A decoded path may hold anything; the raw target must be plain too (no query, no escapes).
        const bool plain = req.target.size() == req.path.size() && req.target.find('%') == std::string::npos;
        Parsed p = plain ? parsePath(rest, clock()) : Parsed{{}, {}, "escaped or query characters"};
        if (!p.error.empty()) {
            collector.refuse();
            res.status = 400;
            res.set_content(p.error + "\n", "text/plain");
            return;
        }
        const bool queued = p.event ? collector.take(std::move(*p.event)) : collector.take(std::move(*p.progression));
        res.status = queued ? 204 : 503;
        if (!queued) res.set_header("Retry-After", "1");
    };
    const std::string pattern = prefix + "/?(event|progression)(/.*)?";
    server.Get(pattern, handler);
    // Anything else under the prefix is no request of the game's.
    server.Get(prefix + "(/.*)?", [&collector](const httplib::Request&, httplib::Response& res) {
        cors(res);
        collector.refuse();
        res.status = 400;
        res.set_content("not a request of the game's\n", "text/plain");
    });
    server.Options(prefix + ".*", [](const httplib::Request&, httplib::Response& res) {
        cors(res);
        res.set_header("Access-Control-Allow-Methods", "GET");
        res.status = 204;
    });
    server.Get("/api/summary", [&collector, clock](const httplib::Request&, httplib::Response& res) {
        cors(res);
        res.set_header("Cache-Control", "no-store");
        res.set_content(collector.summary(clock()).dump(), "application/json");
    });
    server.Get("/dashboard/?", [&collector, clock](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        res.set_content(dashboardPage(collector.summary(clock())), "text/html; charset=utf-8");
    });
    // The library refuses a request line past its own bound with 414 before any route sees
    // it; it is a hostile request like any other.
    server.set_error_handler([&collector](const httplib::Request&, httplib::Response& res) {
        cors(res);
        if (res.status == 414) {
            collector.refuse();
            res.status = 400;
            res.set_content("path too long\n", "text/plain");
        }
    });
    // Browsers ask for it with every page; there is none.
    server.Get("/favicon.ico", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    server.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/dashboard"); });
}

} // namespace collector

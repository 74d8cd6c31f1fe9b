#pragma once
// The collector's HTTP face: the game's requests under the prefix, /api/summary and /dashboard.

#include "collector/Collector.h"

#include <functional>
#include <string>

namespace httplib {
class Server;
}

namespace collector {

/// Seconds since 1970 on the collector's clock; replaceable for tests.
using Clock = std::function<std::int64_t()>;
std::int64_t systemNow();

/// Adds the collector's routes to `server`. `prefix` is the path the game's Url ends in ("/tessavo").
void installRoutes(httplib::Server& server, Collector& collector, const std::string& prefix = "/tessavo", Clock clock = systemNow);

/// The dashboard page for a summary: charts drawn as SVG here, numbers beside them.
std::string dashboardPage(const nlohmann::json& summary);

} // namespace collector

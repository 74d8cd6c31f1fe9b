#pragma once
// A collector served in this process on an ephemeral port of 127.0.0.1, over a store the test
// chooses, with a clock the test can set.

#include "collector/Server.h"
#include "collector/SqliteStore.h"

#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <thread>

namespace collector::testing {

class LiveCollector {
public:
    explicit LiveCollector(std::unique_ptr<Store> store, Collector::Options options = {}) : collector_(std::move(store), options) {
        installRoutes(server_, collector_, "/tessavo", [this] { return now.load() ? now.load() : systemNow(); });
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("LiveCollector: cannot listen");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~LiveCollector() {
        server_.stop();
        thread_.join();
    }
    LiveCollector(const LiveCollector&) = delete;
    LiveCollector& operator=(const LiveCollector&) = delete;

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/tessavo/"; }
    int port() const { return port_; }
    /// The status of a GET for `path` (from the root, "/tessavo/event/..."); -1 with no answer.
    int get(const std::string& path, httplib::Headers* headers = nullptr) const {
        httplib::Client client("127.0.0.1", port_);
        auto res = client.Get(path.c_str());
        if (!res) return -1;
        if (headers) *headers = res->headers;
        return res->status;
    }
    nlohmann::json summary() {
        collector_.flush();
        httplib::Client client("127.0.0.1", port_);
        auto res = client.Get("/api/summary");
        if (!res || res->status != 200) throw std::runtime_error("LiveCollector: no summary");
        return nlohmann::json::parse(res->body);
    }
    Collector& collector() { return collector_; }

    /// The collector's clock in seconds; 0 follows the system's.
    std::atomic<std::int64_t> now{0};

private:
    Collector collector_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

/// Rows of a table in a SQLite file, counted from a connection of its own.
std::int64_t rowsIn(const std::filesystem::path& file, const std::string& table);

} // namespace collector::testing

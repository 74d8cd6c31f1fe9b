// The collector over Debian's clickhouse-server, started here on a free port with its data in
// a temporary folder: stopped while events flow, the collector spools them and drains the
// spool once it is back, with every event stored exactly once; and the figures are those of
// SQLite for the same events.

#include "LiveCollector.h"
#include "collector/ClickHouseStore.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace fs = std::filesystem;
using collector::testing::LiveCollector;

namespace {

bool clickhouseInstalled() { return fs::exists("/usr/sbin/clickhouse-server") || fs::exists("/usr/bin/clickhouse-server"); }

/// A port P with P and P+1 free on 127.0.0.1 (HTTP and the native port), below the ephemeral
/// range: the test's own many connections take ephemeral ports, and one of them could hold
/// the port when the server is started again.
int freePortPair() {
    int low = 32768;
    if (std::FILE* f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        if (std::fscanf(f, "%d", &low) != 1) low = 32768;
        std::fclose(f);
    }
    auto bindable = [](int port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        return ok;
    };
    const int first = 20000 + static_cast<int>(::getpid() % 4000) * 2; // apart for tests run side by side
    for (int port = first; port + 1 < low && port < first + 4000; port += 2)
        if (bindable(port) && bindable(port + 1)) return port;
    return -1;
}

class LocalClickHouse {
public:
    LocalClickHouse(fs::path dir, int port) : dir_(std::move(dir)), port_(port) {}
    ~LocalClickHouse() { stop(); }
    bool start() {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);
            const std::string out = (dir_ / "run.log").string();
            std::freopen(out.c_str(), "a", stdout);
            std::freopen(out.c_str(), "a", stderr);
            const std::string script = std::string(IRONROAD_SOURCE_DIR) + "/collector/clickhouse/run-local.sh";
            const std::string port = std::to_string(port_);
            ::execl("/bin/bash", "bash", script.c_str(), dir_.c_str(), port.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Ready once it answers a query.
        for (int i = 0; i < 300; ++i) {
            httplib::Client c("127.0.0.1", port_);
            c.set_connection_timeout(0, 200'000);
            if (auto r = c.Get("/?query=SELECT%201"); r && r->status == 200) return true;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    /// Killed at once, as a machine lost would be.
    void stop() {
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGKILL);
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    std::string query(const std::string& sql) const {
        httplib::Client c("127.0.0.1", port_);
        auto r = c.Post("/", sql, "text/plain");
        return r && r->status == 200 ? r->body : "error: " + (r ? r->body : std::string("no answer"));
    }
    int port() const { return port_; }

private:
    fs::path dir_;
    int port_;
    pid_t pid_ = -1;
};

constexpr std::int64_t kNow = 1'767'225'600; // 2026-01-01 00:00:00 UTC

/// A spread of events over days, devices, lengths and AppIds, with repeats and resent requests.
std::vector<std::pair<std::int64_t, std::string>> flow(int n) {
    std::vector<std::pair<std::int64_t, std::string>> out;
    for (int i = 0; i < n; ++i) {
        const std::int64_t at = kNow + (i / 300) * 86400 + i;
        const std::string device = "device" + std::to_string(i % 97);
        const std::string app = i % 5 == 0 ? "ironroad-beta" : "ironroad";
        out.push_back({at, "/tessavo/event/" + app + "/" + device + "/" + std::to_string(at) + "/" + std::to_string(i % 60) + "/0"});
        if (i % 50 == 0) out.push_back(out.back()); // the same request again
        if (i % 40 == 0)
            out.push_back({at, "/tessavo/progression/ironroad/" + device + "/" + std::to_string(at) + "/" +
                                   (i % 80 == 0 ? "fail" : "start") + "/" + std::to_string(1 + i % 4)});
    }
    return out;
}

TEST(CollectorClickHouse, StoppedWhileEventsFlowSpoolsAndDrainsExactlyOnceWithSQLitesFigures) {
    if (!clickhouseInstalled()) GTEST_SKIP() << "clickhouse-server is not installed (scripts/deps.sh --test installs it); skipped";
    const fs::path dir = fs::temp_directory_path() / ("ironroad_collector_clickhouse_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Removed however the test ends; kept only when the server would not start, for its log.
    bool keep = false;
    struct Cleanup {
        const fs::path& dir;
        const bool& keep;
        ~Cleanup() {
            std::error_code ec;
            if (!keep) fs::remove_all(dir, ec);
        }
    } cleanup{dir, keep};
    const int port = freePortPair();
    ASSERT_GT(port, 0);
    LocalClickHouse server(dir / "clickhouse", port);
    keep = true;
    ASSERT_TRUE(server.start()) << "clickhouse-server did not start; see " << (dir / "clickhouse" / "server.err.log");
    keep = false;

    collector::ClickHouseTarget target{"127.0.0.1", port, "ironroad_test"};
    auto ch = std::make_unique<LiveCollector>(std::make_unique<collector::ClickHouseStore>(target, dir / "spool.sqlite3"),
                                              collector::Collector::Options{100'000, 200});
    auto lite = std::make_unique<LiveCollector>(std::make_unique<collector::SqliteStore>(dir / "events.sqlite3"));

    const auto requests = flow(3000);
    std::int64_t spooledWhileAway = 0;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto& [at, path] = requests[i];
        if (i == requests.size() / 3) {
            ch->collector().flush();
            server.stop();
        }
        if (i == 2 * requests.size() / 3) {
            ch->collector().flush();
            spooledWhileAway = ch->collector().counters().spooled;
            keep = true;
            ASSERT_TRUE(server.start()) << "clickhouse-server did not start again; see " << (dir / "clickhouse" / "server.err.log");
            keep = false;
        }
        ch->now = at;
        lite->now = at;
        ASSERT_EQ(ch->get(path), 204) << path;
        ASSERT_EQ(lite->get(path), 204) << path;
    }
    EXPECT_GT(spooledWhileAway, 0);
    ch->collector().flush();
    // The writer drains the spool when it has nothing else to do.
    for (int i = 0; i < 300 && ch->collector().counters().spooled > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(ch->collector().counters().spooled, 0);

    auto a = ch->summary(), b = lite->summary();
    EXPECT_EQ(server.query("SELECT count() FROM ironroad_test.events FINAL"), std::to_string(b["sessions"].get<std::int64_t>()) + "\n");
    EXPECT_EQ(server.query("SELECT count() FROM (SELECT DISTINCT app, device, t, len, level FROM ironroad_test.events)"),
              std::to_string(b["sessions"].get<std::int64_t>()) + "\n");
    EXPECT_EQ(b["sessions"], 3000 - b["duplicates"].get<int>() + 60); // the 60 resent requests are counted as duplicates
    for (const char* key : {"sessions", "devices", "accepted", "refused", "duplicates", "last_event", "days", "retention",
                            "sessions_per_device", "lengths", "apps", "levels", "skewed"})
        EXPECT_EQ(a[key], b[key]) << key;

    // Restarted with the same folder, it finds its tables and its empty spool.
    ch.reset();
    ch = std::make_unique<LiveCollector>(std::make_unique<collector::ClickHouseStore>(target, dir / "spool.sqlite3"));
    EXPECT_EQ(ch->summary()["sessions"], b["sessions"]);
    ch.reset();
    server.stop();
}

} // namespace

// The collector's checks, its repeat filter, its answers over HTTP and its figures, on SQLite.

#include "LiveCollector.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <unistd.h>

#include <condition_variable>

namespace fs = std::filesystem;
using collector::Event;
using collector::parsePath;
using collector::testing::LiveCollector;

namespace collector::testing {

// Counts through a second, read-only connection, so a test can check the stored rows without
// relying on the figures the collector itself reports. A result of -1 means the file would not
// open or the query failed, which keeps a missing table apart from an empty one, where the count
// is 0.
std::int64_t rowsIn(const fs::path& file, const std::string& table) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, and it has to be closed all the
        // same; closing null does nothing.
        sqlite3_close(db);
        return -1;
    }
    // The table name is one of the test's own constants.
    const std::string sql = "SELECT COUNT(*) FROM " + table;
    sqlite3_stmt* st = nullptr;
    std::int64_t n = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    // Runs after a failed prepare too, when st is still null and this does nothing. It has to come
    // before the close, because sqlite3_close refuses to close a connection that still has a
    // statement.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

} // namespace collector::testing

namespace {

// Exactly midnight, so kNow / 86400 is 20454 with no remainder and offsets of up to 86399 seconds
// stay within the same UTC day.
constexpr std::int64_t kNow = 1'767'225'600; // 2026-01-01 00:00:00 UTC
const std::string kDevice = "0123456789abcdef0123456789abcdef";

// Builds the path without a leading slash, the form parsePath takes; the HTTP tests put
// "/tessavo/" or "/tessavo" in front. Nothing is checked or escaped, so a negative length simply
// comes out as "-59".
std::string event(const std::string& app, const std::string& device, std::int64_t t, int len, std::int64_t level) {
    return "event/" + app + "/" + device + "/" + std::to_string(t) + "/" + std::to_string(len) + "/" + std::to_string(level);
}

TEST(CollectorParse, TakesTheGamesRequests) {
    auto p = parsePath(event("ironroad", kDevice, kNow, 59, 12), kNow);
    // An ASSERT, because the lines below read through p.event and must not run when parsing gave
    // no event.
    ASSERT_TRUE(p.event) << p.error;
    EXPECT_EQ(p.event->app, "ironroad");
    EXPECT_EQ(p.event->device, kDevice);
    EXPECT_EQ(p.event->t, kNow);
    EXPECT_EQ(p.event->len, 59);
    EXPECT_EQ(p.event->level, 12);
    EXPECT_EQ(p.event->skew, 0);

    // The clock set back during a session gives the length with a minus sign.
    p = parsePath(event("ironroad", kDevice, kNow, -59, 0), kNow);
    ASSERT_TRUE(p.event) << p.error;
    EXPECT_EQ(p.event->len, -59);

    // Far from the collector's clock: kept, marked, and counted on the day it arrived.
    p = parsePath(event("ironroad", kDevice, kNow - 86400 * 30, 1, 0), kNow);
    ASSERT_TRUE(p.event) << p.error;
    // The skew is the event's time minus the collector's, so thirty days back gives -2,592,000
    // seconds. when() then answers with the arrival time instead of t.
    EXPECT_EQ(p.event->skew, -86400 * 30);
    EXPECT_EQ(p.event->when(), kNow);

    // A progression path has the status where an event has its length, and the level comes last in
    // both.
    p = parsePath("progression/ironroad/" + kDevice + "/" + std::to_string(kNow) + "/fail/3", kNow);
    ASSERT_TRUE(p.progression) << p.error;
    EXPECT_EQ(p.progression->status, "fail");
    EXPECT_EQ(p.progression->level, 3);
}

TEST(CollectorParse, RefusesEveryMalformedPiece) {
    const std::string t = std::to_string(kNow);
    // The case with a zero byte passes its length, 19, since a plain literal would end at that
    // byte and be refused for a missing piece instead. The level 18446744073709551617 is 2^64 + 1:
    // arithmetic that wrapped at 64 bits would turn it into 1, an acceptable level. Lengths 60 and
    // -60 sit just outside the 59 and -59 accepted above.
    const std::string cases[] = {
        "",
        "event",
        "event/ironroad/" + kDevice + "/" + t + "/0",    // a piece missing
        "event/ironroad/" + kDevice + "/" + t + "/0/0/", // one too many
        "event//" + kDevice + "/" + t + "/0/0",          // empty AppId
        "event/ironroad//" + t + "/0/0",                 // empty device
        "event/" + std::string(65, 'a') + "/" + kDevice + "/" + t + "/0/0",
        "event/ironroad/" + std::string(129, 'a') + "/" + t + "/0/0",
        "event/iron road/" + kDevice + "/" + t + "/0/0",
        "event/ironroad/x';DROP TABLE events;--/" + t + "/0/0",
        "event/ironroad/" + kDevice + "' OR '1'='1/" + t + "/0/0",
        "event/ironroad/../" + t + "/0/0",
        "event/ironroad/a\"b/" + t + "/0/0",
        "event/ironroad/a<b>/" + t + "/0/0",
        "event/ironroad/a\\b/" + t + "/0/0",
        std::string("event/ironroad/a\0b/", 19) + t + "/0/0",
        "event/ironroad/" + kDevice + "/12/0/0", // before any real clock
        "event/ironroad/" + kDevice + "/" + std::to_string(kNow + 400 * 86400) + "/0/0",
        "event/ironroad/" + kDevice + "/99999999999999999999999/0/0", // past any integer
        "event/ironroad/" + kDevice + "/-" + t + "/0/0",
        "event/ironroad/" + kDevice + "/+" + t + "/0/0",
        "event/ironroad/" + kDevice + "/0" + t + "/0/0",
        "event/ironroad/" + kDevice + "/" + t + ".5/0/0",
        "event/ironroad/" + kDevice + "/" + t + "/60/0",
        "event/ironroad/" + kDevice + "/" + t + "/-60/0",
        "event/ironroad/" + kDevice + "/" + t + "/05/0",
        "event/ironroad/" + kDevice + "/" + t + "/x/0",
        "event/ironroad/" + kDevice + "/" + t + "/0/-1",
        "event/ironroad/" + kDevice + "/" + t + "/0/1000001",
        "event/ironroad/" + kDevice + "/" + t + "/0/18446744073709551617",
        "event/ironroad/" + kDevice + "/" + t + "/0/1 OR 1=1",
        "progression/ironroad/" + kDevice + "/" + t + "/won/1",
        "progression/ironroad/" + kDevice + "/" + t + "/start/-1",
        "session/ironroad/" + kDevice + "/" + t + "/0/0",
        "event/ironroad/" + kDevice + "/" + t + "/0/" + std::string(600, '1'),
    };
    for (const auto& c : cases) {
        auto p = parsePath(c, kNow);
        // A refusal must leave both results empty and also give a reason, so a silent failure does
        // not pass.
        EXPECT_FALSE(p.event || p.progression) << c;
        EXPECT_FALSE(p.error.empty()) << c;
    }
}

TEST(CollectorRepeats, OnlyTheSameSessionSentAgainIsARepeat) {
    auto e = [](std::int64_t t, int len, std::int64_t level = 0) {
        Event ev;
        ev.app = "ironroad";
        ev.device = "d";
        ev.t = t;
        ev.len = len;
        ev.level = level;
        return ev;
    };
    // One filter serves the whole test, so the order of the calls matters: each answer depends on
    // the sessions passed in before it. What is compared is mainly the start, t - len.
    collector::RepeatFilter f;
    EXPECT_FALSE(f.repeat(e(1000, 0))); // the launch's zero session
    // The starts are 1000 and 1010 - 9 = 1001, only a second apart, and still this is no repeat: a
    // close start alone must not merge a session with the launch's zero one.
    EXPECT_FALSE(f.repeat(e(1010, 9))); // the first session, started a second after the launch
    // Focus loss and pause a moment apart: the same session, its end a little later; the
    // truncated seconds may put its start one off.
    EXPECT_TRUE(f.repeat(e(1010, 9)));
    // Starts at 1012 - 12 = 1000, one second before the 1001 of the first session.
    EXPECT_TRUE(f.repeat(e(1012, 12)));
    // Starts at 1013 - 11 = 1002, one second after 1001 but two after the repeat just before it,
    // so the tolerance has to hold on both sides of the session first seen.
    EXPECT_TRUE(f.repeat(e(1013, 11)));
    // Another level, another device, another AppId: not the same session.
    EXPECT_FALSE(f.repeat(e(1012, 12, 4)));
    // The same time and length were a repeat for device d above, so whatever differs below is what
    // makes it a new session.
    Event other = e(1012, 12);
    other.device = "d2";
    EXPECT_FALSE(f.repeat(other));
    // The device is put back so that the AppId alone differs; otherwise the next check would pass
    // because of the device.
    other.device = "d";
    other.app = "another";
    EXPECT_FALSE(f.repeat(other));
    // The session after a resume starts later.
    EXPECT_FALSE(f.repeat(e(1030, 5)));
    // A second launch a few seconds after the first.
    EXPECT_FALSE(f.repeat(e(1003, 0)));
}

// Gives each test its own database folder and removes it afterwards. TearDown runs once the test
// body has returned, so a collector held in a local variable is already destroyed when its folder
// goes.
class CollectorHttp : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests running side by side out of each other's
        // database.
        dir = fs::temp_directory_path() /
              ("ironroad_collector_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "events.sqlite3";
    }
    void TearDown() override { fs::remove_all(dir); }
    // Opens the same file on every call, so a second call in one test stands for a restart over
    // the data already there. The clock starts at kNow, and a test moves it by setting now before
    // a request.
    std::unique_ptr<LiveCollector> start() {
        auto c = std::make_unique<LiveCollector>(std::make_unique<collector::SqliteStore>(file));
        c->now = kNow;
        return c;
    }
    fs::path dir, file;
};

TEST_F(CollectorHttp, StoresTheGamesRequestsAndAllowsAnyOrigin) {
    auto c = start();
    httplib::Headers headers;
    // The Url with its last slash and without it ("event/" is appended directly).
    EXPECT_EQ(c->get("/tessavo/" + event("ironroad", kDevice, kNow, 0, 0), &headers), 204);
    EXPECT_EQ(headers.count("Access-Control-Allow-Origin"), 1u);
    EXPECT_EQ(headers.find("Access-Control-Allow-Origin")->second, "*");
    // This gives "/tessavoevent/ironroad/...", with no slash between the prefix and the kind, and
    // it has to be accepted as well.
    EXPECT_EQ(c->get("/tessavo" + event("ironroad", "dev2", kNow, 7, 2)), 204);
    EXPECT_EQ(c->get("/tessavo/progression/ironroad/dev2/" + std::to_string(kNow) + "/start/2"), 204);
    auto s = c->summary();
    EXPECT_EQ(s["sessions"], 2);
    EXPECT_EQ(s["devices"], 2);
    // Progression counts as accepted but not as a session, hence three here and two above.
    EXPECT_EQ(s["accepted"], 3);
    EXPECT_EQ(s["refused"], 0);
    EXPECT_EQ(s["last_event"], kNow);
    EXPECT_EQ(collector::testing::rowsIn(file, "events"), 2);
    EXPECT_EQ(collector::testing::rowsIn(file, "progression"), 1);
}

TEST_F(CollectorHttp, HostileRequestsGet400AndStoreNothing) {
    auto c = start();
    const std::string t = std::to_string(kNow);
    // The path ending in "?x=1" is valid up to the question mark, so the query string alone must
    // be enough to refuse it.
    const std::string paths[] = {
        "/tessavo/event/ironroad/" + std::string(600, 'a') + "/" + t + "/0/0",
        "/tessavo/event/ironroad/" + std::string(9000, 'a') + "/" + t + "/0/0", // past the library's own bound
        "/tessavo/event/ironroad/a%27%3B%20DROP%20TABLE%20events%3B--/" + t + "/0/0",
        "/tessavo/event/ironroad/a%00b/" + t + "/0/0",
        "/tessavo/event/ironroad/%2e%2e/" + t + "/0/0",
        "/tessavo/event/ironroad/" + kDevice + "/" + t + "/0/0?x=1",
        "/tessavo/event/ironroad/" + kDevice + "/" + t + "/0/99999999999999999999",
        "/tessavo/event/ironroad/" + kDevice + "/" + t + "/75/0",
        "/tessavo/event/ironroad/" + kDevice + "/" + t + "/0/1%20OR%201%3D1",
        "/tessavo/event/ironroad/" + kDevice,
        "/tessavo/config/",
        "/tessavo/",
    };
    for (const auto& p : paths) {
        httplib::Headers headers;
        EXPECT_EQ(c->get(p, &headers), 400) << p.substr(0, 120);
        EXPECT_EQ(headers.count("Access-Control-Allow-Origin"), 1u) << p.substr(0, 120); // the browser can read why
    }
    auto s = c->summary();
    // All twelve paths must be counted, including the one too long for the HTTP library.
    EXPECT_EQ(s["refused"], std::size(paths));
    EXPECT_EQ(s["accepted"], 0);
    EXPECT_EQ(s["sessions"], 0);
    EXPECT_EQ(collector::testing::rowsIn(file, "events"), 0);
    EXPECT_EQ(collector::testing::rowsIn(file, "progression"), 0);
}

TEST_F(CollectorHttp, RepeatsAndResentRequestsAreStoredOnce) {
    {
        // The inner block destroys this collector before the next one opens the same file, and its
        // repeat filter goes with it.
        auto c = start();
        EXPECT_EQ(c->get("/tessavo/" + event("ironroad", kDevice, kNow, 0, 0)), 204);
        EXPECT_EQ(c->get("/tessavo/" + event("ironroad", kDevice, kNow + 20, 18, 0)), 204);
        // Both this and the request before start at kNow + 2 (20 - 18 and 21 - 19), so this one is
        // the repeat; the first request started two seconds earlier, at kNow.
        EXPECT_EQ(c->get("/tessavo/" + event("ironroad", kDevice, kNow + 21, 19, 0)), 204); // pause after focus loss
        auto s = c->summary();
        EXPECT_EQ(s["sessions"], 2);
        EXPECT_EQ(s["duplicates"], 1);
        EXPECT_EQ(s["accepted"], 3);
    }
    // After a restart the filter is empty; the same request again is still stored once.
    auto c = start();
    EXPECT_EQ(c->get("/tessavo/" + event("ironroad", kDevice, kNow + 20, 18, 0)), 204);
    auto s = c->summary();
    // The new collector received a single request but reports two sessions, so the rows come from
    // the file the first one left.
    EXPECT_EQ(s["sessions"], 2);
    EXPECT_EQ(s["duplicates"], 1);
}

/// A store whose writes wait until the test lets them go.
class GatedStore : public collector::Store {
public:
    // Announces that the writer has arrived, then blocks until open is set. Waiting releases the
    // mutex, which lets the test look at writes and open the gate meanwhile. Once open, the gate
    // stays open and later batches pass straight through.
    bool write(const collector::Batch& b, std::size_t& ignored, std::string&) override {
        std::unique_lock lock(mutex);
        ++writes;
        // The test and the writer wait on the same condition variable for different things, so all
        // waiters are woken and each rechecks its own condition.
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
        stored += b.events.size();
        ignored = 0;
        return true;
    }
    collector::Facts facts() override { return {}; }
    std::string describe() const override { return "gated"; }
    // Held by write() while it changes writes and stored, and by the test while it reads writes or
    // sets open.
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int writes = 0;
    std::size_t stored = 0;
};

TEST_F(CollectorHttp, PastTheQueueBoundRequestsGet503AndAreCounted) {
    auto gated = std::make_unique<GatedStore>();
    // Taken before the move: the collector owns the store from then on, and this reference stays
    // good as long as c lives.
    GatedStore& store = *gated;
    LiveCollector c(std::move(gated), {2, 1});
    c.now = kNow;
    // The first is taken by the writer, which then waits in the store; two fill the queue.
    EXPECT_EQ(c.get("/tessavo/" + event("ironroad", "a", kNow, 1, 0)), 204);
    {
        // Without this wait the first request could still be in the queue when the others arrive;
        // a and b would then fill its two places and c would get the 503 meant for d. The
        // condition is checked before sleeping, so a notification that came earlier is not missed.
        std::unique_lock lock(store.mutex);
        store.changed.wait(lock, [&] { return store.writes == 1; });
    }
    EXPECT_EQ(c.get("/tessavo/" + event("ironroad", "b", kNow, 1, 0)), 204);
    EXPECT_EQ(c.get("/tessavo/" + event("ironroad", "c", kNow, 1, 0)), 204);
    httplib::Headers headers;
    EXPECT_EQ(c.get("/tessavo/" + event("ironroad", "d", kNow, 1, 0), &headers), 503);
    EXPECT_EQ(headers.count("Access-Control-Allow-Origin"), 1u);
    // Read while the writer is still held, so the numbers cannot move: a, b and c are accepted, b
    // and c are queued, and d is counted as overloaded but not as accepted. These are EXPECTs
    // because leaving the test here would leave the writer waiting at a closed gate.
    const auto counters = c.collector().counters();
    EXPECT_EQ(counters.overloaded, 1);
    EXPECT_EQ(counters.accepted, 3);
    EXPECT_EQ(counters.queueDepth, 2);
    {
        // Set under the mutex; otherwise the writer could find open false, miss the notification
        // and then go to sleep for good.
        std::lock_guard lock(store.mutex);
        store.open = true;
    }
    store.changed.notify_all();
    c.collector().flush();
    // Three are a, b and c; the refused d must not reach the store.
    EXPECT_EQ(store.stored, 3u);
}

TEST_F(CollectorHttp, FiguresFollowDevicesAcrossDays) {
    auto c = start();
    constexpr std::int64_t day = 86400;
    const std::int64_t day0 = kNow / day;
    // Three devices first seen on day 0, one more on day 1. a comes back on day 1 and day 7,
    // b on day 7 only; d comes back on day 2 (its own D1).
    struct Send {
        std::int64_t at;
        const char* device;
        int len;
        const char* app;
    } sends[] = {
        {kNow, "a", 0, "ironroad"},
        {kNow + 100, "a", 40, "ironroad"},
        {kNow + 200, "b", 0, "ironroad"},
        {kNow + 300, "c", -3, "ironroad-beta"},
        {kNow + day, "a", 0, "ironroad"},
        {kNow + day + 10, "d", 0, "ironroad"},
        {kNow + 2 * day, "d", 0, "ironroad"},
        {kNow + 7 * day, "a", 5, "ironroad"},
        {kNow + 7 * day + 1, "b", 5, "ironroad"},
    };
    for (const auto& s : sends) {
        // The clock moves along with the sends, so no event is skewed and each one counts on the
        // day of its own time.
        c->now = s.at;
        ASSERT_EQ(c->get("/tessavo/" + event(s.app, s.device, s.at, s.len, 0)), 204);
    }
    auto s = c->summary();
    // All nine must stand as separate sessions: the second from a, for instance, starts at kNow +
    // 60, well after its first.
    EXPECT_EQ(s["sessions"], std::size(sends));
    EXPECT_EQ(s["devices"], 4);
    EXPECT_EQ(s["last_event"], kNow + 7 * day + 1);
    // Whole arrays are compared, so an extra row or another order fails too. Days 3 to 6 had no
    // sessions and must have no row.
    EXPECT_EQ(s["days"], nlohmann::json::parse(R"([
        {"day":)" + std::to_string(day0) + R"(,"sessions":4,"active_devices":3,"new_devices":3},
        {"day":)" + std::to_string(day0 + 1) + R"(,"sessions":2,"active_devices":2,"new_devices":1},
        {"day":)" + std::to_string(day0 + 2) + R"(,"sessions":1,"active_devices":1,"new_devices":0},
        {"day":)" + std::to_string(day0 + 7) + R"(,"sessions":2,"active_devices":2,"new_devices":0}])"));
    // A row stands for the devices first seen that day. Of a, b and c, a returned a day later, and
    // both a and b on day 7. Device d, new on day 1, returned on day 2 but not on day 8. Days 2
    // and 7 brought no new device, so they have no row.
    EXPECT_EQ(s["retention"], nlohmann::json::parse(R"([
        {"day":)" + std::to_string(day0) + R"(,"devices":3,"d1":1,"d7":2},
        {"day":)" + std::to_string(day0 + 1) + R"(,"devices":1,"d1":1,"d7":0}])"));
    // Device c has one session, b and d have two each, and a has four.
    EXPECT_EQ(s["sessions_per_device"],
              nlohmann::json::parse(R"([{"sessions":1,"devices":1},{"sessions":2,"devices":2},{"sessions":4,"devices":1}])"));
    EXPECT_EQ(s["lengths"],
              nlohmann::json::parse(
                  R"([{"length":-3,"sessions":1},{"length":0,"sessions":5},{"length":5,"sessions":2},{"length":40,"sessions":1}])"));
    EXPECT_EQ(s["apps"], nlohmann::json::parse(R"([{"app":"ironroad","sessions":8},{"app":"ironroad-beta","sessions":1}])"));

    // The dashboard draws one chart per figure and shows the counters.
    httplib::Client client("127.0.0.1", c->port());
    // Uses a client of its own because the page's body is needed, not just the status and headers
    // that get() gives.
    auto page = client.Get("/dashboard");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    for (const char* id : {"sessions-per-day", "devices-per-day", "retention", "sessions-per-device", "lengths", "apps"})
        EXPECT_NE(page->body.find(std::string("id=\"") + id + "\""), std::string::npos) << id;
    EXPECT_NE(page->body.find("ironroad-beta"), std::string::npos);
}

TEST_F(CollectorHttp, LevelFunnelAndFailRate) {
    auto c = start();
    // T, U and V hold the places of times worked out below. The start and the fail of device a
    // share the time T, so two reports in the same second must both count when their status
    // differs.
    for (const char* p : {"a/T/start/1", "a/T/fail/1", "a/U/start/1", "a/U/complete/1", "a/V/start/2", "b/T/start/1", "b/U/complete/1"}) {
        std::string path = p;
        // The times go in by appending: GCC 12 at -O3 warns falsely about "/" + a temporary.
        const auto put = [&path](const char* mark, std::int64_t time) {
            // Replaces the three characters of the mark, so "a/T/fail/1" becomes
            // "a/1767225600/fail/1". A path without the mark is left as it is, which is why all
            // three marks can be tried on every path.
            if (auto at = path.find(mark); at != std::string::npos)
                path.replace(at, 3, std::string("/").append(std::to_string(time)).append("/"));
        };
        put("/T/", kNow);
        put("/U/", kNow + 5);
        put("/V/", kNow + 9);
        ASSERT_EQ(c->get("/tessavo/progression/ironroad/" + path), 204) << path;
    }
    auto s = c->summary();
    // Level 1 has two starts from a and one from b, a complete from each, and the single fail from
    // a. Level 2 was started but never ended, and its rate must be 0.0.
    EXPECT_EQ(s["levels"], nlohmann::json::parse(R"([
        {"level":1,"devices":2,"starts":3,"completes":2,"fails":1,"fail_rate":0.3333333333333333},
        {"level":2,"devices":1,"starts":1,"completes":0,"fails":0,"fail_rate":0.0}])"));
}

} // namespace

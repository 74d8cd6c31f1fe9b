// The real game, headless with the bot playing, reports to the collector from three devices:
// every request is answered 204, every stored row is one the game sent, and every session the
// game sent is stored once (its repeats counted, not kept).

#include "LiveCollector.h"
#include "soak/GameRun.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <array>
#include <fstream>
#include <map>
#include <set>

namespace fs = std::filesystem;
using collector::testing::LiveCollector;
using ironroad::testing::GameRun;
using ironroad::testing::GameRunResult;

namespace {

struct Row {
    std::string device;
    std::int64_t t, len, level;
    auto operator<=>(const Row&) const = default;
};

std::vector<Row> storedRows(const fs::path& file) {
    std::vector<Row> rows;
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT device, t, len, level FROM events", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            rows.push_back({reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_int64(st, 1),
                            sqlite3_column_int64(st, 2), sqlite3_column_int64(st, 3)});
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

/// The requests a run logged as sent: "Sending ping to URL".
std::vector<Row> sentRows(const GameRunResult& r, const std::string& base) {
    std::vector<Row> out;
    const std::string marker = "Sending ping to " + base + "event/ironroad/";
    for (const auto& line : r.linesWith(marker)) {
        std::string rest = line.substr(line.find(marker) + marker.size());
        std::vector<std::string> parts;
        for (std::size_t start = 0;;) {
            auto slash = rest.find('/', start);
            parts.push_back(rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        if (parts.size() == 4) out.push_back({parts[0], std::stoll(parts[1]), std::stoll(parts[2]), std::stoll(parts[3])});
    }
    return out;
}

TEST(CollectorBotRun, ThreeDevicesSessionsAreStoredOnceEach) {
    const fs::path dir = ironroad::testing::freshFolder("collector_bots");
    const fs::path file = dir / "events.sqlite3";
    auto live = std::make_unique<LiveCollector>(std::make_unique<collector::SqliteStore>(file));
    // A focus loss and a pause in the same frame send the session twice; the resume opens a
    // new one that the next pause sends.
    std::ofstream(dir / "input.txt") << "40 focus false\n40 pause true\n50 pause false\n50 focus true\n"
                                        "150 pause true\n151 focus false\n160 focus true\n160 pause false\n";

    // Device i is launched i + 1 times; launches of one device are a few seconds apart, so
    // each launch's first session starts in a second of its own.
    const int devices = 3;
    std::vector<std::vector<Row>> sent(devices);
    int pings = 0, answered = 0, launches = 0;
    for (int round = 0; round < devices; ++round) {
        if (round > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2200));
        std::vector<std::thread> threads;
        std::vector<GameRunResult> results(devices);
        for (int d = round; d < devices; ++d) {
            threads.emplace_back([&, d] {
                GameRun run;
                run.outputFile = dir / ("out" + std::to_string(d) + "_" + std::to_string(round) + ".txt");
                run.limit = std::chrono::seconds(120);
                run.args = {"--headless",
                            "--autoplay",
                            "--dt",
                            "0.02",
                            "--seed",
                            std::to_string(7 + d),
                            "--frames",
                            "240",
                            "--data-dir",
                            (dir / ("device" + std::to_string(d))).string(),
                            "--input",
                            (dir / "input.txt").string(),
                            "--analytics-url",
                            live->baseUrl()};
                results[d] = run.run();
            });
        }
        for (auto& t : threads) t.join();
        for (int d = round; d < devices; ++d) {
            const auto& r = results[d];
            ASSERT_EQ(r.exitCode, 0) << r.summary();
            auto rows = sentRows(r, live->baseUrl());
            EXPECT_EQ(rows.size(), 5u) << r.summary(); // the launch's, twice the first session, twice the second
            sent[d].insert(sent[d].end(), rows.begin(), rows.end());
            pings += static_cast<int>(rows.size());
            answered += static_cast<int>(r.linesWith("Pinged tessavo event").size());
            EXPECT_TRUE(r.linesWith("Failed to ping").empty()) << r.summary();
            ++launches;
        }
    }
    EXPECT_EQ(answered, pings);

    const auto summary = live->summary();
    const auto stored = storedRows(file);
    std::map<std::string, int> storedPerDevice;
    std::set<Row> allSent;
    for (const auto& rows : sent) allSent.insert(rows.begin(), rows.end());
    for (const auto& row : stored) {
        EXPECT_TRUE(allSent.count(row)) << "a row the game never sent: " << row.device << " " << row.t;
        ++storedPerDevice[row.device];
    }
    // Every request sent is stored or repeats a stored session of its device (same level,
    // the same start within the second lost to truncation).
    for (const auto& row : allSent) {
        bool kept = false;
        for (const auto& s : stored)
            kept = kept || (s.device == row.device && s.level == row.level && std::llabs((s.t - s.len) - (row.t - row.len)) <= 1);
        EXPECT_TRUE(kept) << "lost: " << row.device << " " << row.t << " " << row.len;
    }
    ASSERT_EQ(storedPerDevice.size(), 3u);
    for (int d = 0; d < devices; ++d) {
        const std::string device = sent[d].front().device;
        // Each launch's first session at least; at most its own three sessions.
        EXPECT_GE(storedPerDevice[device], d + 1) << device;
        EXPECT_LE(storedPerDevice[device], 3 * (d + 1)) << device;
    }
    EXPECT_EQ(summary["sessions"], stored.size());
    EXPECT_EQ(summary["devices"], 3);
    EXPECT_EQ(summary["accepted"], pings);
    EXPECT_EQ(summary["duplicates"], pings - static_cast<int>(stored.size()));
    EXPECT_EQ(summary["refused"], 0);
    EXPECT_TRUE(summary["levels"].empty()) << "progression is sent only when asked for";
    EXPECT_EQ(summary["apps"], nlohmann::json::parse(R"([{"app":"ironroad","sessions":)" + std::to_string(stored.size()) + "}]"));
    std::int64_t newDevices = 0, lastSent = 0;
    for (const auto& day : summary["days"]) newDevices += day["new_devices"].get<std::int64_t>();
    EXPECT_EQ(newDevices, 3);
    for (const auto& row : allSent) lastSent = std::max(lastSent, row.t);
    EXPECT_GE(summary["last_event"].get<std::int64_t>(), lastSent - 1);
    live.reset();
    fs::remove_all(dir);
}

TEST(CollectorBotRun, ProgressionToTheCollectorGivesTheLocalFilesFunnel) {
    const fs::path dir = ironroad::testing::freshFolder("collector_progression");
    LiveCollector live(std::make_unique<collector::SqliteStore>(dir / "events.sqlite3"));
    GameRun run;
    run.outputFile = dir / "out.txt";
    run.limit = std::chrono::seconds(300);
    run.args = {"--headless",
                "--autoplay",
                "--dt",
                "0.02",
                "--seed",
                "3",
                "--levels",
                "3",
                "--frames",
                "45000",
                "--data-dir",
                (dir / "data").string(),
                "--progression-to-collector",
                "--analytics-url",
                live.baseUrl()};
    const GameRunResult r = run.run();
    ASSERT_EQ(r.exitCode, 0) << r.summary();
    EXPECT_TRUE(r.linesWith("Failed to send progression").empty()) << r.summary();

    // The local file keeps every event as before; the collector has the same per level.
    std::map<std::int64_t, std::array<int, 3>> expected; // level -> starts, completes, fails
    std::ifstream in(dir / "data" / "progression.jsonl");
    int lines = 0;
    for (std::string l; std::getline(in, l); ++lines) {
        const auto j = nlohmann::json::parse(l);
        const int kind = j["status"] == "start" ? 0 : j["status"] == "complete" ? 1 : 2;
        ++expected[std::stoll(j["progression"].get<std::string>())][kind];
    }
    ASSERT_GE(lines, 6) << r.summary();
    auto summary = live.summary();
    ASSERT_EQ(summary["levels"].size(), expected.size()) << summary.dump();
    for (const auto& level : summary["levels"]) {
        const auto& e = expected[level["level"].get<std::int64_t>()];
        EXPECT_EQ(level["starts"], e[0]) << level.dump();
        EXPECT_EQ(level["completes"], e[1]) << level.dump();
        EXPECT_EQ(level["fails"], e[2]) << level.dump();
        EXPECT_EQ(level["devices"], 1) << level.dump();
    }
    fs::remove_all(dir);
}

} // namespace

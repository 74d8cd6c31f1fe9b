// Fault runs of the real executable with the bot playing: the data folder read-only, the
// settings database replaced by garbage or locked by another program, the analytics collector
// dropping every connection. Each time the game reports the fault in single log lines naming
// what failed, plays every level to the end, and the level saved before the run is never lost.

#include "engine/SettingsStore.h"
#include "faults/DroppingServer.h"
#include "faults/FailingVfs.h"
#include "faults/InProcessRun.h"
#include "soak/GameRun.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <grp.h>

#include <fstream>
#include <optional>
#include <random>
#include <thread>

namespace fs = std::filesystem;
using ironroad::testing::GameRun;
using ironroad::testing::GameRunResult;

namespace {

constexpr int kSavedLevel = 3;
constexpr int kLevels = 3;

class FaultRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = ironroad::testing::freshFolder(std::string("fault_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        data = dir / "data";
        database = data / "settings.sqlite3";
        fs::create_directories(data);
        // The player's earlier progress, stored the way the game stores it.
        engine::SettingsStore store;
        ASSERT_TRUE(store.open(database));
        ASSERT_TRUE(store.set("saveKey", "{\"Level\":" + std::to_string(kSavedLevel) + "}"));
        store.close();
        run.outputFile = dir / "output.txt";
        run.limit = std::chrono::seconds(300);
        run.args = ironroad::testing::botLevelsRunArgs("99", kLevels, data);
    }
    void TearDown() override {
        if (mounted) ::umount2(data.c_str(), MNT_DETACH);
        std::error_code ec;
        fs::permissions(data, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }

    /// The run ended by itself after every level, with exit code 0.
    static void expectPlayedOn(const GameRunResult& r) {
        EXPECT_FALSE(r.timedOut) << r.summary();
        EXPECT_EQ(r.exitCode, 0) << r.summary();
        EXPECT_TRUE(r.contains("memory: run ended after " + std::to_string(kLevels) + " levels")) << r.summary();
    }
    /// Lines of the run's output holding every fragment.
    static std::vector<std::string> reports(const GameRunResult& r, std::initializer_list<std::string> fragments) {
        std::vector<std::string> out;
        for (auto& line : r.lines()) {
            bool all = true;
            for (auto& f : fragments) all = all && line.find(f) != std::string::npos;
            if (all) out.push_back(line);
        }
        return out;
    }
    int storedLevel() const { return ironroad::testing::storedLevel(ironroad::testing::storedSetting(database, "saveKey")); }
    /// The progression events of the run in order: status and level.
    std::vector<std::pair<std::string, int>> progression() const {
        std::vector<std::pair<std::string, int>> out;
        std::ifstream in(data / "progression.jsonl");
        for (std::string l; std::getline(in, l);) {
            const auto status = l.find("\"status\":\""), level = l.find("\"progression\":\"");
            if (status == std::string::npos || level == std::string::npos) continue;
            out.emplace_back(l.substr(status + 10, l.find('"', status + 10) - status - 10), std::atoi(l.c_str() + level + 15));
        }
        return out;
    }

    fs::path dir, data, database;
    GameRun run;
    bool mounted = false;
};

TEST_F(FaultRun, ReadOnlyDataFolderIsReportedAndTheSavedLevelIsKept) {
    if (::geteuid() != 0) {
        fs::permissions(database, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    } else if (::mount(data.c_str(), data.c_str(), nullptr, MS_BIND, nullptr) == 0) {
        // Root writes through permissions: a read-only bind mount of the folder over itself.
        mounted = true;
        ASSERT_EQ(::mount(nullptr, data.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
    } else {
        // Root without mounts: the game runs as nobody over a folder it does not own.
        fs::permissions(
            data, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        run.inChild = [] {
            return ::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 && ::setresuid(65534, 65534, 65534) == 0;
        };
    }
    const GameRunResult r = run.run();
    expectPlayedOn(r);
    EXPECT_FALSE(reports(r, {"[error]", database.string(), "cannot be written"}).empty()) << r.summary();
    // The first refused write says so in one line naming its key; the later ones add nothing.
    EXPECT_EQ(reports(r, {"[error]", database.string(), "was not stored"}).size(), 1u) << r.summary();
    // Writable again (reading a WAL database makes its -shm file beside it).
    if (mounted) {
        ::umount2(data.c_str(), MNT_DETACH);
        mounted = false;
    }
    fs::permissions(data, fs::perms::owner_all, fs::perm_options::add);
    fs::permissions(database, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(storedLevel(), kSavedLevel);
}

TEST_F(FaultRun, GarbageDatabaseIsReportedAndLeftForRecovery) {
    std::string garbage(8192, '\0');
    std::mt19937 random(7);
    for (char& c : garbage) c = static_cast<char>(random());
    fs::remove(data / "settings.sqlite3-wal");
    fs::remove(data / "settings.sqlite3-shm");
    std::ofstream(database, std::ios::binary | std::ios::trunc) << garbage;

    const GameRunResult r = run.run();
    expectPlayedOn(r);
    const auto lines = reports(r, {"[error]", database.string()});
    ASSERT_EQ(lines.size(), 1u) << r.summary();
    EXPECT_NE(lines[0].find("is unreadable"), std::string::npos) << lines[0];
    // The unreadable file is not overwritten: whatever it still holds can be recovered.
    std::ifstream in(database, std::ios::binary);
    std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, garbage);
}

// Played in this process, so that SQLite's sleeps (each a step of waiting for a lock) can be
// counted: none while the game plays, and only the last try at closing waits.
TEST_F(FaultRun, ALockedDatabaseHoldsUpNoFrameAndTheVictoriesStillCount) {
    ironroad::testing::FailingVfs vfs; // never failing here: it counts the sleeps
    // Another program holds the settings database's write lock for the whole run.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    int sleepsWhilePlaying = -1;
    const GameRunResult r = ironroad::testing::runInProcess(run.args, [&](std::string_view line) {
        if (line.find("memory: run ended after") != std::string_view::npos) sleepsWhilePlaying = vfs.sleeps();
    });
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    expectPlayedOn(r);
    EXPECT_EQ(sleepsWhilePlaying, 0) << "a save waited for the lock while the game played";
    EXPECT_GT(vfs.sleeps(), 0) << "the last try at closing waits, so the count does see a wait";
    // One line when writing starts failing, one at the end for what could never be written.
    EXPECT_EQ(reports(r, {"[error]", database.string(), "was not stored"}).size(), 1u) << r.summary();
    EXPECT_EQ(reports(r, {"[error]", database.string(), "lost: ", "'saveKey'"}).size(), 1u) << r.summary();
    EXPECT_TRUE(reports(r, {"writing works again"}).empty()) << r.summary();
    // Every victory still raises the level the next play starts from.
    int expected = kSavedLevel, victories = 0;
    for (const auto& [status, level] : progression()) {
        if (status == "start") {
            EXPECT_EQ(level, expected) << r.summary();
        }
        if (status == "complete") ++victories, ++expected;
    }
    EXPECT_GT(victories, 0) << r.summary();
    EXPECT_EQ(storedLevel(), kSavedLevel);
}

TEST_F(FaultRun, ADatabaseDeletedMidRunIsWrittenAgainWithEveryVictory) {
    std::optional<GameRunResult> r;
    std::thread game([&] { r = run.run(); });
    // Once the first victory is reported (it is stored before that), the files go.
    bool deleted = false;
    for (int i = 0; i < 30000 && !deleted; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (const auto& [status, level] : progression())
            if (status == "complete") deleted = true;
    }
    for (const char* name : {"settings.sqlite3", "settings.sqlite3-wal", "settings.sqlite3-shm"}) fs::remove(data / name);
    game.join();
    ASSERT_TRUE(deleted) << r->summary();
    expectPlayedOn(*r);
    EXPECT_EQ(reports(*r, {"[error]", database.string(), "deleted or replaced"}).size(), 1u) << r->summary();
    EXPECT_TRUE(reports(*r, {"lost: "}).empty()) << r->summary();
    int victories = 0;
    for (const auto& [status, level] : progression()) victories += status == "complete";
    EXPECT_GT(victories, 0);
    EXPECT_EQ(storedLevel(), kSavedLevel + victories) << r->summary();
}

TEST_F(FaultRun, CollectorDroppingConnectionsIsReportedAndPlayGoesOn) {
    ironroad::testing::DroppingServer collector;
    // Focus changes end and send sessions while the bot plays.
    const fs::path script = dir / "focus.txt";
    std::ofstream(script) << "100 focus false\n101 focus true\n400 focus false\n401 focus true\n";
    run.args.insert(run.args.end(), {"--analytics-url", collector.baseUrl(), "--input", script.string()});

    const GameRunResult r = run.run();
    expectPlayedOn(r);
    EXPECT_GT(collector.connections(), 0);
    const auto failures = reports(r, {"Failed to ping tessavo " + collector.baseUrl()});
    EXPECT_FALSE(failures.empty()) << r.summary();
    // Never an HTTP success for a dropped connection.
    EXPECT_TRUE(reports(r, {"Pinged tessavo event"}).empty()) << r.summary();
    EXPECT_GE(storedLevel(), kSavedLevel);
}

} // namespace

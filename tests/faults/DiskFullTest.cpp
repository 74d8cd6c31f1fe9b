// The disk fills up while the bot plays: after the first level's save, every later save fails.
// The game reports the failing saves in one log line, plays every level to the end, and the
// level stored before the disk filled is still there, readable, afterwards.
//
// Two ways to fill it, both inside this process (the fault must land between two saves, so
// the test reacts to the game's own log line): a small tmpfs over the data folder filled to
// the last byte (needs the right to mount; skipped otherwise), and SQLite's file system
// swapped for one whose writes fail with SQLITE_FULL (always available).

#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "faults/FailingVfs.h"
#include "faults/InProcessRun.h"
#include "soak/GameRun.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace fs = std::filesystem;

using ironroad::testing::runInProcess;

namespace {

constexpr int kSavedLevel = 3;
constexpr int kLevels = 3;

enum class Filling { Tmpfs, FailingWrites };
void PrintTo(Filling f, std::ostream* os) { *os << (f == Filling::Tmpfs ? "a full tmpfs" : "failing writes"); }

class DiskFull : public ::testing::TestWithParam<Filling> {
protected:
    void SetUp() override {
        dir = ironroad::testing::freshFolder("diskfull");
        data = dir / "data";
        database = data / "settings.sqlite3";
        fs::create_directories(data);
        if (GetParam() == Filling::Tmpfs) {
            if (::mount("ironroad-test", data.c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0)
                GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "); the failing-writes case covers it";
            mounted = true;
        } else {
            vfs = std::make_unique<ironroad::testing::FailingVfs>();
        }
        engine::SettingsStore store;
        ASSERT_TRUE(store.open(database));
        ASSERT_TRUE(store.set("saveKey", "{\"Level\":" + std::to_string(kSavedLevel) + "}"));
    }
    void TearDown() override {
        vfs.reset();
        if (mounted) ::umount2(data.c_str(), MNT_DETACH);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    /// Fills the tmpfs to its last byte.
    void fillDisk() {
        std::FILE* f = std::fopen((data / "filler").c_str(), "wb");
        if (!f) return;
        static char block[4096];
        while (std::fwrite(block, 1, sizeof block, f) == sizeof block) {}
        std::fclose(f);
        // Smaller pieces into the last partial block.
        f = std::fopen((data / "filler2").c_str(), "wb");
        if (!f) return;
        while (std::fwrite(block, 1, 1, f) == 1 && std::fflush(f) == 0) {}
        std::fclose(f);
    }

    fs::path dir, data, database;
    bool mounted = false;
    std::unique_ptr<ironroad::testing::FailingVfs> vfs;
};

TEST_P(DiskFull, FailingSavesAreReportedOnceAndTheEarlierLevelSurvives) {
    int levelWhenFull = -1;
    bool filled = false;
    const std::vector<std::string> args = ironroad::testing::botLevelsRunArgs("99", kLevels, data);
    const auto r = runInProcess(args, [&](std::string_view line) {
        if (filled || line.find("memory: after 1 levels") == std::string_view::npos) return;
        filled = true;
        levelWhenFull = ironroad::testing::storedLevel(ironroad::testing::storedSetting(database, "saveKey"));
        if (vfs)
            vfs->setFailing(true);
        else
            fillDisk();
    });
    ASSERT_TRUE(filled) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(r.contains("memory: run ended after " + std::to_string(kLevels) + " levels")) << r.output;
    EXPECT_GE(levelWhenFull, kSavedLevel);
    // A save after a victory has a new level to write and fails; a save of the stored level
    // writes nothing (SQLite skips a row rewritten with the same bytes). The first failure is
    // reported in one line naming the file and the key (the record's, or the best time the
    // result screen stores beside it); the later tries add nothing.
    int wonAfterFill = 0;
    bool afterFill = false;
    for (const auto& line : r.lines()) {
        if (line.find("memory: after 1 levels") != std::string::npos) afterFill = true;
        if (afterFill && line.find("\"status\":\"complete\"") != std::string::npos) ++wonAfterFill;
    }
    ASSERT_GT(wonAfterFill, 0) << "the bot won no level after the disk filled: nothing new to save\n" << r.output;
    const auto refused = r.linesWith("' was not stored");
    EXPECT_EQ(refused.size(), 1u) << r.output;
    for (const auto& line : refused) {
        EXPECT_NE(line.find("[error] settings store " + database.string()), std::string::npos) << line;
        if (vfs) {
            EXPECT_NE(line.find("database or disk is full"), std::string::npos) << line;
        }
    }

    // Space again: the store opens cleanly with the level saved before the disk filled.
    if (vfs) vfs->setFailing(false);
    std::error_code ec;
    fs::remove(data / "filler", ec);
    fs::remove(data / "filler2", ec);
    engine::SettingsStore store;
    ASSERT_TRUE(store.open(database));
    ASSERT_TRUE(store.isPersistent());
    EXPECT_EQ(ironroad::testing::storedLevel(store.get("saveKey")), levelWhenFull);
}

INSTANTIATE_TEST_SUITE_P(Faults, DiskFull, ::testing::Values(Filling::Tmpfs, Filling::FailingWrites), [](const auto& info) {
    return info.param == Filling::Tmpfs ? std::string("Tmpfs") : std::string("FailingWrites");
});

} // namespace

/*
 * Tests the key-value settings store kept in a SQLite file, mostly by provoking file trouble and
 * then reading back what survived. Reads are answered with the newest value even while the file
 * cannot take it; such writes return false, stay pending, and go out with a later write or at
 * close. Many tests put a store in an inner block because its destructor closes the database, and
 * only then is the file inspected or opened again. The log counts check that a lasting fault is
 * reported once, not per write. A second raw SQLite connection plays the other program that holds
 * a lock.
 */
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Copies raw bytes, so two results can be compared to prove a file unchanged. A file that cannot
// be opened gives an empty string.
std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Settings : public ::testing::Test {
protected:
    // In a subfolder of its own, so a test can delete the folder or make it read-only without
    // touching the rest of the data folder.
    std::filesystem::path file() const { return t.dataDir() / "store" / "settings.sqlite3"; }
    TestWorld t{TestWorldOptions{0.02f, false}};
};

TEST_F(Settings, ValuesSurviveReopeningAndWritesReplaceOrRemove) {
    {
        SettingsStore s;
        ASSERT_TRUE(s.open(file()));
        EXPECT_TRUE(s.isPersistent());
        EXPECT_TRUE(s.set("saveKey", R"({"Level":3})"));
        EXPECT_TRUE(s.set("a", "1"));
        EXPECT_TRUE(s.set("a", "2"));
        EXPECT_TRUE(s.set("quote'; DROP TABLE settings; --", "x")); // keys are bound, never spliced into SQL
        EXPECT_TRUE(s.set("b", ""));
        EXPECT_TRUE(s.remove("b"));
        EXPECT_FALSE(s.remove("never"));
    }
    // A new store on the same file, after the block above closed the first one, so these answers
    // come from disk and not from the first store's memory.
    SettingsStore s;
    ASSERT_TRUE(s.open(file()));
    EXPECT_EQ(s.get("saveKey"), R"({"Level":3})");
    EXPECT_EQ(s.get("a"), "2");
    EXPECT_EQ(s.get("quote'; DROP TABLE settings; --"), "x");
    EXPECT_FALSE(s.has("b"));
    EXPECT_EQ(s.get("missing"), std::nullopt);
}

// A first start makes the file whole under another name and moves it into place: a leftover of
// a first start that crashed is swept away, and the new file is a WAL database with the table,
// holding what is set.
TEST_F(Settings, AFirstStartMakesAWholeWalDatabaseAndLeavesNothingBesideIt) {
    const std::filesystem::path dir = file().parent_path();
    std::filesystem::create_directories(dir);
    // Plants the leftover under the name the first start uses for its unfinished file, the
    // database name plus ".new".
    std::ofstream(file().string() + ".new") << "half a database from a crashed first start";
    {
        SettingsStore s;
        ASSERT_TRUE(s.open(file()));
        EXPECT_TRUE(s.set("saveKey", "1"));
    }
    // Listed after the store has closed and before the raw connection opens, since an open WAL
    // database keeps "-wal" and "-shm" files beside it.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"settings.sqlite3"});
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // WAL mode is recorded in the database file, so a fresh connection reports what the store
    // chose.
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
    // The text read above belongs to the statement, so it is compared before this call. The
    // statement must go before sqlite3_close, which refuses to close a connection with live
    // statements.
    sqlite3_finalize(st);
    sqlite3_close(db);
    SettingsStore again;
    ASSERT_TRUE(again.open(file()));
    EXPECT_EQ(again.get("saveKey"), "1");
}

TEST_F(Settings, WorldOpensTheStoreInItsDataFolder) {
    TestWorld w;
    EXPECT_TRUE(w->settings().isPersistent());
    EXPECT_EQ(w->settings().file(), w.dataDir() / "settings.sqlite3");
}

TEST_F(Settings, CorruptFilesAreReportedKeptAsTheyAreAndTheStoreFallsBackToMemory) {
    // Garbage bytes, and a real database whose pages were damaged afterwards.
    std::filesystem::create_directories(file().parent_path());
    struct Damage {
        const char* what;
        std::function<void()> make;
    };
    const Damage cases[] = {
        {"garbage", [&] { std::ofstream(file(), std::ios::binary) << std::string(8192, '\x5a'); }},
        {"damaged pages",
         [&] {
             // The garbage of the case before would make the open below fail, so it is removed
             // first.
             std::filesystem::remove(file());
             {
                 SettingsStore s;
                 ASSERT_TRUE(s.open(file()));
                 // 400 values of 200 bytes make about 80 KB, well past the range overwritten
                 // below.
                 for (int i = 0; i < 400; ++i) s.set("key" + std::to_string(i), std::string(200, 'v'));
             }
             std::string bytes = readAll(file());
             ASSERT_GT(bytes.size(), 20000u);
             // Overwrites offsets 4104 to 12287. The first 4096 bytes, which begin with SQLite's
             // file header, stay intact, so the file still looks like a database and the damage
             // lies deeper than in the garbage case.
             for (std::size_t i = 4096 + 8; i < 4096 * 3; ++i) bytes[i] = static_cast<char>(i * 7);
             std::ofstream(file(), std::ios::binary | std::ios::trunc) << bytes;
         }},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        d.make();
        // Taken after the damage and compared once the store has closed, so neither the failed
        // open, the writes to memory nor the close may alter the file.
        const std::string before = readAll(file());
        t.log().clear();
        {
            SettingsStore s;
            EXPECT_FALSE(s.open(file()));
            EXPECT_FALSE(s.isPersistent());
            EXPECT_EQ(t.log().count(file().string()), 1u);
            EXPECT_TRUE(s.set("k", "v")); // kept in memory for the run
            EXPECT_EQ(s.get("k"), "v");
        }
        EXPECT_EQ(readAll(file()), before);
    }
}

// SQLite's default file system with its sleeps counted: a busy wait sleeps, a write that gives
// up at once on a lock does not. Registered as the default before the store opens.
class SleepCountingVfs {
public:
    // Copies the default file system's table and replaces its sleep entry. Create one at a time
    // and before the connections it should count, and let it outlive them, because SQLite keeps a
    // pointer to vfs_. With a second one alive, real_ would point at the first wrapper, whose
    // sleep would then call itself without end.
    SleepCountingVfs() {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_; // pAppData stays: the real file system reads its own from there
        // SQLite tells file systems apart by name, so the copy needs one of its own.
        vfs_.zName = "sleep-counting";
        // SQLite takes a plain function pointer here, so the lambda cannot capture; that is why
        // real_ and sleeps_ are static. The call passes real_, not the wrapper, to the real
        // function.
        vfs_.xSleep = [](sqlite3_vfs*, int microseconds) {
            ++sleeps_;
            return real_->xSleep(real_, microseconds);
        };
        sqlite3_vfs_register(&vfs_, /*makeDflt=*/1);
    }
    ~SleepCountingVfs() { sqlite3_vfs_unregister(&vfs_); }
    static int sleeps() { return sleeps_; }

private:
    sqlite3_vfs vfs_{};
    static inline sqlite3_vfs* real_ = nullptr;
    static inline int sleeps_ = 0;
};

/// The value under `key` as the connection `db` sees it; "" when absent.
std::string valueIn(sqlite3* db, const char* key) {
    // Stays null if preparing fails, for example when the table is absent; stepping a null
    // statement yields no row, so the result is then "" as well.
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?1", -1, &st, nullptr);
    // SQLITE_STATIC means SQLite does not copy the key, which is fine as the caller's string
    // outlives the statement.
    sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
    // Copies the text into a string before finalize frees it.
    std::string out = sqlite3_step(st) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "";
    sqlite3_finalize(st);
    return out;
}

TEST_F(Settings, AWriteMeetingALockGivesUpAtOnceKeepsTheNewestValueAndStoresItOnceFree) {
    // Declared before the store, so it is registered when the store opens and destroyed after the
    // store has closed.
    SleepCountingVfs vfs;
    SettingsStore s;
    ASSERT_TRUE(s.open(file()));
    ASSERT_TRUE(s.set("k", "old"));
    ASSERT_TRUE(s.set("gone", "x"));
    // Another program holds the write lock.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().string().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    t.log().clear();
    // Only the difference counts, since opening the store may itself have slept.
    const int sleepsBefore = SleepCountingVfs::sleeps();
    EXPECT_FALSE(s.set("k", "new"));
    EXPECT_FALSE(s.set("k", "newer"));
    EXPECT_FALSE(s.remove("gone"));
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(SleepCountingVfs::sleeps(), sleepsBefore); // no busy wait
    EXPECT_TRUE(s.hasPending());
    EXPECT_EQ(s.get("k"), "newer");
    EXPECT_FALSE(s.has("gone"));
    // Read through the connection that holds the lock, which can see the table without waiting.
    // The file still has the old value while the store already answers with "newer".
    EXPECT_EQ(valueIn(other, "k"), "old");
    EXPECT_EQ(t.log().count(file().string()), 1u); // the failure starts: one line, not one per try
    EXPECT_EQ(t.log().count("was not stored"), 1u);

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    // A write to an unrelated key succeeds and carries along the newest "k" and the removal of
    // "gone". The superseded "new" is not seen.
    EXPECT_TRUE(s.set("other", "1")); // the next write takes the pending ones along
    EXPECT_FALSE(s.hasPending());
    EXPECT_EQ(valueIn(other, "k"), "newer");
    EXPECT_EQ(valueIn(other, "gone"), "");
    EXPECT_EQ(t.log().count("writing works again"), 1u);
    // One line for the start of the failure and one for the recovery, both naming the file.
    EXPECT_EQ(t.log().count(file().string()), 2u);
    sqlite3_close(other);
}

TEST_F(Settings, ClosingWritesWhatIsPendingOrReportsItLost) {
    for (const bool lockedAtClose : {false, true}) {
        SCOPED_TRACE(lockedAtClose ? "still locked at close" : "free at close");
        std::filesystem::remove_all(file().parent_path());
        // Lives outside the block so that its lock can last through the store's destructor and the
        // result can be read afterwards.
        sqlite3* other = nullptr;
        {
            SettingsStore s;
            ASSERT_TRUE(s.open(file()));
            ASSERT_TRUE(s.set("k", "old"));
            ASSERT_EQ(sqlite3_open(file().string().c_str(), &other), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
            EXPECT_FALSE(s.set("k", "new"));
            if (!lockedAtClose) sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            // Cleared just before the store is destroyed, so the count below covers what closing
            // reports and not the failed set.
            t.log().clear();
        }
        // Releases the lock after the store has gone, too late for the pending value: the file
        // keeps "old" and the loss is logged with its key.
        if (lockedAtClose) sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        EXPECT_EQ(valueIn(other, "k"), lockedAtClose ? "old" : "new");
        EXPECT_EQ(t.log().count("could not be written, lost: 'k'"), lockedAtClose ? 1u : 0u);
        sqlite3_close(other);
    }
}

// The database deleted (with or without its companions, or its whole folder) or replaced while
// the store is open: the next write says so once and makes a file holding every value in memory.
TEST_F(Settings, ADeletedOrReplacedDatabaseIsWrittenAfreshFromMemory) {
    namespace fs = std::filesystem;
    // SQLite names the companions by appending to the full file name. The first case leaves them
    // in place without their database, so the new file has to cope with stale ones.
    const fs::path wal = file().string() + "-wal", shm = file().string() + "-shm";
    struct Case {
        const char* what;
        std::function<void()> fault;
    };
    const Case cases[] = {
        {"file deleted", [&] { fs::remove(file()); }},
        {"file and companions deleted", [&] { fs::remove(file()), fs::remove(wal), fs::remove(shm); }},
        {"folder deleted", [&] { fs::remove_all(file().parent_path()); }},
        {"file replaced",
         [&] {
             // Builds a valid database with another value and closes it before moving it over the
             // open one. It has no "sound", so finding "0" later shows that the store wrote its
             // own values and did not adopt the file's.
             const fs::path other = file().parent_path() / "other.sqlite3";
             {
                 SettingsStore o;
                 ASSERT_TRUE(o.open(other));
                 ASSERT_TRUE(o.set("saveKey", R"({"Level":0})"));
             }
             fs::rename(other, file());
             fs::remove(fs::path(other.string() + "-wal")), fs::remove(fs::path(other.string() + "-shm"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(file().parent_path());
        {
            SettingsStore s;
            ASSERT_TRUE(s.open(file()));
            ASSERT_TRUE(s.set("saveKey", R"({"Level":3})"));
            ASSERT_TRUE(s.set("sound", "0"));
            ASSERT_TRUE(s.set("gone", "1"));
            // Removed before the fault, so the rewrite must not bring the key back.
            ASSERT_TRUE(s.remove("gone"));
            c.fault();
            t.log().clear();
            EXPECT_TRUE(s.set("saveKey", R"({"Level":4})"));
            // A second write with still one log entry shows that the store now follows the new
            // file and does not take it for another replacement.
            EXPECT_TRUE(s.set("saveKey", R"({"Level":5})"));
            EXPECT_EQ(t.log().count("the database file was deleted or replaced while the game ran"), 1u);
            EXPECT_EQ(t.log().entries().size(), 1u);
        }
        SettingsStore reopened;
        ASSERT_TRUE(reopened.open(file()));
        EXPECT_EQ(reopened.get("saveKey"), R"({"Level":5})");
        EXPECT_EQ(reopened.get("sound"), "0");
        EXPECT_FALSE(reopened.has("gone"));
    }
}

TEST_F(Settings, ReadOnlyFolderKeepsTheValuesReadableAndRefusesWrites) {
    // Root may write regardless of permission bits, so the refusals expected below would not
    // happen.
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    {
        SettingsStore s;
        ASSERT_TRUE(s.open(file()));
        ASSERT_TRUE(s.set("k", "v"));
    }
    namespace fs = std::filesystem;
    fs::permissions(file(), fs::perms::owner_read | fs::perms::group_read);
    // Execute permission stays because opening a file by path needs it on the folder. Without
    // write permission SQLite cannot create companion files there either.
    fs::permissions(file().parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    {
        SettingsStore s;
        s.open(file());
        EXPECT_EQ(s.get("k"), "v");
        t.log().clear();
        EXPECT_FALSE(s.set("k", "w"));
        EXPECT_FALSE(s.set("k", "x"));
        EXPECT_EQ(s.get("k"), "x"); // the run goes on with its newest values
        EXPECT_EQ(t.log().count("was not stored"), 1u);
    }
    // Makes the folder writable again, so that it can be cleaned up; the file itself stays
    // read-only. The new store finds "v", so neither refused write reached the disk, not even when
    // the store above closed.
    fs::permissions(file().parent_path(), fs::perms::owner_all);
    SettingsStore s;
    s.open(file());
    EXPECT_EQ(s.get("k"), "v");
}

} // namespace

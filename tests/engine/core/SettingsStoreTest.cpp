#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

using namespace engine;

namespace {

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Settings : public ::testing::Test {
protected:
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
        EXPECT_TRUE(s.set("quote'; DROP TABLE settings; --", "x"));  // keys are bound, never spliced into SQL
        EXPECT_TRUE(s.set("b", ""));
        EXPECT_TRUE(s.remove("b"));
        EXPECT_FALSE(s.remove("never"));
    }
    SettingsStore s;
    ASSERT_TRUE(s.open(file()));
    EXPECT_EQ(s.get("saveKey"), R"({"Level":3})");
    EXPECT_EQ(s.get("a"), "2");
    EXPECT_EQ(s.get("quote'; DROP TABLE settings; --"), "x");
    EXPECT_FALSE(s.has("b"));
    EXPECT_EQ(s.get("missing"), std::nullopt);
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
             std::filesystem::remove(file());
             {
                 SettingsStore s;
                 ASSERT_TRUE(s.open(file()));
                 for (int i = 0; i < 400; ++i) s.set("key" + std::to_string(i), std::string(200, 'v'));
             }
             std::string bytes = readAll(file());
             ASSERT_GT(bytes.size(), 20000u);
             for (std::size_t i = 4096 + 8; i < 4096 * 3; ++i) bytes[i] = static_cast<char>(i * 7);
             std::ofstream(file(), std::ios::binary | std::ios::trunc) << bytes;
         }},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        d.make();
        const std::string before = readAll(file());
        t.log().clear();
        {
            SettingsStore s;
            EXPECT_FALSE(s.open(file()));
            EXPECT_FALSE(s.isPersistent());
            EXPECT_EQ(t.log().count(file().string()), 1u);
            EXPECT_TRUE(s.set("k", "v"));  // kept in memory for the run
            EXPECT_EQ(s.get("k"), "v");
        }
        EXPECT_EQ(readAll(file()), before);
    }
}

TEST_F(Settings, AFailedWriteReturnsFalseKeepsTheOldValueAndLogsOnce) {
    SettingsStore s;
    ASSERT_TRUE(s.open(file()));
    ASSERT_TRUE(s.set("k", "old"));
    // Another connection holds the write lock: our write cannot commit.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().string().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    t.log().clear();
    EXPECT_FALSE(s.set("k", "new"));
    EXPECT_EQ(s.get("k"), "old");
    EXPECT_EQ(t.log().count("'k' was not stored"), 1u);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(s.set("k", "new"));
}

TEST_F(Settings, ReadOnlyFolderKeepsTheValuesReadableAndRefusesWrites) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    {
        SettingsStore s;
        ASSERT_TRUE(s.open(file()));
        ASSERT_TRUE(s.set("k", "v"));
    }
    namespace fs = std::filesystem;
    fs::permissions(file(), fs::perms::owner_read | fs::perms::group_read);
    fs::permissions(file().parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    SettingsStore s;
    s.open(file());
    EXPECT_EQ(s.get("k"), "v");
    EXPECT_FALSE(s.set("k", "w"));
    EXPECT_EQ(s.get("k"), "v");
}

} // namespace

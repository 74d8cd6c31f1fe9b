// The stored player record: its text forms, unreadable texts, when it is written, and what a
// save the store cannot write does.

#include "FrameworkFixture.h"

#include "framework/PlayerDataInstaller.h"
#include "framework/SaveExtension.h"

#include <sqlite3.h>

#include <functional>

using namespace Vantrel;

namespace fwtest {
namespace {

class PlayerDataTest : public FrameworkTest {};

// One stored text with the level it must give and whether reading it must leave a warning.
struct StoredCase {
    const char* text; // null: nothing stored
    int level;
    bool warned;
};

// Rows share one store and one log, so both are set up anew for each row. Valid JSON is not enough
// to avoid the warning: -0.0 and 7.0 count as whole numbers, while 7.5, a negative level or one
// past 2147483647 fall back to 0.
TEST_F(PlayerDataTest, StoredTextsGiveTheLevelOrLevelZeroWithOneWarning) {
    const StoredCase cases[] = {
        {nullptr, 0, false},
        {R"({"Level":7})", 7, false},
        {R"({})", 0, false},
        {R"({"Level":7,"Coins":12,"Name":"x"})", 7, false},
        {R"( { "Level" : 2147483647 } )", 2147483647, false},
        {R"({"Level":7.0})", 7, false},
        {R"({"Level":0})", 0, false},
        {R"({"Level":-0.0})", 0, false},
        {R"({"Level":-5})", 0, true},
        {R"({"Level":-1.0})", 0, true},
        {R"({"Level":-2147483648})", 0, true},
        {"not json", 0, true},
        {R"({"Level":7)", 0, true},
        {R"([7])", 0, true},
        {R"(7)", 0, true},
        {R"(null)", 0, true},
        {R"("{\"Level\":7}")", 0, true},
        {R"({"Level":"7"})", 0, true},
        {R"({"Level":7.5})", 0, true},
        {R"({"Level":2147483648})", 0, true},
        {R"({"Level":-2147483649})", 0, true},
        {R"({"Level":1e300})", 0, true},
        {R"({"Level":true})", 0, true},
        {R"({"Level":null})", 0, true},
    };
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(nothing stored)");
        t.log().clear();
        // A row without a text removes the key, so it tests a missing value even if a row before
        // it stored something.
        if (c.text)
            t->settings().set("saveKey", c.text);
        else
            t->settings().remove("saveKey");
        // A new record for each row keeps a level read earlier from passing for this row's result.
        PlayerData record;
        SaveExtension::Override("saveKey", record);
        EXPECT_EQ(record.Level, c.level);
        EXPECT_EQ(logCount("'saveKey'"), c.warned ? 1u : 0u);
        // Together with the count above, this shows that the one warning names the key and that
        // nothing else was logged.
        EXPECT_EQ(t.log().entries().size(), c.warned ? 1u : 0u);
        // Reading never rewrites what is stored.
        EXPECT_EQ(t->settings().get("saveKey"), c.text ? std::optional<std::string>(c.text) : std::nullopt);
    }
}

TEST_F(PlayerDataTest, UnreadableRecordStartsAtZeroAndIsReplacedByTheNextSave) {
    t->settings().set("saveKey", R"({"Level":"seven"})");
    start(scene(state("Menu", "", sys("Probe1"))));
    auto& p1 = component<P1>("MenuState/Probe1");
    EXPECT_EQ(p1.playerRecord()->Level, 0);
    EXPECT_EQ(logCount(R"(Stored value under 'saveKey' is unreadable (member 'Level' is not a whole number in the 32-bit range); )"
                       R"(starting from {"Level":0}; the next save replaces it)"),
              1u);
    // Starting the scene has read the bad text but left it in place; it is lost only once SaveGame
    // writes the live record over it.
    EXPECT_EQ(t->settings().get("saveKey"), std::optional<std::string>(R"({"Level":"seven"})"));
    Bootstrap::SaveGame();
    EXPECT_EQ(t->settings().get("saveKey"), std::optional<std::string>(R"({"Level":0})"));
}

// The level carries on through the table: it starts at 3, the pause stores 4, the focus loss 5 and
// the restart 6. A save point that stored nothing would leave the level of the pass before.
TEST_F(PlayerDataTest, TheRecordIsStoredByTheRestartAndWhenTheApplicationIsPausedOrLosesFocus) {
    struct SavePoint {
        const char* name;
        std::function<void()> raise;
    };
    const SavePoint points[] = {
        {"pause", [this] { t->dispatchPause(true); }},
        {"focus loss", [this] { t->dispatchFocus(false); }},
        {"restart", [] { Bootstrap::GameRestart(0); }},
    };
    t->settings().set("saveKey", R"({"Level":3})");
    start(scene(state("Menu", "", sys("Probe1"))));
    int level = 3;
    for (const SavePoint& p : points) {
        SCOPED_TRACE(p.name);
        // The raw pointer is used only before the save point is raised. A restart reloads the
        // scene, so the check at the end of the pass looks the record up again.
        auto* data = component<PlayerDataInstaller>("Framework").data.get();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data, component<P1>("MenuState/Probe1").playerRecord().get()); // one live record
        data->Level = ++level;
        t->dispatchPause(false); // coming back and gaining focus store nothing
        t->dispatchFocus(true);
        step(5);
        // The live record is already one ahead of the store here: in the first pass it holds 4
        // while 3 is stored.
        EXPECT_EQ(t->settings().get("saveKey"), "{\"Level\":" + std::to_string(level - 1) + "}");
        p.raise();
        // No frame is stepped in between, so the save has to happen inside the call itself.
        EXPECT_EQ(t->settings().get("saveKey"), "{\"Level\":" + std::to_string(level) + "}");
        EXPECT_FALSE(t->settings().hasPending());
        step(2);
        EXPECT_EQ(component<P1>("MenuState/Probe1").playerRecord()->Level, level);
    }
}

// Three restarts fail to write while the database is locked, yet each new scene must go on from
// the level just won. Once the lock is gone, one save brings the file from 3 straight to 6.
TEST_F(PlayerDataTest, SavesIntoALockedStoreKeepTheLevelRisingUntilOneIsWritten) {
    t->settings().set("saveKey", R"({"Level":3})");
    start(scene(state("Menu", "", sys("Probe1"))));
    // Another program holds the database's write lock.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((t.dataDir() / "settings.sqlite3").string().c_str(), &other), SQLITE_OK);
    // An exclusive transaction takes its lock at once, not at its first write, so the very first
    // save below already meets it.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Reads through the connection that holds the lock, so the lock does not block it and it sees
    // the file's content, not a value still pending in the settings. A missing row gives an empty
    // text.
    auto storedInFile = [&] {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(other, "SELECT value FROM settings WHERE key = 'saveKey'", -1, &st, nullptr);
        // The text is copied into the string before the statement is finalized, because SQLite
        // frees the column's memory then.
        std::string text = sqlite3_step(st) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "";
        sqlite3_finalize(st);
        return text;
    };
    t.log().clear();
    for (int won = 4; won <= 6; ++won) {
        component<P1>("MenuState/Probe1").playerRecord()->Level = won;
        Bootstrap::GameRestart(0); // the save gives up at once; the frame goes on and reloads
        step(2);
        EXPECT_TRUE(t->settings().hasPending());
        EXPECT_EQ(component<P1>("MenuState/Probe1").playerRecord()->Level, won) << "the new scene starts from the newest level";
    }
    EXPECT_EQ(storedInFile(), R"({"Level":3})");
    // Three failed saves leave one message: a failure is not reported again while the trouble
    // lasts.
    EXPECT_EQ(logCount("'saveKey' was not stored"), 1u);

    // The transaction changed nothing, so the rollback only releases the lock.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    Bootstrap::SaveGame(); // the next save point
    EXPECT_FALSE(t->settings().hasPending());
    EXPECT_EQ(storedInFile(), R"({"Level":6})");
    EXPECT_EQ(logCount("writing works again"), 1u);
    sqlite3_close(other);
}

TEST_F(PlayerDataTest, LoadReadsANewRecordOrGivesTheDefault) {
    PlayerData fallback;
    fallback.Level = 9;
    // Nothing is stored under this key yet, so the default comes back with its 9.
    EXPECT_EQ(SaveExtension::Load("other", fallback).Level, 9);
    ASSERT_TRUE(SaveExtension::Save(fallback, "other"));
    EXPECT_EQ(t->settings().get("other"), std::optional<std::string>(R"({"Level":9})"));
    t->settings().set("other", R"({"Coins":1})");
    EXPECT_EQ(SaveExtension::Load("other", fallback).Level, 0); // a new record, not the default
}

} // namespace
} // namespace fwtest

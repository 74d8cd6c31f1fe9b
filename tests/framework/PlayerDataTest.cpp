// The stored player record: its text forms, unreadable texts, and when it is written.

#include "FrameworkFixture.h"

#include "framework/PlayerDataInstaller.h"
#include "framework/SaveExtension.h"

using namespace Vantrel;

namespace fwtest {
namespace {

class PlayerDataTest : public FrameworkTest {};

struct StoredCase {
    const char* text;  // null: nothing stored
    int level;
    bool warned;
};

TEST_F(PlayerDataTest, StoredTextsGiveTheLevelOrLevelZeroWithOneWarning) {
    const StoredCase cases[] = {
        {nullptr, 0, false},
        {R"({"Level":7})", 7, false},
        {R"({})", 0, false},
        {R"({"Level":7,"Coins":12,"Name":"x"})", 7, false},
        {R"( { "Level" : 2147483647 } )", 2147483647, false},
        {R"({"Level":-2147483648})", -2147483648, false},
        {R"({"Level":7.0})", 7, false},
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
        if (c.text)
            t->settings().set("saveKey", c.text);
        else
            t->settings().remove("saveKey");
        PlayerData record;
        SaveExtension::Override("saveKey", record);
        EXPECT_EQ(record.Level, c.level);
        EXPECT_EQ(logCount("'saveKey'"), c.warned ? 1u : 0u);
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
    EXPECT_EQ(logCount("Stored value under 'saveKey' cannot be read"), 1u);
    EXPECT_EQ(t->settings().get("saveKey"), std::optional<std::string>(R"({"Level":"seven"})"));
    Bootstrap::SaveGame();
    EXPECT_EQ(t->settings().get("saveKey"), std::optional<std::string>(R"({"Level":0})"));
}

TEST_F(PlayerDataTest, AWonLevelIsStoredByTheRestartOnly) {
    t->settings().set("saveKey", R"({"Level":3})");
    start(scene(state("Menu", "", sys("Probe1"))));
    auto* data = component<PlayerDataInstaller>("Framework").data.get();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data, component<P1>("MenuState/Probe1").playerRecord().get());  // one live record
    data->Level = 4;
    step(5);
    EXPECT_EQ(t->settings().get("saveKey"), std::optional<std::string>(R"({"Level":3})"));

    Bootstrap::GameRestart(0);
    EXPECT_EQ(t->settings().get("saveKey"), std::optional<std::string>(R"({"Level":4})"));
    step(2);
    EXPECT_EQ(component<P1>("MenuState/Probe1").playerRecord()->Level, 4);
}

TEST_F(PlayerDataTest, LoadReadsANewRecordOrGivesTheDefault) {
    PlayerData fallback;
    fallback.Level = 9;
    EXPECT_EQ(SaveExtension::Load("other", fallback).Level, 9);
    ASSERT_TRUE(SaveExtension::Save(fallback, "other"));
    EXPECT_EQ(t->settings().get("other"), std::optional<std::string>(R"({"Level":9})"));
    t->settings().set("other", R"({"Coins":1})");
    EXPECT_EQ(SaveExtension::Load("other", fallback).Level, 0);  // a new record, not the default
}

} // namespace
} // namespace fwtest

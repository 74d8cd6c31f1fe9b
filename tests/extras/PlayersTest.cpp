// Local player joining: which device joins when, in what order, with which colour and number;
// colour changes and removals; the "UpdatePlayersList" message; the names list; the list view.

#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/input/Input.h"
#include "tests/support/TestWorld.h"
#include "engine/ui/Text.h"
#include "extras/ExtrasTypes.h"
#include "extras/Players.h"
#include "extras/PlayersNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace engine;
using namespace ironroad;
using nlohmann::json;

namespace {

// Receives "UpdatePlayersList" and remembers the list size at each call.
class ListWatcher : public Component {
    IRONROAD_CLASS(ListWatcher, Component)
public:
    // The registered name has to equal the message that Players sends; otherwise the message finds
    // no receiver and is logged as an error.
    static void bind(ClassBuilder<ListWatcher>& c) { c.method("UpdatePlayersList", &ListWatcher::UpdatePlayersList); }
    // Looks for Players on its own object, so the two must sit together. The size is read during
    // the call, which shows whether the list was already changed when the message went out.
    void UpdatePlayersList() { sizes.push_back(find<Players>()->PlayersList.size()); }
    std::vector<std::size_t> sizes;
};

const Color kRed{1, 0, 0, 1}, kOrange{1, 0.415f, 0, 1}, kYellow{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
const Color kWhite{1, 1, 1, 1}, kBlack{0, 0, 0, 1};

// Fixture for a lobby with eight pads and two key sets. players and watcher are null until load()
// runs, but padsPress() needs neither, so a test with its own scene can still use it.
class PlayersTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerExtrasTypes();
        registerClass<ListWatcher>();
        input = &t->addModule(std::make_unique<Input>());
        input->loadSetup(std::filesystem::path(IRONROAD_DEFAULT_ASSETS) / "input.json");
    }
    void load(bool withReceiver = true, int maxPlayers = 8) {
        json components = {
            {{"class", "Players"},
             {"MaxPlayersCount", maxPlayers},
             {"PlayerControllers",
              {{{"Key", {"W", "Up"}}, {"PlayerControllerName", "Keys WASD"}}, {{"Key", {"I"}}, {"PlayerControllerName", "Keys IJKL"}}}}}};
        // Without this component there is nothing to receive the message, and watcher must not be
        // used.
        if (withReceiver) components.push_back({{"class", "ListWatcher"}});
        t.loadInline(json{{"objects", {{{"name", "Lobby"}, {"components", components}}}}});
        players = &t.component<Players>("Lobby");
        watcher = t.object("Lobby").find<ListWatcher>();
        t.step();
    }
    // The device types in list order. Pad n has type n - 1, so pads 1 to 8 are 0 to 7, and the key
    // sets follow as 8 and 9.
    std::vector<int> types() const {
        std::vector<int> out;
        for (const Player& p : players->PlayersList) out.push_back(p.PlayerControllerType);
        return out;
    }
    // Presses and releases pad buttons so that each pad joins in the next frame.
    void padsPress(std::initializer_list<int> pads) {
        for (int p : pads) input->padButton(p, PadButton::A, true);
        t.step();
        // The release gets a step of its own, so that a later press of the same pad counts as a
        // new one.
        for (int p : pads) input->padButton(p, PadButton::A, false);
        t.step();
    }

    TestWorld t;
    Input* input = nullptr;
    Players* players = nullptr;
    ListWatcher* watcher = nullptr;
};

// The size of the deflection counts, not its direction: 0.15 is too little and -0.25 is enough. A
// device that is already listed is not added again, whichever of its controls is used.
TEST_F(PlayersTest, APadJoinsOnceItsAxisPassesTheThresholdAndOnlyOnce) {
    load();
    input->padAxis(1, PadAxis::LeftX, 0.15f);
    t.step();
    EXPECT_TRUE(players->PlayersList.empty());
    input->padAxis(1, PadAxis::LeftX, -0.25f);
    t.step();
    ASSERT_EQ(players->PlayersList.size(), 1u);
    const Player& p = players->PlayersList[0];
    EXPECT_EQ(p.PlayerNumber, 0);
    EXPECT_EQ(p.PlayerControllerType, 0);
    EXPECT_EQ(p.PlayerControllerName, "Joystick 1");
    EXPECT_EQ(p.PlayerColor, kRed);
    EXPECT_EQ(watcher->sizes, std::vector<std::size_t>{1});

    // Holding the stick and pressing its buttons again adds nobody and announces nothing.
    t.step(3);
    input->padButton(1, PadButton::RightShoulder, true);
    input->padAxis(1, PadAxis::RightTrigger, 1);
    t.step(2);
    EXPECT_EQ(players->PlayersList.size(), 1u);
    EXPECT_EQ(watcher->sizes.size(), 1u);
}

TEST_F(PlayersTest, EveryPadControlCanJoinAndAHeldButtonOnlyCountsInItsFirstFrame) {
    load();
    input->padButton(3, PadButton::DPadUp, true);       // DPadY 3
    input->padAxis(4, PadAxis::LeftTrigger, 0.5f);      // TriggerL 4
    input->padButton(5, PadButton::Y, true);            // ButtonY 5
    input->padButton(6, PadButton::LeftShoulder, true); // LB 6
    t.step();
    EXPECT_EQ(types(), (std::vector<int>{2, 3, 4, 5}));
    // The argument is an element of the list it is removed from, so the reference no longer stands
    // for pad 5 after the call. The held Y must not bring the pad back during the next two steps,
    // because only the first frame of a press counts.
    players->RemovePlayer(players->PlayersList[2]); // pad 5 leaves while its button stays held
    t.step(2);
    EXPECT_EQ(types(), (std::vector<int>{2, 3, 5}));
    input->padButton(5, PadButton::Y, false);
    t.step();
    input->padButton(5, PadButton::Y, true); // a new press joins again
    t.step();
    // The pad returns at the end of the list, not in its old place.
    EXPECT_EQ(types(), (std::vector<int>{2, 3, 5, 4}));
}

// The order of the calls is deliberately mixed: set 1 before set 0 and pad 2 before pad 1. The
// list still comes out as pads by number, then key sets by index. Each join sends its own message,
// so one frame gives the sizes 1, 2, 3, 4.
TEST_F(PlayersTest, PadsThenKeySetsJoinInThatOrderWithinOneFrame) {
    load();
    input->key("I", true);  // key set 1
    input->key("Up", true); // key set 0, its second key
    input->padButton(2, PadButton::B, true);
    input->padButton(1, PadButton::DPadRight, true); // DPadX 1
    t.step();
    EXPECT_EQ(types(), (std::vector<int>{0, 1, 8, 9}));
    EXPECT_EQ(players->PlayersList[2].PlayerControllerName, "Keys WASD");
    EXPECT_EQ(players->PlayersList[3].PlayerControllerName, "Keys IJKL");
    EXPECT_EQ(players->PlayersList[0].PlayerColor, kRed);
    EXPECT_EQ(players->PlayersList[1].PlayerColor, kOrange);
    EXPECT_EQ(players->PlayersList[2].PlayerColor, kYellow);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(players->PlayersList[static_cast<std::size_t>(i)].PlayerNumber, i);
    EXPECT_EQ(watcher->sizes, (std::vector<std::size_t>{1, 2, 3, 4}));
}

TEST_F(PlayersTest, TheNinthDeviceFindsTheListFull) {
    load();
    padsPress({1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_EQ(players->PlayersList.size(), 8u);
    EXPECT_EQ(players->PlayersList[7].PlayerColor, players->palette()[7]); // pink
    // A ninth device is ignored while the list is at its limit of 8, and no message is sent for
    // it.
    input->key("W", true);
    t.step();
    EXPECT_EQ(players->PlayersList.size(), 8u);
    EXPECT_EQ(watcher->sizes.size(), 8u);
}

TEST_F(PlayersTest, RemovalsFreeColoursButNumbersAreNeverReused) {
    load();
    padsPress({1, 2, 3});
    // An int argument is a PlayerNumber, not a position in the list. After this the numbers are 1
    // and 2, and the next joiner gets the list size, 2, so numbers are not unique.
    players->RemovePlayer(0); // the red player
    EXPECT_EQ(types(), (std::vector<int>{1, 2}));
    padsPress({4});
    ASSERT_EQ(players->PlayersList.size(), 3u);
    const Player& joiner = players->PlayersList[2];
    EXPECT_EQ(joiner.PlayerColor, kRed);
    EXPECT_EQ(joiner.PlayerNumber, 2); // the list size: the same number as the player already listed
    EXPECT_EQ(players->PlayersList[1].PlayerNumber, 2);

    std::size_t announced = watcher->sizes.size();
    players->RemovePlayer(42); // nobody: announced anyway
    EXPECT_EQ(players->PlayersList.size(), 3u);
    EXPECT_EQ(watcher->sizes.size(), announced + 1);
    // The numbers are 1, 2, 2 for the types 1, 2, 3. Only the first match goes, which leaves the
    // types 1 and 3.
    players->RemovePlayer(2); // the first listed with number 2 only
    EXPECT_EQ(types(), (std::vector<int>{1, 3}));
}

TEST_F(PlayersTest, ColourChangeMovesToTheNextFreeColourWrappingAndKeepsItWhenAllAreTaken) {
    // The limit of 12 is above the ten devices, so the colours run out before the places do.
    load(true, 12);
    padsPress({1, 2, 3});
    // A reference, so the colour change shows up here directly. It is not used after more players
    // join, since a growing list may move its elements.
    Player& second = players->PlayersList[1];
    players->PlayerColorChange(second); // orange -> past yellow (taken) -> green
    EXPECT_EQ(second.PlayerColor, players->palette()[3]);

    // From white with black taken: wraps to the first free colour.
    players->PlayersList[0].PlayerColor = kWhite;
    players->PlayersList[2].PlayerColor = kBlack;
    players->PlayerColorChange(players->PlayersList[0]);
    EXPECT_EQ(players->PlayersList[0].PlayerColor, kRed);

    // A colour from outside the palette starts the search at red.
    players->PlayersList[0].PlayerColor = {0.5f, 0.5f, 0.5f, 1};
    players->PlayerColorChange(players->PlayersList[0]);
    EXPECT_EQ(players->PlayersList[0].PlayerColor, kRed);

    // Ten devices, ten colours: the tenth joiner is black and, with all taken, stays black unannounced.
    players->PlayersList[2].PlayerColor = kYellow;
    // Red, green and yellow are in use. The five pads take orange and the palette entries 4 to 7,
    // which leaves white for the W key set and black for the last device.
    padsPress({4, 5, 6, 7, 8});
    input->key("W", true);
    t.step();
    ASSERT_EQ(players->PlayersList.size(), 9u);
    EXPECT_EQ(players->PlayersList[8].PlayerColor, kWhite);
    std::size_t announced = watcher->sizes.size();
    input->key("I", true);
    t.step();
    ASSERT_EQ(players->PlayersList.size(), 10u);
    EXPECT_EQ(players->PlayersList[9].PlayerColor, kBlack);
    EXPECT_EQ(watcher->sizes.size(), announced);
}

TEST_F(PlayersTest, WithoutAReceiverTheMessageIsAnErrorAndThePlayerStillJoins) {
    load(false);
    padsPress({1});
    EXPECT_EQ(players->PlayersList.size(), 1u);
    // The failed message is only logged, with the name of the object it was sent to; the join
    // itself stands.
    EXPECT_TRUE(t.log().contains("Message 'UpdatePlayersList' sent to 'Lobby' has no receiver"));
}

TEST(PlayersNamesTest, TakingEveryNameGivesEachOnceAndDrawingWithoutTakingRepeats) {
    TestWorld t;
    registerExtrasTypes();
    PlayersNames& names = t->createObject("Names").add<PlayersNames>();
    ASSERT_EQ(names.names().size(), 64u);
    // Copied before any name is taken, because names() shrinks as they are handed out.
    std::set<std::string> fixed(names.names().begin(), names.names().end());
    EXPECT_EQ(fixed.size(), 64u);
    EXPECT_EQ(fixed.count(""), 0u);

    // A fixed seed makes the draws the same in every run, so the check for repeats does not depend
    // on luck.
    sharedRandom().setSeed(5);
    std::set<std::string> drawn;
    for (int i = 0; i < 64; ++i) drawn.insert(names.Names(false));
    EXPECT_LT(drawn.size(), 64u); // 64 draws with replacement repeat (all distinct: about 1e-27)
    EXPECT_EQ(names.names().size(), 64u);

    std::set<std::string> taken;
    for (int i = 0; i < 64; ++i) taken.insert(names.Names(true));
    // 64 draws that fill a set equal to all 64 names mean that none came twice.
    EXPECT_EQ(taken, fixed);
    EXPECT_TRUE(names.names().empty());
    // Drawing from an empty list is allowed: it returns an empty string and logs a message instead
    // of throwing.
    EXPECT_EQ(names.Names(true), "");
    EXPECT_TRUE(t.log().contains("every name has been handed out"));
}

// Row i shows the player at position i, and rows without a player show emptyText. The scene is
// built here because it needs the names and view components that load() does not add. The lobby
// sets no key sets, so the players come from pads.
TEST_F(PlayersTest, TheListViewShowsEachPlayerInItsColour) {
    json lobby = {{"name", "Lobby"},
                  {"components",
                   {{{"class", "Players"}},
                    {{"class", "PlayersNames"}},
                    {{"class", "PlayersListView"},
                     {"labels", {{{"ref", "Lobby/Row0"}}, {{"ref", "Lobby/Row1"}}, {{"ref", "Lobby/Row2"}}}},
                     {"emptyText", "Join!"}}}},
                  {"children",
                   {{{"name", "Row0"}, {"components", {{{"class", "Text"}}}}},
                    {{"name", "Row1"}, {"components", {{{"class", "Text"}}}}},
                    {{"name", "Row2"}, {"components", {{{"class", "Text"}}}}}}}};
    t.loadInline(json{{"objects", {lobby}}});
    t.step();
    auto& row0 = t.component<Text>("Lobby/Row0");
    auto& row1 = t.component<Text>("Lobby/Row1");
    EXPECT_EQ(row0.text, "Join!");
    padsPress({2});
    // The first player has number 0 in the list but is displayed as P1.
    EXPECT_NE(row0.text.find("P1"), std::string::npos) << row0.text;
    EXPECT_NE(row0.text.find("Joystick 2"), std::string::npos) << row0.text;
    EXPECT_EQ(row0.color, kRed);
    EXPECT_EQ(row1.text, "Join!");
    // A copy, since row0 is a reference to the live text and would otherwise be compared with
    // itself.
    std::string firstName = row0.text;
    padsPress({5});
    EXPECT_EQ(row0.text, firstName); // a player keeps the name drawn on joining
    EXPECT_EQ(row1.color, kOrange);
    EXPECT_EQ(t.component<Text>("Lobby/Row2").text, "Join!");
}

} // namespace

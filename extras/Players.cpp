/*
 * Turns device activity into entries of PlayersList. onFrame polls pads and key sets and calls
 * AddPlayer, which appends a black record and passes it to PlayerColorChange; that picks a free
 * colour and then announces the list. The RemovePlayer overloads edit the list and announce it
 * themselves. A device is known throughout by its controller type, while pads_ caches the input
 * ids so that names are not looked up each frame.
 */
#include "extras/Players.h"

#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/input/Input.h"
#include "extras/NamedMessage.h"

#include <algorithm>
#include <cmath>

namespace ironroad {
namespace {

// The position here is the index into PadIds::axes, so the table needs kPadAxes entries. The
// trailing space belongs to the name: "DPadX " and pad 3 give "DPadX 3".
constexpr const char* kAxisPrefixes[] = {"DPadX ",       "DPadY ",       "TriggerL ",   "TriggerR ",
                                         "RightStickX ", "RightStickY ", "LeftStickX ", "LeftStickY "};
constexpr const char* kButtonPrefixes[] = {"ButtonA ", "ButtonB ", "ButtonX ", "ButtonY ", "LB ", "RB "};
constexpr int kPads = 8;
// Equal to kPads so that the two ranges cannot meet: pad 8 has type 7 and key set 0 has type 8.
constexpr int kFirstKeySetType = 8;

} // namespace

void Player::bind(engine::ClassBuilder<Player>& c) {
    c.field("PlayerNumber", &Player::PlayerNumber);
    c.field("PlayerControllerType", &Player::PlayerControllerType);
    c.field("PlayerControllerName", &Player::PlayerControllerName);
    c.field("PlayerColor", &Player::PlayerColor);
}

void PlayerController::bind(engine::ClassBuilder<PlayerController>& c) {
    c.field("Key", &PlayerController::Key);
    c.field("PlayerControllerName", &PlayerController::PlayerControllerName);
}

void Players::bind(engine::ClassBuilder<Players>& c) {
    c.field("PlayersList", &Players::PlayersList);
    c.field("PlayerControllers", &Players::PlayerControllers);
    c.field("MaxPlayersCount", &Players::MaxPlayersCount);
    c.method("AddPlayer", &Players::AddPlayer);
    // The cast picks the int overload; the bare name would be ambiguous.
    c.method("RemovePlayer", static_cast<void (Players::*)(int)>(&Players::RemovePlayer));
}

void Players::buildPalette() {
    // The order matters: PlayerColorChange walks it forwards, and black, the colour a new player
    // starts with, has to stay last for that player's search to begin at red.
    AllColors = {
        {1, 0, 0, 1},                           // red
        {1, 0.415f, 0, 1},                      // orange
        {1, 235.0f / 255.0f, 4.0f / 255.0f, 1}, // yellow
        {0, 1, 0, 1},                           // green
        {0, 1, 1, 1},                           // cyan
        {0, 0, 1, 1},                           // blue
        {0.47f, 0, 1, 1},                       // violet
        {1, 0, 0.862f, 1},                      // pink
        {1, 1, 1, 1},                           // white
        {0, 0, 0, 1},                           // black
    };
}

void Players::onCreated() {
    buildPalette();
    // Without the clamp a negative maximum would become a huge size_t and reserve would throw.
    PlayersList.reserve(static_cast<std::size_t>(std::max(MaxPlayersCount, 0)));
}

void Players::onFirstRun() { resolveInputNames(); }

void Players::resolveInputNames() {
    engine::Input* input = world().module<engine::Input>();
    // Eight entries exist after this even without an Input module, so an empty pads_ in onFrame
    // means that the names were never resolved.
    pads_.assign(kPads, {});
    std::vector<std::string> missing;
    for (int p = 0; p < kPads; ++p) {
        std::string number = std::to_string(p + 1);
        PadIds& ids = pads_[static_cast<std::size_t>(p)];
        ids.name = "Joystick " + number;
        for (int a = 0; a < kPadAxes; ++a) {
            std::string name = kAxisPrefixes[a] + number;
            ids.axes[static_cast<std::size_t>(a)] = input ? input->axisId(name) : -1;
            if (input && ids.axes[static_cast<std::size_t>(a)] < 0) missing.push_back("axis '" + name + "'");
        }
        for (int b = 0; b < kPadButtons; ++b) {
            std::string name = kButtonPrefixes[b] + number;
            ids.buttons[static_cast<std::size_t>(b)] = input ? input->buttonId(name) : -1;
            if (input && ids.buttons[static_cast<std::size_t>(b)] < 0) missing.push_back("button '" + name + "'");
        }
    }
    // Gathered into one line for all pads: three missing names log the first one and "(and 2
    // more)".
    if (!missing.empty())
        engine::log::error(engine::formatText(
            "Players on '{0}': the input set-up has no {1}{2}; those controls read as 0",
            {object().path(), missing.front(), missing.size() > 1 ? " (and " + std::to_string(missing.size() - 1) + " more)" : ""}));
}

void Players::onFrame() {
    engine::Input* input = world().module<engine::Input>();
    if (!input) {
        if (!inputMissingReported_)
            engine::log::error(engine::formatText("Players on '{0}': the world has no Input module; nobody can join", {object().path()}));
        inputMissingReported_ = true;
        return;
    }
    if (pads_.empty()) resolveInputNames();

    for (int p = 0; p < kPads; ++p) {
        const PadIds& ids = pads_[static_cast<std::size_t>(p)];
        bool active = false;
        // An axis counts for as long as it is deflected, so a held stick calls AddPlayer every
        // frame; the test there for a device already listed drops the repeats.
        for (int id : ids.axes) active = active || std::fabs(input->axis(id)) > kAxisThreshold;
        for (int id : ids.buttons) active = active || input->buttonWentDown(id);
        if (active) AddPlayer(p, ids.name);
    }
    for (std::size_t i = 0; i < PlayerControllers.size(); ++i) {
        const PlayerController& set = PlayerControllers[i];
        // Key set 2 joins as type 10. A second key of the same set going down in this frame
        // changes nothing, as its type is listed by then.
        for (engine::KeyCode key : set.Key)
            if (input->keyWentDown(key)) AddPlayer(static_cast<int>(i) + kFirstKeySetType, set.PlayerControllerName);
    }
}

void Players::AddPlayer(int PlayerControllerType, const std::string& PlayerControllerName) {
    // Compared as signed ints, so a maximum of 0 or below counts as full.
    if (static_cast<int>(PlayersList.size()) >= MaxPlayersCount) return;
    for (const Player& p : PlayersList)
        if (p.PlayerControllerType == PlayerControllerType) return; // each device joins once
    Player player;
    player.PlayerNumber = static_cast<int>(PlayersList.size());
    player.PlayerControllerType = PlayerControllerType;
    player.PlayerControllerName = PlayerControllerName;
    player.PlayerColor = {0, 0, 0, 1};
    PlayersList.push_back(std::move(player));
    // The player is listed before it gets its colour because PlayerColorChange announces, and
    // receivers read PlayersList. Passing back() rather than the moved-from local puts the colour
    // into the stored record.
    PlayerColorChange(PlayersList.back());
}

// A listed player counts its own colour as taken too, which is what moves PlayerColorChange on to
// a different one.
bool Players::colorTaken(const engine::Color& c) const {
    return std::any_of(PlayersList.begin(), PlayersList.end(), [&](const Player& p) { return p.PlayerColor == c; });
}

void Players::PlayerColorChange(Player& CurrentPlayer) {
    if (AllColors.empty()) buildPalette(); // called before the component was created
    int last = static_cast<int>(AllColors.size()) - 1;
    auto it = std::find(AllColors.begin(), AllColors.end(), CurrentPlayer.PlayerColor);
    // A colour from outside the palette starts the search at its beginning.
    int k = it == AllColors.end() ? 0 : static_cast<int>(it - AllColors.begin());
    // For black this skips a pointless look at the last entry. A red player starts at index 0,
    // finds its own red taken and, if orange is taken as well, ends at yellow.
    int start = k == last ? 0 : k;
    auto tryRange = [&](int from) {
        for (int j = from; j <= last; ++j) {
            const engine::Color& c = AllColors[static_cast<std::size_t>(j)];
            if (!colorTaken(c)) {
                CurrentPlayer.PlayerColor = c;
                announce();
                return true;
            }
        }
        return false;
    };
    // The second pass wraps round: a pink player (index 7) with white and black taken goes on to
    // red if that is free. When both passes fail, the colour stays and nothing is announced.
    if (!tryRange(start)) tryRange(0);
}

void Players::RemovePlayer(int PlayerNumber) {
    auto it = std::find_if(PlayersList.begin(), PlayersList.end(), [&](const Player& p) { return p.PlayerNumber == PlayerNumber; });
    if (it != PlayersList.end()) PlayersList.erase(it);
    announce();
}

void Players::RemovePlayer(const Player& player) {
    const Player* data = PlayersList.data();
    // A reference into the list is removed by position, which is exact even if another entry has
    // equal fields; any other record is matched by value. After the erase, a reference into the
    // list no longer denotes the removed player, so it must not be read again.
    if (!PlayersList.empty() && &player >= data && &player < data + PlayersList.size()) {
        PlayersList.erase(PlayersList.begin() + (&player - data));
    } else {
        auto it = std::find_if(PlayersList.begin(), PlayersList.end(), [&](const Player& p) {
            return p.PlayerNumber == player.PlayerNumber && p.PlayerControllerType == player.PlayerControllerType &&
                   p.PlayerControllerName == player.PlayerControllerName && p.PlayerColor == player.PlayerColor;
        });
        if (it != PlayersList.end()) PlayersList.erase(it);
    }
    announce();
}

// Receivers run inside this call, so the list must be in its final state beforehand.
void Players::announce() { NamedMessage::send(object(), "UpdatePlayersList"); }

} // namespace ironroad

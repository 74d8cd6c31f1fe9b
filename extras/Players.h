#pragma once
// Local player joining: watches game pads 1..8 and the authored keyboard key sets, and
// whoever presses something on a device that has not joined yet joins as a new player with
// the next free colour of the palette. Every change of the list is announced by the message
// "UpdatePlayersList" to the behaviours on the same object (a receiver is required: without
// one the log gets an error). Self-contained: nothing else calls it.
//
// Every frame, in order:
//   1. pads 1..8: a pad joins (type N-1, "Joystick N") when any of its axes "DPadX N",
//      "DPadY N", "TriggerL N", "TriggerR N", "RightStickX N", "RightStickY N", "LeftStickX N",
//      "LeftStickY N" reads above 0.2 in magnitude, or any of its buttons "ButtonA N",
//      "ButtonB N", "ButtonX N", "ButtonY N", "LB N", "RB N" went down this frame;
//   2. key sets in list order, keys in list order: a key that went down this frame joins
//      (type 8 + set index, the set's name).
// The names are read from the input set-up (assets/input.json); missing ones read as 0 and
// are reported once. Needs the world's Input module.

#include "engine/Color.h"
#include "engine/Component.h"
#include "extras/Player.h"
#include "extras/PlayerController.h"

#include <array>
#include <string>
#include <vector>

namespace ironroad {

class Players : public engine::Component {
    IRONROAD_CLASS(Players, engine::Component)
public:
    static void bind(engine::ClassBuilder<Players>& c);

    /// The joined players in joining order.
    std::vector<Player> PlayersList;
    std::vector<PlayerController> PlayerControllers;
    int MaxPlayersCount = 8;

    /// Joins a player for a device, unless the list is full or the device has joined already.
    void AddPlayer(int PlayerControllerType, const std::string& PlayerControllerName);
    /// Gives the player the next free palette colour after its own (a new, black player: the
    /// first free one), wrapping round; keeps its colour when all are taken. Announces a change.
    void PlayerColorChange(Player& CurrentPlayer);
    /// Removes the first listed player with that number; announces the list either way.
    void RemovePlayer(int PlayerNumber);
    /// Removes that player (a listed one, or the listed player equal to it); announces the list.
    void RemovePlayer(const Player& player);

    /// The palette: red, orange, yellow, green, cyan, blue, violet, pink, white, black.
    const std::vector<engine::Color>& palette() const { return AllColors; }

    static constexpr float kAxisThreshold = 0.2f;

protected:
    void onCreated() override;
    void onFirstRun() override;
    void onFrame() override;

private:
    static constexpr int kPadAxes = 8, kPadButtons = 6;
    void buildPalette();
    void resolveInputNames();
    void announce();
    bool colorTaken(const engine::Color& c) const;

    std::vector<engine::Color> AllColors;
    struct PadIds {
        std::array<int, kPadAxes> axes{};
        std::array<int, kPadButtons> buttons{};
        std::string name; // "Joystick N"
    };
    std::vector<PadIds> pads_;
    bool inputMissingReported_ = false;
};

} // namespace ironroad

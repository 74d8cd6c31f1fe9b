#pragma once
// One joined local player (a plain record kept in Players::PlayersList).

#include "engine/ClassRegistry.h"
#include "engine/Color.h"

#include <string>

namespace ironroad {

struct Player : engine::Object {
    IRONROAD_CLASS(Player, engine::Object)
public:
    static void bind(engine::ClassBuilder<Player>& c);

    /// The size of the list when the player joined (0 for the first); never renumbered, so a
    /// later joiner may share it with a player still listed.
    int PlayerNumber = 0;
    /// The device: 0..7 for game pads 1..8, 8 + i for key set i of Players::PlayerControllers.
    int PlayerControllerType = 0;
    /// "Joystick N" for pad N, the key set's name for a keyboard.
    std::string PlayerControllerName;
    /// Black until a colour is given on joining.
    engine::Color PlayerColor{0, 0, 0, 1};
};

} // namespace ironroad

#pragma once
// One keyboard key set that local players can join with (authored in Players::PlayerControllers).

#include "engine/ClassRegistry.h"
#include "engine/input/KeyCode.h"

#include <string>
#include <vector>

namespace ironroad {

struct PlayerController : engine::Object {
    IRONROAD_CLASS(PlayerController, engine::Object)
public:
    static void bind(engine::ClassBuilder<PlayerController>& c);

    /// Pressing any of these keys joins a player with this set; authored by key name ("W", "Space").
    std::vector<engine::KeyCode> Key;
    /// The PlayerControllerName that a player joining with these keys gets.
    std::string PlayerControllerName;
};

} // namespace ironroad

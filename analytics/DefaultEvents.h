#pragma once

#include <string_view>

namespace Tessavo {

/// Names of the custom events the package understands.
struct DefaultEvents {
    DefaultEvents() = delete;
    /// Reports the player's level; its value is sent as the level piece of later events.
    static constexpr std::string_view Level = "level";
};

} // namespace Tessavo

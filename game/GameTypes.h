#pragma once

namespace ironroad {

/// Registers every class of the game (systems, components, screens, signals).
void registerGameTypes();

} // namespace ironroad

#pragma once
// The extras library: local player joining (Players, PlayersNames) and the truck controller
// with its small behaviours (Truck_Controller, VibrationEX, AutoDestroy). Self-contained
// components that a scene may place on its own; nothing in the game calls them.

namespace ironroad {

/// Registers the classes of the extras library (idempotent). Needs engine::registerEngineTypes().
void registerExtrasTypes();

} // namespace ironroad

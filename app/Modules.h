#pragma once
// The platform modules of a game world, in frame order.

namespace engine {
class World;
}

namespace ironroad {

struct Options;

/// Adds the modules every run needs, in this order: input, HTTP, audio, physics, the camera rig,
/// the UI, and the renderer when a GL context is current (window, or headless with a screenshot);
/// then applies the player's stored settings (GameSettings).
/// Throws engine::LoadError when input.json or physics.json is malformed, std::runtime_error
/// when the renderer cannot set up.
void installModules(engine::World& world, const Options& options);

} // namespace ironroad

#pragma once
// What --validate checks. Every scene of scenes.json is built off to the side as a load builds
// it (engine::DetachedTree), every template under templates/ as a scene that places it, and
// every resource under resources/ is loaded: each file that does not build gives its first
// fault. Then the validators of validators() run on every scene that built, reading the objects
// the scene builder made (and the templates their fields name, built the same way).

#include <string>
#include <vector>

namespace engine {
class ValidatorList;
class World;
} // namespace engine

namespace ironroad {

/// The one list --validate runs: the framework's checks, then the game's.
const engine::ValidatorList& validators();

/// Every fault found, one line each: the files that do not build, then the validators' findings.
std::vector<std::string> validateAll(engine::World& world);
/// The scenes alone: each scene's build fault, or what the validators find in it.
void checkScenes(engine::World& world, std::vector<std::string>& faults);

} // namespace ironroad

#pragma once
// What --validate checks. Every scene of scenes.json is built off to the side as a load builds
// it (engine::DetachedTree), every template under templates/ as a scene that places it, and
// every resource under resources/ is loaded: each file that does not build gives its first
// fault (a template named by a field is not built inside the file that names it, only on its
// own, so its fault cannot stand in for the naming file's). Then the validators of
// validators() run on every scene that built, reading the objects the scene builder made (and
// the templates their fields name, built the same way).

#include <string>
#include <vector>

namespace engine {
class ValidatorList;
class World;
} // namespace engine

namespace ironroad {

/// The one list --validate runs: the framework's checks, then the game's.
const engine::ValidatorList& validators();

/// Every fault found, once each: the files that do not build, then the validators' findings.
/// A template a field names is checked on its own, so its fault stands beside the naming
/// file's own rather than in its place.
std::vector<std::string> validateAll(engine::World& world);
/// `faults` in their order without repeats (a template used by many files fails the same way in each).
std::vector<std::string> onceEach(std::vector<std::string> faults);
/// The scenes alone: each scene's build fault, or what the validators find in it.
void checkScenes(engine::World& world, std::vector<std::string>& faults);

} // namespace ironroad

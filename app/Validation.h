#pragma once
// What --validate checks. The built-in check loads every scene of scenes.json, every template
// under templates/ and every resource under resources/ in a dry run (World::checkScene) and
// reports the first fault of each file. Game code adds its own checks with addValidator();
// they run after the built-in one, in the order added.

#include <functional>
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace ironroad {

/// Appends one line per fault found to `faults` (file, object, field and what was expected).
using Validator = std::function<void(engine::World& world, std::vector<std::string>& faults)>;

void addValidator(Validator validator);
/// The built-in check followed by every added one. A validator that throws adds its message
/// as one more fault; the others still run.
std::vector<std::string> validateAll(engine::World& world);
/// The built-in check alone.
void checkAuthoredData(engine::World& world, std::vector<std::string>& faults);

} // namespace ironroad

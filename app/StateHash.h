#pragma once
// Fingerprints that a replay compares: the game's state at a level's end, by part, and the
// assets folder a run played with, as engine::Fnv1a fingerprints.

#include "engine/Hash.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class World;
}

namespace ironroad {

using engine::Fnv1a;

struct StateHash {
    /// Every object's name, activity and local position, rotation and scale, depth first.
    std::uint64_t transforms = 0;
    /// Enemies' health and every armour piece's remaining hits.
    std::uint64_t health = 0;
    /// The player record (the level index).
    std::uint64_t record = 0;
    /// The shared generator's state.
    std::uint64_t random = 0;
    /// The transforms part split by top-level object, in the world's order: names the first
    /// object that differs.
    std::vector<std::pair<std::string, std::uint64_t>> objects;

    /// The first part that differs from `recorded` ("transforms of object 'Truck' (the 3rd
    /// top-level object)", "health", ...); "" when they are the same.
    std::string firstDifference(const StateHash& recorded) const;
};

StateHash hashGameState(engine::World& world);

/// "transforms H health H record H random H", each H 16 hex digits.
std::string stateText(const StateHash& h);

/// Every regular file under `folder`: relative path (with '/') and bytes, in path order.
/// std::runtime_error naming the file that cannot be read.
std::uint64_t hashFolder(const std::filesystem::path& folder);

} // namespace ironroad

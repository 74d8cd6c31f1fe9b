#pragma once
// Fingerprints that a replay compares: the game's state at a level's end, by part, and the
// assets folder a run played with. FNV-1a (64 bits): fast, and enough to tell two runs apart;
// it is no defence against a forged file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class World;
}

namespace ironroad {

/// 64-bit FNV-1a, fed piece by piece.
class Fnv1a {
public:
    void bytes(const void* data, std::size_t size);
    void text(std::string_view s) { bytes(s.data(), s.size()), bytes("", 1); }
    template <class T> void value(const T& v) { bytes(&v, sizeof v); }
    std::uint64_t digest() const { return h_; }

private:
    std::uint64_t h_ = 0xcbf29ce484222325ull;
};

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

/// Every regular file under `folder`: relative path (with '/') and bytes, in path order.
/// std::runtime_error naming the file that cannot be read.
std::uint64_t hashFolder(const std::filesystem::path& folder);

} // namespace ironroad

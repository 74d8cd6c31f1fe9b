#pragma once
// The shared pseudo-random generator. Deterministic for a seed on every machine (its own
// generator and its own draws, no standard-library distributions). The generator is PCG32
// (XSH RR: 64-bit state, 32-bit output); setSeed(s) gives the same sequence everywhere.

#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 0x1234567u) { setSeed(seed); }
    void setSeed(std::uint64_t seed);

    /// Whole number in [min, max), every value equally likely (a draw that would bias the
    /// result is drawn again, so usually one draw); returns min without drawing when max <= min.
    int range(int min, int max);
    /// Number in [min, max] (both ends reachable); returns min without drawing when max <= min. One draw.
    float range(float min, float max);
    /// Number in [0, 1]. One draw.
    float value();
    /// Raw 32 bits. One draw.
    std::uint32_t next();

private:
    std::uint64_t state_ = 0;
    std::uint64_t inc_ = 0;
};

/// The process-wide generator that game code draws from (seeded by --seed).
Random& sharedRandom();

} // namespace engine

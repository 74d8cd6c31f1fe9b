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

    /// Whole number in [min, max). One draw, always one step of the generator, also when
    /// max <= min: the range then holds no number and min is given. The step's 32 bits are
    /// reduced modulo the width, so a value's chance is off by at most one part in
    /// 2^32 / (max - min).
    int range(int min, int max);
    /// Number between min and max, both ends reachable. One draw, always one step of the
    /// generator: min == max gives min, and reversed bounds (max < min) give a number in
    /// [max, min]. Any width works, up to -FLT_MAX to FLT_MAX. Infinite bounds count as the
    /// largest finite float of their sign; a NaN bound gives min.
    float range(float min, float max);
    /// Number in [0, 1]. One draw.
    float value();
    /// Raw 32 bits. One draw.
    std::uint32_t next();
    /// Where the generator stands (its state and its stream): equal for two generators that
    /// will draw the same from here on.
    std::uint64_t state() const { return state_; }
    std::uint64_t stream() const { return inc_; }

private:
    std::uint64_t state_ = 0;
    std::uint64_t inc_ = 0;
};

/// The process-wide generator that game code draws from (seeded by --seed).
Random& sharedRandom();

} // namespace engine

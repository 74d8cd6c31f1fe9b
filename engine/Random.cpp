#include "engine/Random.h"

namespace engine {

// PCG32 (XSH RR, 64-bit state), O'Neill 2014: small, fast and the same on every machine.
void Random::setSeed(std::uint64_t seed) {
    state_ = 0;
    inc_ = (0xda3e39cb94b95bdbULL << 1u) | 1u;
    next();
    state_ += seed;
    next();
}

std::uint32_t Random::next() {
    std::uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<std::uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Random::range(int min, int max) {
    if (max <= min) return min;
    auto bound = static_cast<std::uint32_t>(static_cast<std::int64_t>(max) - static_cast<std::int64_t>(min));
    // Draws below the threshold would make low values more likely: draw again (rare).
    std::uint32_t threshold = (0u - bound) % bound;
    for (;;) {
        std::uint32_t r = next();
        if (r >= threshold) return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(r % bound));
    }
}

float Random::value() {
    // 24 bits spread over [0, 1] with both ends reachable.
    return static_cast<float>(next() >> 8) * (1.0f / 16777215.0f);
}

float Random::range(float min, float max) {
    if (!(max > min)) return min;
    float v = value();
    float r = min + (max - min) * v;
    if (r > max) r = max;
    if (r < min) r = min;
    return r;
}

Random& sharedRandom() {
    static Random shared;
    return shared;
}

} // namespace engine

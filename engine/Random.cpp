#include "engine/Random.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
    // One step for every draw, an empty range included: callers count draws to know which
    // numbers come next.
    const std::uint32_t r = next();
    if (max <= min) return min;
    auto bound = static_cast<std::uint32_t>(static_cast<std::int64_t>(max) - static_cast<std::int64_t>(min));
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(r % bound));
}

float Random::value() {
    // 24 bits spread over [0, 1] with both ends reachable.
    return static_cast<float>(next() >> 8) * (1.0f / 16777215.0f);
}

float Random::range(float min, float max) {
    const float t = value(); // one step, also for a range of no width
    if (std::isnan(min) || std::isnan(max)) return min;
    const float lo = std::clamp(min, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    const float hi = std::clamp(max, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    const float width = hi - lo;
    // Wider than the largest float (as from -max to max): work it out in double instead.
    float r = std::isfinite(width) ? lo + width * t
                                   : static_cast<float>(static_cast<double>(lo) + (static_cast<double>(hi) - static_cast<double>(lo)) * t);
    return std::clamp(r, std::min(lo, hi), std::max(lo, hi));
}

Random& sharedRandom() {
    static Random shared;
    return shared;
}

} // namespace engine

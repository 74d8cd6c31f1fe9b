/*
 * Computes a shake purely from the time, the seed and the tuning fields. sample() turns time into
 * noise cycles and reads six independent noise channels, three for position and three for
 * rotation. No state is kept between calls, so skipped or repeated frames don't change the shake
 * at a given time.
 */
#include "engine/camera/CameraNoise.h"

#include <cmath>
#include <cstdint>

namespace engine {

void CameraNoise::bind(ClassBuilder<CameraNoise>& c) {
    c.field("amplitudeGain", &CameraNoise::amplitudeGain);
    c.field("frequencyGain", &CameraNoise::frequencyGain);
    c.field("positionAmplitude", &CameraNoise::positionAmplitude);
    c.field("rotationAmplitude", &CameraNoise::rotationAmplitude);
    c.field("frequency", &CameraNoise::frequency);
    c.field("seed", &CameraNoise::seed);
}

namespace {

// Gradient in [-1, 1] at a lattice point; integer hashing keeps it identical on every machine.
double gradient(std::int64_t i, std::uint32_t channel) {
    std::uint64_t h = static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull ^ (static_cast<std::uint64_t>(channel) * 0xC2B2AE3D27D4EB4Full);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    // The top 53 bits fit a double exactly; they scale to [0, 1) and then to [-1, 1).
    return static_cast<double>(h >> 11) / static_cast<double>(1ull << 53) * 2.0 - 1.0;
}

// One-dimensional gradient noise: smooth, zero at lattice points, within [-1, 1].
double noise1(double x, std::uint32_t channel) {
    double cell = std::floor(x);
    double f = x - cell;
    auto i = static_cast<std::int64_t>(cell);
    double a = gradient(i, channel) * f;
    double b = gradient(i + 1, channel) * (f - 1.0);
    // This fade has zero slope at both ends, so neighbouring cells join without a kink.
    double s = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
    // Doubling restores the full range: gradients 1 and -1 at f = 0.5 both contribute 0.5, giving
    // 1.
    return (a + (b - a) * s) * 2.0;
}

} // namespace

CameraNoise::Shake CameraNoise::sample(double time) const {
    Shake out;
    if (amplitudeGain <= 0) return out;
    double x = time * static_cast<double>(frequency) * static_cast<double>(frequencyGain);
    // Each seed owns a block of eight channel numbers and uses six: seed 1 takes 8 to 10 for
    // position and 11 to 13 for rotation.
    auto base = static_cast<std::uint32_t>(seed) * 8u;
    for (int axis = 0; axis < 3; ++axis) {
        // Offsets keep the six channels from crossing lattice points together.
        double p = noise1(x + 0.37 * axis, base + static_cast<std::uint32_t>(axis));
        double r = noise1(x + 0.61 * axis + 0.19, base + 3u + static_cast<std::uint32_t>(axis));
        out.position[axis] = static_cast<float>(p) * positionAmplitude[axis] * amplitudeGain;
        out.rotation[axis] = static_cast<float>(r) * rotationAmplitude[axis] * amplitudeGain;
    }
    return out;
}

} // namespace engine

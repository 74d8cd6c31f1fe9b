#pragma once
// The noise stage of a virtual camera: a smooth, deterministic shake added to the camera's
// pose while its virtual camera is live. Put it on the same object as the VirtualCamera.
//
// The shake at game time t is, per axis, amplitude x amplitudeGain x n(t x frequency x
// frequencyGain), where n is a smooth noise in [-1, 1] fixed by the axis and `seed`; so the
// offset is exactly proportional to amplitudeGain and a gain of 0 (or less) means no shake.

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class CameraNoise : public Component {
    IRONROAD_CLASS(CameraNoise, Component)
public:
    static void bind(ClassBuilder<CameraNoise>& c);

    float amplitudeGain = 1;                    ///< scales both amplitudes; <= 0: still
    float frequencyGain = 1;                    ///< scales the frequency
    Vec3 positionAmplitude{0.15f, 0.15f, 0.0f}; ///< world units along the camera's own x, y, z
    Vec3 rotationAmplitude{0.6f, 0.6f, 0.3f};   ///< degrees of pitch, yaw, roll
    float frequency = 1.5f;                     ///< noise cycles per second of game time at gain 1
    int seed = 0;                               ///< another seed, another (equally deterministic) shake

    struct Shake {
        Vec3 position{0, 0, 0}; ///< offset in the camera's own axes
        Vec3 rotation{0, 0, 0}; ///< Euler degrees applied after the camera's rotation
    };
    /// The shake at a game time (seconds). Allocates nothing.
    Shake sample(double time) const;
};

} // namespace engine

#pragma once
// The physics layer's record of one wheel (internal).

#include "engine/Math.h"

#include <btBulletDynamicsCommon.h>

#include <cstdint>

namespace engine {

class WheelCollider;
struct BodyEntry;

struct WheelEntry {
    WheelCollider* wheel = nullptr;
    BodyEntry* body = nullptr; ///< the body it drives; null until attached
    std::size_t dense = 0;
    int index = -1; ///< in the body's vehicle

    // Geometry the vehicle was built with (in the body object's frame, unscaled).
    btVector3 connection{0, 0, 0};
    btVector3 direction{0, -1, 0};
    btVector3 axle{-1, 0, 0};
    Vec3 center{0, 0, 0};
    float radius = 0;
    float suspensionDistance = 0;
    std::uint64_t version = 0;
    bool placed = false; ///< attached to its body (or known to have none)
    bool warned = false;
};

} // namespace engine

#pragma once
// One point where two colliders touch.

#include "engine/Math.h"

namespace engine {

struct ContactPoint {
    Vec3 point{0, 0, 0};  ///< world position, on the surface of the other collider
    Vec3 normal{0, 1, 0}; ///< unit, from the other collider toward the receiving one
    float separation = 0; ///< metres; negative while they overlap
};

} // namespace engine

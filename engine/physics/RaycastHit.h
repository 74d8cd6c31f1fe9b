#pragma once
// Where a ray or line cast met a collider. Pointers are valid until the next physics step or
// destroy; keep Refs across frames.

#include "engine/Math.h"

namespace engine {

class Collider;
class RigidBody;
class SceneObject;

struct RaycastHit {
    Vec3 point{0, 0, 0};            ///< world position of the hit
    Vec3 normal{0, 1, 0};           ///< unit surface normal at the hit, facing the ray's origin side
    float distance = 0;             ///< metres from the ray's origin along its direction
    Collider* collider = nullptr;   ///< the collider that was hit
    RigidBody* rigidBody = nullptr; ///< its body, null for a static collider
    SceneObject* object = nullptr;  ///< the hit collider's own object
};

} // namespace engine

#pragma once
// The physics layer's record of one simulated collider (internal).

#include "engine/Math.h"
#include "engine/physics/Collider.h"

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

struct BodyEntry;

/// What a Bullet collision object stands for (its user index).
enum class PhysicsObjectKind : int { None = 0, StaticCollider = 1, Trigger = 2, Body = 3 };

struct ColliderEntry {
    std::uint32_t id = 0;   ///< unique for the life of the space, never reused
    std::uint32_t slot = 0; ///< index in the space's slot table
    std::size_t dense = 0;  ///< index in the space's list of live entries
    Collider* collider = nullptr;

    BodyEntry* body = nullptr;               ///< the owner; null: static
    std::unique_ptr<btCollisionShape> shape; ///< null when the authored shape is unusable
    std::vector<float> samples;              ///< heightfield heights Bullet reads
    /// Own Bullet object: static colliders and every trigger (solid colliders of a body are
    /// children of the body's shape instead).
    std::unique_ptr<btCollisionObject> object;
    int childIndex = -1; ///< in the body's compound, -1 when not a child

    /// Pose in the owner object's frame (metres, unscaled): shape centre and orientation.
    btTransform localPose = btTransform::getIdentity();
    float volume = 0; ///< m^3, for the body's centre of mass

    // What was applied, to notice changes.
    Collider::ShapeDesc desc{};
    Vec3 scale{1, 1, 1};
    std::uint64_t version = 0;
    int layer = 0;
    bool trigger = false;

    Vec3 center0{0, 0, 0}; ///< shape centre in the collider object's space, before scale

    bool inWorld = false;
    bool placed = false;  ///< attached to its owner (or standing alone); false: to be (re)placed
    bool retired = false; ///< disabled: out of the world until its pairs are reported left
    bool moved = true;    ///< moved since the last contact pass
    bool warned = false;  ///< the shape warning has been logged

    PhysicsObjectKind kind() const { return trigger ? PhysicsObjectKind::Trigger : PhysicsObjectKind::StaticCollider; }
};

} // namespace engine

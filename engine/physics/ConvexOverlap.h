#pragma once
// Overlap of the convex shapes trigger tests meet most (spheres, capsules, boxes) in closed
// form, without GJK/EPA (internal). Bullet treats each of these shapes as a core (a point, a
// segment, a smaller box) grown by its margin (the radius; a box's rounding), and its contact
// test reports a touching pair when the cores are closer than the two margins together: this
// answers that same question exactly.

#include <btBulletDynamicsCommon.h>

#include <cstdint>

namespace engine::physics {

struct ConvexCore {
    enum class Kind : std::uint8_t { None, Point, Segment, Box };
    Kind kind = Kind::None;
    btVector3 a{0, 0, 0}, b{0, 0, 0};              ///< point; segment ends (world space)
    btTransform pose = btTransform::getIdentity(); ///< box: its world pose
    btVector3 half{0, 0, 0};                       ///< box: core half extents
    btScalar margin = 0;
};

/// The core of a sphere, capsule or box placed at `pose`; Kind::None for any other shape.
ConvexCore coreOf(const btCollisionShape& shape, const btTransform& pose);

/// Whether the two shapes overlap, as Bullet's contact test would find them. `known` is false
/// (and the answer meaningless) for a pair this does not answer: a None, or two boxes within
/// their rounding of touching.
bool coresOverlap(const ConvexCore& x, const ConvexCore& y, bool& known);

} // namespace engine::physics

#pragma once
// What a collision began / ended step receives: the other side of the pair and, when it began,
// where they touch. Pointers are valid for the duration of the call only; keep Refs across frames.

#include "engine/Math.h"
#include "engine/physics/ContactPoint.h"

#include <array>
#include <span>

namespace engine {

class Collider;
class RigidBody;
class SceneObject;

struct Collision {
    static constexpr int kMaxContacts = 4;

    Collider* collider = nullptr;   ///< the other collider
    RigidBody* rigidBody = nullptr; ///< the other collider's body; null when it is static
    /// The other side's object: its body's object when it has one, else its collider's.
    SceneObject* object = nullptr;
    Collider* ownCollider = nullptr; ///< the receiving side's collider of this pair
    /// Velocity of the receiving side minus that of the other side, m/s (world space).
    Vec3 relativeVelocity{0, 0, 0};
    /// Contact points when the collision began; none when it ended.
    std::array<ContactPoint, kMaxContacts> points{};
    int contactCount = 0;

    std::span<const ContactPoint> contacts() const { return {points.data(), static_cast<std::size_t>(contactCount)}; }
    /// Normal of the first contact (from the other collider toward the receiver), or zero.
    Vec3 normal() const { return contactCount > 0 ? points[0].normal : Vec3(0, 0, 0); }
};

} // namespace engine

#pragma once
// Base of the collision volumes (box, sphere, capsule, heightfield).
//
// Ownership: a collider belongs to the nearest RigidBody on its own object or an ancestor (the
// body's compound shape); with no body above it, it is static. Moving a static collider's
// transform moves it before the next physics step or query.
//
// Triggers (isTrigger) push nothing and report trigger entered / left; other colliders report
// collision began / ended. Both go to every enabled component of the collider's object and,
// when the collider is part of a body on another object, of the body's object too. A pair
// where neither side has a rigid body (kinematic counts as one) is never reported. Solid
// colliders collide (and report) only when one side is a dynamic body: kinematic and static
// ones pass through each other silently; a trigger on either notices them.
//
// Shape fields may be changed at any time: the physics layer notices at the next step or query.

#include "engine/Component.h"
#include "engine/Math.h"

#include <cstdint>

namespace engine {

class RigidBody;
class HeightfieldCollider;
class PhysicsSpace;
struct ColliderEntry;

class Collider : public Component {
    IRONROAD_CLASS(Collider, Component)
public:
    static void bind(ClassBuilder<Collider>& c);
    ~Collider() override;

    /// A trigger volume: reports entered / left and is passed through.
    bool isTrigger = false;

    /// The body this collider is part of; null when static or not simulated (yet).
    RigidBody* attachedRigidBody() const;
    /// True while the physics layer simulates it (after the first step or query once enabled).
    bool simulated() const;

    /// What the physics layer builds, in the collider's own space before the object's scale.
    enum class ShapeKind : std::uint8_t { Box, Sphere, Capsule, Heightfield };
    struct ShapeDesc {
        ShapeKind kind = ShapeKind::Box;
        Vec3 center{0, 0, 0};
        Vec3 size{1, 1, 1};         ///< box: full extents; heightfield: (width x, height scale, length z)
        float radius = 0.5f;        ///< sphere, capsule
        float height = 2;           ///< capsule: end to end, caps included
        int direction = 1;          ///< capsule axis: 0 x, 1 y, 2 z
        int columns = 0, rows = 0;  ///< heightfield samples along x / z
        const void* data = nullptr; ///< heightfield: identity of the sample buffer
        std::size_t dataSize = 0;
        std::uint64_t revision = 0; ///< heightfield: bumped by markHeightsChanged
        friend bool operator==(const ShapeDesc&, const ShapeDesc&) = default;
    };
    virtual ShapeDesc shapeDesc() const = 0;

protected:
    void onEnabled() override;
    void onDisabled() override;
    void onDestroyed() override;

private:
    friend class PhysicsSpace;
    PhysicsSpace* space_ = nullptr;
    ColliderEntry* entry_ = nullptr;
};

} // namespace engine

/*
 * Exposes the capsule's fields by name and copies them into the shape description the physics
 * layer builds from.
 */
#include "engine/physics/CapsuleCollider.h"

namespace engine {

void CapsuleCollider::bind(ClassBuilder<CapsuleCollider>& c) {
    c.field("center", &CapsuleCollider::center);
    c.field("radius", &CapsuleCollider::radius);
    c.field("height", &CapsuleCollider::height);
    c.field("direction", &CapsuleCollider::direction);
}

// The description's box size keeps its default, as a capsule's extents come from radius and
// height.
Collider::ShapeDesc CapsuleCollider::shapeDesc() const {
    ShapeDesc d;
    d.kind = ShapeKind::Capsule;
    d.center = center;
    d.radius = radius;
    d.height = height;
    d.direction = direction;
    return d;
}

} // namespace engine

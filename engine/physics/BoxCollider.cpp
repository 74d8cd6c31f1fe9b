/*
 * Exposes a box's centre and size as named fields and copies them into the description the physics
 * layer builds from.
 */
#include "engine/physics/BoxCollider.h"

namespace engine {

void BoxCollider::bind(ClassBuilder<BoxCollider>& c) {
    c.field("center", &BoxCollider::center);
    c.field("size", &BoxCollider::size);
}

Collider::ShapeDesc BoxCollider::shapeDesc() const {
    ShapeDesc d;
    d.kind = ShapeKind::Box;
    d.center = center;
    d.size = size;
    return d;
}

} // namespace engine

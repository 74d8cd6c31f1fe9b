/*
 * Exposes the sphere's two fields to the class builder and copies them, unscaled, into a shape
 * description tagged as a sphere.
 */
#include "engine/physics/SphereCollider.h"

namespace engine {

void SphereCollider::bind(ClassBuilder<SphereCollider>& c) {
    c.field("center", &SphereCollider::center);
    c.field("radius", &SphereCollider::radius);
}

Collider::ShapeDesc SphereCollider::shapeDesc() const {
    ShapeDesc d;
    d.kind = ShapeKind::Sphere;
    d.center = center;
    d.radius = radius;
    return d;
}

} // namespace engine

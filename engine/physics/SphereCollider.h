#pragma once
// A sphere volume of `radius` metres (scaled by the largest axis of the object's scale),
// centred at `center` (object space).

#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider : public Collider {
    IRONROAD_CLASS(SphereCollider, Collider)
public:
    static void bind(ClassBuilder<SphereCollider>& c);

    Vec3 center{0, 0, 0};
    float radius = 0.5f;

    ShapeDesc shapeDesc() const override;
};

} // namespace engine

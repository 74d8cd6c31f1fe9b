#pragma once
// A capsule volume along one of the object's axes (`direction` 0 x, 1 y, 2 z): `height` metres
// end to end including the round caps (at least 2 x radius), centred at `center`.

#include "engine/physics/Collider.h"

namespace engine {

class CapsuleCollider : public Collider {
    IRONROAD_CLASS(CapsuleCollider, Collider)
public:
    static void bind(ClassBuilder<CapsuleCollider>& c);

    Vec3 center{0, 0, 0};
    float radius = 0.5f;
    float height = 2;
    int direction = 1;

    ShapeDesc shapeDesc() const override;
};

} // namespace engine

#pragma once
// A box volume: `size` full extents in the object's own axes (metres, before scale), centred
// at `center` (object space).

#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
    IRONROAD_CLASS(BoxCollider, Collider)
public:
    static void bind(ClassBuilder<BoxCollider>& c);

    Vec3 center{0, 0, 0};
    Vec3 size{1, 1, 1};

    ShapeDesc shapeDesc() const override;
};

} // namespace engine

#pragma once
// One axle of a truck driven by Truck_Controller: its two physics wheels, their visible models
// (either may be absent), whether the axle is driven and how far it steers.

#include "engine/ClassRegistry.h"
#include "engine/Ref.h"
#include "engine/SceneObject.h"
#include "engine/physics/WheelCollider.h"

namespace ironroad {

struct Truck : engine::Object {
    IRONROAD_CLASS(Truck, engine::Object)
public:
    static void bind(engine::ClassBuilder<Truck>& c);

    engine::Ref<engine::WheelCollider> Wheel_L;
    engine::Ref<engine::SceneObject> Wheel_L_Mesh; ///< the left wheel's model; may be absent
    engine::Ref<engine::WheelCollider> Wheel_R;
    engine::Ref<engine::SceneObject> Wheel_R_Mesh;
    bool Motor = false;      ///< the axle is driven
    float SteeringAngle = 0; ///< degrees at full steering input; 0 for an axle that does not steer
};

} // namespace ironroad

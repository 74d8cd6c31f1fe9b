#pragma once
// Drives a wheeled physics vehicle from three inputs over its axles, and keeps the wheel models
// on their wheels' physical poses. Sits on the vehicle's root, which carries the RigidBody.
//
// First run: the body's centre of mass is set to CenterOfMass (body space).
// Every frame:
//   braking = Brake > 0.001
//   motor torque = braking ? 0 : Torque x Moving;  brake torque = braking ? Torque : 0
//   per axle, in list order: both wheels steer SteeringAngle x Steering (right wheel first);
//   a driven axle's wheels get the motor torque (an undriven axle's keep theirs); both wheels
//   get the brake torque; each wheel model present is put at its wheel's world pose.
// Braking cuts the drive whatever Moving says. An axle with a wheel missing is reported once
// and its other wheel still works.
//
// Moving, Steering and Brake are written from outside (TruckDriveInput, a script, authored).

#include "engine/Component.h"
#include "engine/Math.h"
#include "extras/Truck.h"

#include <vector>

namespace ironroad {

class Truck_Controller : public engine::Component {
    IRONROAD_CLASS(Truck_Controller, engine::Component)
public:
    static void bind(engine::ClassBuilder<Truck_Controller>& c);

    float Moving = 0;   ///< drive input, -1..1 (negative drives backwards)
    float Steering = 0; ///< steering input, -1..1
    float Brake = 0;    ///< above kBrakeThreshold brakes
    float Torque = 500; ///< N m: motor torque at full drive and the brake torque while braking
    std::vector<Truck> Trucks;

    /// Brake at this value does not brake; any value above does.
    static constexpr float kBrakeThreshold = 0.001f;

    const engine::Vec3& centerOfMass() const { return CenterOfMass; }

protected:
    void onFirstRun() override;
    void onFrame() override;

private:
    void placeMesh(const engine::WheelCollider& wheel, const engine::Ref<engine::SceneObject>& mesh);

    engine::Vec3 CenterOfMass{0, 0, 0};
    engine::Quat rot{1, 0, 0, 0}; // scratch: each wheel's world pose in turn
    engine::Vec3 pos{0, 0, 0};
    bool missingWheelReported_ = false;
};

} // namespace ironroad

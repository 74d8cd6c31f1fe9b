/*
 * Turns three driver inputs into wheel torques and steering, then makes the visible wheels follow
 * the physics. The frame step works out one motor torque and one brake torque for the whole
 * vehicle, writes them to the wheel colliders axle by axle, and reads each collider's pose back
 * for its model. The centre of mass is handed to the body just once, on the first run.
 */
#include "extras/Truck_Controller.h"

#include "engine/Log.h"
#include "engine/physics/RigidBody.h"

namespace ironroad {

void Truck::bind(engine::ClassBuilder<Truck>& c) {
    c.field("Wheel_L", &Truck::Wheel_L);
    c.field("Wheel_L_Mesh", &Truck::Wheel_L_Mesh);
    c.field("Wheel_R", &Truck::Wheel_R);
    c.field("Wheel_R_Mesh", &Truck::Wheel_R_Mesh);
    c.field("Motor", &Truck::Motor);
    c.field("SteeringAngle", &Truck::SteeringAngle);
}

void Truck_Controller::bind(engine::ClassBuilder<Truck_Controller>& c) {
    c.field("Moving", &Truck_Controller::Moving);
    c.field("Steering", &Truck_Controller::Steering);
    c.field("Brake", &Truck_Controller::Brake);
    c.field("CenterOfMass", &Truck_Controller::CenterOfMass, engine::Access::Private);
    c.field("Torque", &Truck_Controller::Torque);
    c.field("Trucks", &Truck_Controller::Trucks);
}

void Truck_Controller::onFirstRun() {
    engine::RigidBody* body = find<engine::RigidBody>();
    if (!body) {
        engine::log::error(
            engine::formatText("Truck_Controller on '{0}': no RigidBody on the object; the centre of mass is not set", {object().path()}));
        return;
    }
    // This is the only place the value reaches the body, so changing CenterOfMass after the first
    // run has no effect from here.
    body->setCenterOfMass(CenterOfMass);
}

void Truck_Controller::placeMesh(const engine::WheelCollider& wheel, const engine::Ref<engine::SceneObject>& mesh) {
    engine::SceneObject* model = mesh.get();
    // A wheel without a model is a normal setup, so it is skipped without a log line.
    if (!model) return;
    wheel.worldPose(pos, rot);
    model->transform().setPositionAndRotation(pos, rot);
}

void Truck_Controller::onFrame() {
    // The float threshold widened to double: a Brake of exactly 0.001 (as a float holds it)
    // does not brake; the comparison itself is made in double.
    bool braking = static_cast<double>(Brake) > static_cast<double>(kBrakeThreshold);
    // With Torque 500 and Moving -0.5 the motor gets -250; once Brake passes the threshold it gets
    // 0 and the brakes get 500.
    float motorTorque = braking ? 0.0f : Torque * Moving;
    float brakeTorque = braking ? Torque : 0.0f;

    for (const Truck& axle : Trucks) {
        engine::WheelCollider* left = axle.Wheel_L.get();
        engine::WheelCollider* right = axle.Wheel_R.get();
        // The flag belongs to the component, so one report covers all axles. If both wheels are
        // missing, the text names the left one.
        if ((!left || !right) && !missingWheelReported_) {
            missingWheelReported_ = true;
            engine::log::error(engine::formatText("Truck_Controller on '{0}': an axle has no {1} wheel; its other wheel still drives",
                                                  {object().path(), left ? "right" : "left"}));
        }
        float steer = axle.SteeringAngle * Steering;
        if (right) right->steerAngle = steer;
        if (left) left->steerAngle = steer;
        if (axle.Motor) {
            if (left) left->motorTorque = motorTorque;
            if (right) right->motorTorque = motorTorque;
        }
        // Written on every frame, zero included, so that releasing the brake clears the torque
        // left by the frame before.
        if (left) left->brakeTorque = brakeTorque;
        if (right) right->brakeTorque = brakeTorque;
        if (left) placeMesh(*left, axle.Wheel_L_Mesh);
        if (right) placeMesh(*right, axle.Wheel_R_Mesh);
    }
}

} // namespace ironroad

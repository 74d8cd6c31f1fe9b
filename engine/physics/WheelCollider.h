#pragma once
// A wheel of a ray-cast vehicle: attached to the nearest RigidBody on its object or above it.
// The wheel's suspension hangs from `center` (object space) along the object's -y; its axle is
// the object's x axis, it rolls along the object's +z.
//
// Units: metres, newtons, N m, degrees for steerAngle (positive turns right, toward +x).

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class RigidBody;
class PhysicsSpace;
struct WheelEntry;

class WheelCollider : public Component {
    IRONROAD_CLASS(WheelCollider, Component)
public:
    static void bind(ClassBuilder<WheelCollider>& c);
    ~WheelCollider() override;

    Vec3 center{0, 0, 0};
    float radius = 0.5f;
    float suspensionDistance = 0.3f; ///< full travel; the wheel hangs this far below when unloaded
    float suspensionSpring = 35000;  ///< N/m
    float suspensionDamper = 4500;   ///< N s / m
    float frictionSlip = 10.5f;      ///< grip: largest friction force per newton of load
    float rollInfluence = 0.1f;      ///< 0..1: how much side forces roll the body
    float steerAngle = 0;            ///< degrees
    float motorTorque = 0;           ///< N m, positive drives forward
    float brakeTorque = 0;           ///< N m, at least 0

    /// World position of the wheel's centre and its rotation (steering and spin included).
    void worldPose(Vec3& position, Quat& rotation) const;
    /// Touching the ground at the last physics step.
    bool isGrounded() const;
    /// The body it drives; null when it has none.
    RigidBody* attachedRigidBody() const;

protected:
    void onEnabled() override;
    void onDisabled() override;
    void onDestroyed() override;

private:
    friend class PhysicsSpace;
    PhysicsSpace* space_ = nullptr;
    WheelEntry* entry_ = nullptr;
};

} // namespace engine

#pragma once
// A simulated body. The colliders on its object and below it (down to the next RigidBody) form
// its shape; with none it is a point mass that collides with nothing.
//
// Units: metres, kilograms, seconds, radians for angular values; world space unless noted.
// Forces and impulses are kept and applied at the next physics step (a continuous force acts
// for that one step: dv = F / m x step, then it is cleared, as are the others).
// A dynamic body's transform follows the simulation after every step; moving it from code
// teleports it (its velocity is kept). A kinematic body follows its transform and pushes dynamic
// bodies; it counts as a rigid body for contact reports.

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/physics/OptionalVec3.h"

namespace engine {

class PhysicsSpace;
struct BodyEntry;

enum class ForceKind {
    ContinuousForce,        ///< newtons over the next step: dv = F / m x step
    ContinuousAcceleration, ///< m/s^2 over the next step, mass ignored
    Impulse,                ///< newton seconds at once: dv = J / m
    VelocityChange,         ///< m/s at once, mass ignored
};

class RigidBody : public Component {
    IRONROAD_CLASS(RigidBody, Component)
public:
    static void bind(ClassBuilder<RigidBody>& c);
    ~RigidBody() override;

    float mass = 1; ///< kg, above 0
    bool useGravity = true;
    bool isKinematic = false;
    /// Kinematic while its object has a parent; a free dynamic body once it is detached.
    bool kinematicWhileParented = false;
    float drag = 0;              ///< 1/s: speed falls as v / (1 + drag x dt) per step
    float angularDrag = 0.05f;   ///< the same for spin
    bool freezeRotation = false; ///< no rotation from contacts or torques
    Vec3 linearFactor{1, 1, 1};  ///< per world axis: 0 locks movement along it
    Vec3 angularFactor{1, 1, 1}; ///< per world axis: 0 locks rotation about it

    /// Kinematic now (isKinematic, or kinematicWhileParented and parented).
    bool kinematic() const;

    Vec3 velocity() const;
    void setVelocity(const Vec3& v);
    Vec3 angularVelocity() const;
    void setAngularVelocity(const Vec3& w);

    void addForce(const Vec3& force, ForceKind kind = ForceKind::ContinuousForce);
    /// A force at a world point: the force plus the torque it makes about the centre of mass.
    void addForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceKind kind = ForceKind::ContinuousForce);
    /// Torque in N m (ContinuousForce, Impulse: N m s) or rad/s^2, rad/s for the others.
    void addTorque(const Vec3& torque, ForceKind kind = ForceKind::ContinuousForce);

    /// Centre of mass in the object's own space (scaled). Unless set, the volume-weighted centre
    /// of its solid colliders (the object's origin when it has none).
    Vec3 centerOfMass() const;
    void setCenterOfMass(const Vec3& local);
    void resetCenterOfMass();
    bool centerOfMassSet() const { return centerOfMass_.set; }
    Vec3 worldCenterOfMass() const;

    bool isSleeping() const;
    void wakeUp();
    void sleep();
    /// True while the physics layer simulates it.
    bool simulated() const;

protected:
    void onEnabled() override;
    void onDisabled() override;
    void onDestroyed() override;

private:
    friend class PhysicsSpace;
    OptionalVec3 centerOfMass_; // authored as "centerOfMass"

    // Kept until the next step.
    Vec3 force_{0, 0, 0};
    Vec3 torque_{0, 0, 0};
    Vec3 impulse_{0, 0, 0};        // N s
    Vec3 angularImpulse_{0, 0, 0}; // N m s
    Vec3 velocityChange_{0, 0, 0};
    Vec3 angularVelocityChange_{0, 0, 0};
    Vec3 angularAcceleration_{0, 0, 0};
    bool pending_ = false;
    // Velocities set before the body is simulated.
    Vec3 initialVelocity_{0, 0, 0};
    Vec3 initialAngularVelocity_{0, 0, 0};
    bool wantsSleep_ = false;

    PhysicsSpace* space_ = nullptr;
    BodyEntry* entry_ = nullptr;
};

} // namespace engine

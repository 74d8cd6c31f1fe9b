/*
 * The component side of a rigid body, which reads and writes a Bullet body once one is built.
 * Enabling adds it to the world's PhysicsSpace; disabling, destroying or deleting takes it out.
 * Until entry_->built is true, velocities live in the initial fields; after that they come from
 * and go to Bullet directly. Forces and torques are not handed to Bullet here: they add up in
 * accumulators, and pending_ marks that some are waiting. Vector arguments with a NaN or infinite
 * component are logged and dropped.
 */
#include "engine/physics/RigidBody.h"

#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/physics/BodyEntry.h"
#include "engine/physics/PhysicsConvert.h"
#include "engine/physics/PhysicsSpace.h"

#include <cmath>

namespace engine {

using physics::toBt;
using physics::toVec3;

namespace {
// One bad component fails the whole vector; a NaN let into an accumulator would survive every
// later add.
bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace

void RigidBody::bind(ClassBuilder<RigidBody>& c) {
    c.field("mass", &RigidBody::mass);
    c.field("useGravity", &RigidBody::useGravity);
    c.field("isKinematic", &RigidBody::isKinematic);
    c.field("kinematicWhileParented", &RigidBody::kinematicWhileParented);
    c.field("drag", &RigidBody::drag);
    c.field("angularDrag", &RigidBody::angularDrag);
    c.field("freezeRotation", &RigidBody::freezeRotation);
    c.field("linearFactor", &RigidBody::linearFactor);
    c.field("angularFactor", &RigidBody::angularFactor);
    c.field("centerOfMass", &RigidBody::centerOfMass_, Access::Private);
}

RigidBody::~RigidBody() {
    if (space_) space_->removeBody(*this);
}

void RigidBody::onEnabled() {
    // A body that already has a record is not added twice. Without a physics space it stays
    // unadded, and the setters keep to the initial velocities.
    if (entry_) return;
    if (PhysicsSpace* s = physicsSpaceOf(world())) s->addBody(*this);
}

void RigidBody::onDisabled() {
    if (space_) space_->removeBody(*this);
}

void RigidBody::onDestroyed() {
    if (space_) space_->removeBody(*this);
}

bool RigidBody::kinematic() const { return isKinematic || (kinematicWhileParented && transform().parent() != nullptr); }

bool RigidBody::simulated() const { return entry_ && entry_->inWorld; }

Vec3 RigidBody::velocity() const {
    if (entry_ && entry_->built) return toVec3(entry_->body->getLinearVelocity());
    return initialVelocity_;
}

void RigidBody::setVelocity(const Vec3& v) {
    if (!finite(v)) {
        log::error(formatText("physics: RigidBody on '{0}': velocity is not a finite number; ignored", {object().path()}));
        return;
    }
    if (entry_ && entry_->built) {
        if (entry_->kinematic) return; // a kinematic body moves with its transform
        entry_->body->setLinearVelocity(toBt(v));
        // Bullet does not move a sleeping body, so without this the new velocity would wait until
        // something else woke it.
        entry_->body->activate(true);
    } else {
        initialVelocity_ = v;
    }
}

Vec3 RigidBody::angularVelocity() const {
    if (entry_ && entry_->built) return toVec3(entry_->body->getAngularVelocity());
    return initialAngularVelocity_;
}

void RigidBody::setAngularVelocity(const Vec3& w) {
    if (!finite(w)) {
        log::error(formatText("physics: RigidBody on '{0}': angular velocity is not a finite number; ignored", {object().path()}));
        return;
    }
    if (entry_ && entry_->built) {
        if (entry_->kinematic) return;
        entry_->body->setAngularVelocity(toBt(w));
        entry_->body->activate(true);
    } else {
        initialAngularVelocity_ = w;
    }
}

void RigidBody::addForce(const Vec3& force, ForceKind kind) {
    if (!finite(force)) {
        log::error(formatText("physics: RigidBody on '{0}': force is not a finite number; ignored", {object().path()}));
        return;
    }
    switch (kind) {
    case ForceKind::ContinuousForce: force_ += force; break;
    // Turned into a force so it can share force_: 10 m/s^2 on 2 kg adds 20 N. A mass of 0 or less
    // counts as 1e-4 kg, so the same call adds 0.001 N.
    case ForceKind::ContinuousAcceleration: force_ += force * (mass > 0 ? mass : 1e-4f); break;
    case ForceKind::Impulse: impulse_ += force; break;
    case ForceKind::VelocityChange: velocityChange_ += force; break;
    }
    pending_ = true;
}

void RigidBody::addForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceKind kind) {
    if (!finite(force) || !finite(worldPoint)) {
        log::error(formatText("physics: RigidBody on '{0}': force or point is not a finite number; ignored", {object().path()}));
        return;
    }
    addForce(force, kind);
    // The lever arm starts at the centre of mass, so a force through that point adds no torque: r
    // = (2, 0, 0) with force (0, 3, 0) gives (0, 0, 6). addForce() has already set pending_.
    const Vec3 r = worldPoint - worldCenterOfMass();
    const float m = mass > 0 ? mass : 1e-4f;
    switch (kind) {
    case ForceKind::ContinuousForce: torque_ += glm::cross(r, force); break;
    case ForceKind::ContinuousAcceleration: torque_ += glm::cross(r, force * m); break;
    case ForceKind::Impulse: angularImpulse_ += glm::cross(r, force); break;
    case ForceKind::VelocityChange: angularImpulse_ += glm::cross(r, force * m); break;
    }
}

void RigidBody::addTorque(const Vec3& torque, ForceKind kind) {
    if (!finite(torque)) {
        log::error(formatText("physics: RigidBody on '{0}': torque is not a finite number; ignored", {object().path()}));
        return;
    }
    switch (kind) {
    case ForceKind::ContinuousForce: torque_ += torque; break;
    // Kept apart from torque_, since turning it into a torque takes the body's inertia, not just
    // its mass as in addForce().
    case ForceKind::ContinuousAcceleration: angularAcceleration_ += torque; break;
    case ForceKind::Impulse: angularImpulse_ += torque; break;
    case ForceKind::VelocityChange: angularVelocityChange_ += torque; break;
    }
    pending_ = true;
}

Vec3 RigidBody::centerOfMass() const {
    if (centerOfMass_.set) return centerOfMass_.value;
    if (entry_ && entry_->built) {
        // comLocal includes the object's scale, so it is divided out: 1 at scale 2 gives 0.5. An
        // axis scaled to 0 gives 0 instead of dividing by zero.
        const Vec3 s = entry_->scale;
        const Vec3 com = toVec3(entry_->comLocal.getOrigin());
        return Vec3(s.x != 0 ? com.x / s.x : 0, s.y != 0 ? com.y / s.y : 0, s.z != 0 ? com.z / s.z : 0);
    }
    return Vec3(0, 0, 0);
}

void RigidBody::setCenterOfMass(const Vec3& local) {
    if (!finite(local)) {
        log::error(formatText("physics: RigidBody on '{0}': centre of mass is not a finite number; ignored", {object().path()}));
        return;
    }
    centerOfMass_.value = local;
    centerOfMass_.set = true;
}

void RigidBody::resetCenterOfMass() { centerOfMass_ = {}; }

Vec3 RigidBody::worldCenterOfMass() const { return transform().transformPoint(centerOfMass()); }

// Also false for a body that is kinematic or not yet built. sleep() only raises a flag, so that
// call alone does not turn this true.
bool RigidBody::isSleeping() const { return entry_ && entry_->built && !entry_->kinematic && !entry_->body->isActive(); }

void RigidBody::wakeUp() {
    wantsSleep_ = false;
    if (entry_ && entry_->built && !entry_->kinematic) entry_->body->activate(true);
}

void RigidBody::sleep() { wantsSleep_ = true; }

} // namespace engine

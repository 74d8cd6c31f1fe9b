/*
 * Ties a wheel component's lifetime to its registration with the physics space and answers queries
 * from that registration. Enabling adds the wheel; disabling, destroying and the destructor each
 * remove it if space_ is still set. The queries go through space_ and entry_, and have an answer
 * ready for a wheel that is not registered.
 */
#include "engine/physics/WheelCollider.h"

#include "engine/Transform.h"
#include "engine/physics/BodyEntry.h"
#include "engine/physics/PhysicsSpace.h"
#include "engine/physics/WheelEntry.h"

#include <algorithm>

namespace engine {

void WheelCollider::bind(ClassBuilder<WheelCollider>& c) {
    c.field("center", &WheelCollider::center);
    c.field("radius", &WheelCollider::radius);
    c.field("suspensionDistance", &WheelCollider::suspensionDistance);
    c.field("suspensionSpring", &WheelCollider::suspensionSpring);
    c.field("suspensionDamper", &WheelCollider::suspensionDamper);
    c.field("frictionSlip", &WheelCollider::frictionSlip);
    c.field("rollInfluence", &WheelCollider::rollInfluence);
    c.field("steerAngle", &WheelCollider::steerAngle);
    c.field("motorTorque", &WheelCollider::motorTorque);
    c.field("brakeTorque", &WheelCollider::brakeTorque);
}

WheelCollider::~WheelCollider() {
    if (space_) space_->removeWheel(*this);
}

void WheelCollider::onEnabled() {
    if (entry_) return;
    if (PhysicsSpace* s = physicsSpaceOf(world())) s->addWheel(*this);
}

void WheelCollider::onDisabled() {
    if (space_) space_->removeWheel(*this);
}

void WheelCollider::onDestroyed() {
    if (space_) space_->removeWheel(*this);
}

void WheelCollider::worldPose(Vec3& position, Quat& rotation) const {
    if (space_ && entry_) {
        space_->wheelPose(*entry_, position, rotation);
        return;
    }
    // An unregistered wheel is posed from its own fields, fully extended and steered but without
    // spin. With an unrotated, unscaled object at y = 1, a zero center and suspensionDistance 0.3,
    // the wheel sits at y = 0.7; a negative distance counts as 0.
    const Transform& t = transform();
    position = t.transformPoint(center) - t.up() * std::max(0.0f, suspensionDistance);
    rotation = t.rotation() * glm::angleAxis(glm::radians(steerAngle), Vec3(0, 1, 0));
}

bool WheelCollider::isGrounded() const { return space_ && entry_ && space_->wheelGrounded(*entry_); }

RigidBody* WheelCollider::attachedRigidBody() const { return entry_ && entry_->body ? entry_->body->rb : nullptr; }

} // namespace engine

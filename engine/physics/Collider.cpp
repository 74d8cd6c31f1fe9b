/*
 * Registers a collider with its world's physics space when enabled and answers queries from the
 * entry held for it. Disabling and destroying both remove it, told apart by the flag passed to
 * removeCollider().
 */
#include "engine/physics/Collider.h"

#include "engine/physics/BodyEntry.h"
#include "engine/physics/ColliderEntry.h"
#include "engine/physics/PhysicsSpace.h"

namespace engine {

void Collider::bind(ClassBuilder<Collider>& c) { c.field("isTrigger", &Collider::isTrigger); }

Collider::~Collider() {
    if (space_) space_->removeCollider(*this, true);
}

RigidBody* Collider::attachedRigidBody() const { return entry_ && entry_->body ? entry_->body->rb : nullptr; }

bool Collider::simulated() const { return entry_ && entry_->placed && entry_->shape; }

void Collider::onEnabled() {
    if (entry_) return;
    if (PhysicsSpace* s = physicsSpaceOf(world())) s->addCollider(*this);
}

void Collider::onDisabled() {
    if (space_) space_->removeCollider(*this, false);
}

void Collider::onDestroyed() {
    if (PhysicsSpace* s = space_ ? space_ : physicsSpaceOf(world())) s->removeCollider(*this, true);
    // Cleared so that the destructor does not remove the collider a second time.
    space_ = nullptr;
}

} // namespace engine

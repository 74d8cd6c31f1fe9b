// One physics step: forces, the Bullet step, the write-back to transforms, and the contact
// pass (gathering the touching pairs, comparing them with the previous step's, reporting).

#include "engine/physics/PhysicsSpace.h"

#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/physics/BodyEntry.h"
#include "engine/physics/ColliderEntry.h"
#include "engine/physics/Collision.h"
#include "engine/physics/ConvexOverlap.h"
#include "engine/physics/PhysicsConvert.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/physics/WheelEntry.h"

#include <algorithm>
#include <iterator>

namespace engine {

using physics::toBt;
using physics::toQuat;
using physics::toVec3;

namespace {

/// Finds the pairs of one trigger: exact shape overlap (Bullet's contact test), at the step's
/// final poses. Pairs whose two sides both rest are carried over from the previous step
/// without a narrow-phase test.
class TriggerProbe final : public btCollisionWorld::ContactResultCallback {
public:
    TriggerProbe(PhysicsSpace& space, ColliderEntry& trigger)
        : space_(space), trigger_(trigger), resting_(trigger.body ? PhysicsSpace::resting(*trigger.body) : !trigger.moved) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == trigger_.object.get()) return false;
        const LayerMatrix& layers = space_.layers();
        switch (static_cast<PhysicsObjectKind>(o->getUserIndex())) {
        case PhysicsObjectKind::Body: {
            auto* b = static_cast<BodyEntry*>(o->getUserPointer());
            if (b == trigger_.body || b->solids.empty()) return false;
            if (resting_ && PhysicsSpace::resting(*b)) {
                for (ColliderEntry* s : b->solids)
                    if (layers.collide(trigger_.layer, s->layer)) space_.tracker().carryOver(ContactTracker::keyOf(trigger_.id, s->id));
                return false;
            }
            return true;
        }
        case PhysicsObjectKind::StaticCollider:
        case PhysicsObjectKind::Trigger: {
            auto* e = static_cast<ColliderEntry*>(o->getUserPointer());
            // Two triggers: the one with the lower id tests the pair.
            if (e->trigger && e->id < trigger_.id) return false;
            if (!trigger_.body && !e->body) return false; // neither side has a rigid body
            if (trigger_.body && e->body == trigger_.body) return false;
            if (!layers.collide(trigger_.layer, e->layer)) return false;
            if (resting_ && space_.resting(o)) {
                space_.tracker().carryOver(ContactTracker::keyOf(trigger_.id, e->id));
                return false;
            }
            return true;
        }
        default: return false;
        }
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0, const btCollisionObjectWrapper* w1,
                             int, int index1) override {
        if (cp.getDistance() >= 0) return 0;
        const bool triggerFirst = w0->getCollisionObject() == trigger_.object.get();
        const btCollisionObject* other = triggerFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        ColliderEntry* e = space_.colliderOf(other, triggerFirst ? index1 : index0);
        if (!e || e == &trigger_ || !space_.layers().collide(trigger_.layer, e->layer)) return 0;
        space_.tracker().addTrigger(trigger_, *e);
        return 0;
    }

private:
    PhysicsSpace& space_;
    ColliderEntry& trigger_;
    bool resting_;
};

/// Walks the objects whose boxes meet a trigger's and tests each pair the probe lets through:
/// in closed form when both sides are spheres, capsules or boxes (every solid of a body), else
/// with Bullet's contact test of the pair.
class TriggerQuery final : public btBroadphaseAabbCallback {
public:
    TriggerQuery(PhysicsSpace& space, ColliderEntry& trigger, TriggerProbe& probe)
        : space_(space),
          trigger_(trigger),
          probe_(probe),
          core_(physics::coreOf(*trigger.object->getCollisionShape(), trigger.object->getWorldTransform())) {}

    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (o == trigger_.object.get()) return true;
        if (!probe_.needsCollision(const_cast<btBroadphaseProxy*>(proxy))) return true;
        if (core_.kind == physics::ConvexCore::Kind::None || !testInClosedForm(*o))
            space_.world().contactPairTest(trigger_.object.get(), o, probe_);
        return true;
    }

private:
    /// False when some shape of the pair needs Bullet's test (nothing reported then).
    bool testInClosedForm(const btCollisionObject& o) {
        ColliderEntry* hits[8];
        std::size_t n = 0;
        const LayerMatrix& layers = space_.layers();
        auto test = [&](ColliderEntry& e, const btTransform& pose) {
            bool known = false;
            const bool overlap = physics::coresOverlap(core_, physics::coreOf(*e.shape, pose), known);
            if (!known) return false;
            if (overlap && layers.collide(trigger_.layer, e.layer)) hits[n++] = &e;
            return true;
        };
        switch (static_cast<PhysicsObjectKind>(o.getUserIndex())) {
        case PhysicsObjectKind::Body: {
            auto* b = static_cast<BodyEntry*>(o.getUserPointer());
            if (b->solids.size() > std::size(hits)) return false;
            const btTransform& w = o.getWorldTransform();
            for (ColliderEntry* e : b->solids) {
                if (!e->shape) return false;
                const bool ok = b->direct ? test(*e, w) : test(*e, w * b->compound->getChildTransform(e->childIndex));
                if (!ok) return false;
            }
            break;
        }
        case PhysicsObjectKind::StaticCollider:
        case PhysicsObjectKind::Trigger: {
            auto* e = static_cast<ColliderEntry*>(o.getUserPointer());
            if (!e->shape || !test(*e, o.getWorldTransform())) return false;
            break;
        }
        default: return false;
        }
        for (std::size_t i = 0; i < n; ++i)
            if (hits[i] != &trigger_) space_.tracker().addTrigger(trigger_, *hits[i]);
        return true;
    }

    PhysicsSpace& space_;
    ColliderEntry& trigger_;
    TriggerProbe& probe_;
    physics::ConvexCore core_;
};

/// A side's velocity: before the step for a contact that began (how fast they met), after it
/// for one that ended.
Vec3 velocityOf(const ColliderEntry& e, bool beforeStep) {
    if (!e.body || !e.body->body) return Vec3(0, 0, 0);
    return toVec3(beforeStep ? e.body->velocityBefore : e.body->body->getLinearVelocity());
}

} // namespace

void PhysicsSpace::step(float dt) {
    if (!(dt > 0)) return;
    lastStep_ = dt;
    sync();
    mostColliders_ = std::max(mostColliders_, colliders_.size());
    mostBodies_ = std::max(mostBodies_, bodies_.size());
    for (BodyEntry* b : bodies_) {
        if (!b->inWorld) continue;
        applyForces(*b, dt);
        if (b->vehicle) {
            applyWheels(*b, dt);
            // The wheels push before the step (Bullet's own action would push after it, leaving
            // a resting vehicle with the next step's gravity as its velocity).
            if (!b->kinematic) b->vehicle->updateVehicle(dt);
        }
        b->velocityBefore = b->body->getLinearVelocity();
    }
    // Exactly one Bullet step: forces are cleared per call, so sub-stepping would lose or repeat them.
    world_->stepSimulation(dt, 0, dt);
    ++steps_;
    writeBack();
    gatherContacts();
    reportContacts();
}

void PhysicsSpace::applyForces(BodyEntry& b, float dt) {
    RigidBody& rb = *b.rb;
    if (!rb.pending_) return;
    rb.pending_ = false;
    if (!b.kinematic) {
        btRigidBody& body = *b.body;
        body.activate(true);
        if (rb.velocityChange_ != Vec3(0, 0, 0))
            body.setLinearVelocity(body.getLinearVelocity() + toBt(rb.velocityChange_) * body.getLinearFactor());
        Vec3 dw = rb.angularVelocityChange_ + rb.angularAcceleration_ * dt;
        if (dw != Vec3(0, 0, 0)) body.setAngularVelocity(body.getAngularVelocity() + toBt(dw) * body.getAngularFactor());
        if (rb.impulse_ != Vec3(0, 0, 0)) body.applyCentralImpulse(toBt(rb.impulse_));
        if (rb.angularImpulse_ != Vec3(0, 0, 0)) body.applyTorqueImpulse(toBt(rb.angularImpulse_));
        // Continuous force: integrated over this one step (dv = F / m x dt), then Bullet clears it.
        if (rb.force_ != Vec3(0, 0, 0)) body.applyCentralForce(toBt(rb.force_));
        if (rb.torque_ != Vec3(0, 0, 0)) body.applyTorque(toBt(rb.torque_));
    }
    rb.force_ = rb.torque_ = rb.impulse_ = rb.angularImpulse_ = Vec3(0, 0, 0);
    rb.velocityChange_ = rb.angularVelocityChange_ = rb.angularAcceleration_ = Vec3(0, 0, 0);
}

void PhysicsSpace::applyWheels(BodyEntry& b, float dt) {
    const float mass = b.kinematic ? 1.0f : std::max(b.rb->mass, 1e-4f);
    for (WheelEntry* w : b.wheels) {
        if (w->index < 0) continue;
        const WheelCollider& wc = *w->wheel;
        btWheelInfo& info = b.vehicle->getWheelInfo(w->index);
        const float radius = info.m_wheelsRadius;
        // Bullet's suspension works per unit of chassis mass; ours in newtons.
        info.m_suspensionStiffness = std::max(0.0f, wc.suspensionSpring) / mass;
        info.m_wheelsDampingCompression = std::max(0.0f, wc.suspensionDamper) / mass;
        info.m_wheelsDampingRelaxation = info.m_wheelsDampingCompression;
        info.m_frictionSlip = std::max(0.0f, wc.frictionSlip);
        info.m_rollInfluence = std::clamp(wc.rollInfluence, 0.0f, 1.0f);
        b.vehicle->setSteeringValue(glm::radians(wc.steerAngle), w->index);
        b.vehicle->applyEngineForce(wc.motorTorque / radius, w->index);
        // Bullet's brake is the largest rolling impulse per step.
        b.vehicle->setBrake(std::max(0.0f, wc.brakeTorque) / radius * dt, w->index);
    }
}

void PhysicsSpace::writeBack() {
    for (BodyEntry* b : bodies_) {
        if (!b->inWorld || b->kinematic) continue;
        btRigidBody& body = *b->body;
        if (!body.isActive()) continue;
        const btTransform objectPose = body.getWorldTransform() * b->comLocalInverse;
        Transform& t = b->rb->transform();
        t.setPositionAndRotation(toVec3(objectPose.getOrigin()), toQuat(objectPose.getRotation()));
        // These moves are ours: remember the versions so the next sync does not take them for
        // moves made by code.
        b->version = t.version();
        b->moved = true;
        // Bullet boxed the body over its predicted motion before moving it; box it again only
        // when the solver sent it out of that box, so that trigger tests and queries between
        // steps find it where it is.
        if (const btBroadphaseProxy* h = body.getBroadphaseHandle()) {
            btVector3 lo, hi;
            body.getCollisionShape()->getAabb(body.getWorldTransform(), lo, hi);
            const btVector3& blo = h->m_aabbMin;
            const btVector3& bhi = h->m_aabbMax;
            if (lo.x() < blo.x() || lo.y() < blo.y() || lo.z() < blo.z() || hi.x() > bhi.x() || hi.y() > bhi.y() || hi.z() > bhi.z())
                world_->updateSingleAabb(&body);
        }
        for (ColliderEntry* e : b->solids) e->version = e->collider->transform().version();
        placeAttachedTriggers(*b, objectPose);
        for (ColliderEntry* e : b->triggers) e->version = e->collider->transform().version();
        for (WheelEntry* w : b->wheels) w->version = w->wheel->transform().version();
    }
}

void PhysicsSpace::gatherContacts() {
    tracker_.begin();
    for (std::size_t i = 0; i < triggers_.size(); ++i) {
        ColliderEntry& t = *triggers_[i];
        TriggerProbe probe(*this, t);
        TriggerQuery query(*this, t, probe);
        btVector3 lo, hi;
        t.object->getCollisionShape()->getAabb(t.object->getWorldTransform(), lo, hi);
        broadphase_->aabbTest(lo, hi, query);
    }
    const int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        for (int j = 0; j < points; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            ColliderEntry* a = colliderOf(o0, pt.m_index0);
            ColliderEntry* b = colliderOf(o1, pt.m_index1);
            if (!a || !b || a == b) continue;
            tracker_.addContact(*a, *b, toVec3(pt.getPositionWorldOnB()), toVec3(pt.m_normalWorldOnB), pt.getDistance());
        }
    }
    tracker_.finish();
    // Moves from here on (contact steps, queries they make) count for the next pass.
    for (ColliderEntry* e : colliders_) e->moved = false;
    for (BodyEntry* b : bodies_) b->moved = false;
}

void PhysicsSpace::reportContacts() {
    const std::size_t retiredBefore = retired_.size();
    dispatching_ = true;
    // Left / ended first, then entered / began; each list in pair-key order (the same every run).
    for (std::uint32_t i : tracker_.ended()) deliver(tracker_.previous()[i], false, true);
    for (std::uint32_t i : tracker_.began()) deliver(tracker_.current()[i], true, false);
    dispatching_ = false;
    tracker_.commit();
    // Colliders disabled before this pass have now reported their pairs left.
    const std::size_t n = std::min(retiredBefore, retired_.size());
    for (std::size_t i = 0; i < n; ++i) freeCollider(retired_[i]);
    retired_.erase(retired_.begin(), retired_.begin() + static_cast<std::ptrdiff_t>(n));
}

void PhysicsSpace::deliver(const ContactTracker::Pair& pair, bool began, bool fromPrevious) {
    const auto idA = static_cast<std::uint32_t>(pair.key >> 32);
    const auto idB = static_cast<std::uint32_t>(pair.key & 0xFFFFFFFFu);
    for (int side = 0; side < 2; ++side) {
        // Looked up again before each side: a contact step may have destroyed either.
        ColliderEntry* a = colliderInSlot(pair.slotA, idA);
        ColliderEntry* b = colliderInSlot(pair.slotB, idB);
        if (!a || !b) return; // destroyed: its pairs are dropped silently
        ColliderEntry& own = side == 0 ? *a : *b;
        ColliderEntry& other = side == 0 ? *b : *a;
        SceneObject& colliderObject = own.collider->object();
        SceneObject* bodyObject = own.body ? &own.body->rb->object() : nullptr;
        deliverTo(colliderObject, own, other, pair.trigger, began, pair, side == 0, fromPrevious);
        if (bodyObject && bodyObject != &colliderObject) {
            a = colliderInSlot(pair.slotA, idA);
            b = colliderInSlot(pair.slotB, idB);
            if (!a || !b) return;
            // The body's object hears about its compound's colliders too.
            SceneObject* again = (side == 0 ? a : b)->body ? &(side == 0 ? a : b)->body->rb->object() : nullptr;
            if (again) deliverTo(*again, side == 0 ? *a : *b, side == 0 ? *b : *a, pair.trigger, began, pair, side == 0, fromPrevious);
        }
    }
}

void PhysicsSpace::deliverTo(SceneObject& receiver, ColliderEntry& own, ColliderEntry& other, bool trigger, bool began,
                             const ContactTracker::Pair& pair, bool ownIsLow, bool fromPrevious) {
    const std::uint32_t ownId = own.id, otherId = other.id, ownSlot = own.slot, otherSlot = other.slot;
    Collision col;
    if (!trigger) {
        col.collider = other.collider;
        col.rigidBody = other.body ? other.body->rb : nullptr;
        col.object = other.body ? &other.body->rb->object() : &other.collider->object();
        col.ownCollider = own.collider;
        col.relativeVelocity = velocityOf(own, began) - velocityOf(other, began);
        if (began && !fromPrevious) {
            const auto& contacts = tracker_.contacts();
            col.contactCount = std::min<int>(pair.contactCount, Collision::kMaxContacts);
            for (int i = 0; i < col.contactCount; ++i) {
                ContactPoint cp = contacts[pair.firstContact + static_cast<std::uint32_t>(i)];
                if (!ownIsLow) {
                    // Stored from the higher-id side toward the lower-id one.
                    cp.point = cp.point + cp.normal * cp.separation;
                    cp.normal = -cp.normal;
                }
                col.points[static_cast<std::size_t>(i)] = cp;
            }
        }
    }
    const std::size_t count = receiver.components().size();
    for (std::size_t i = 0; i < count && i < receiver.components().size(); ++i) {
        Component* c = receiver.components()[i].get();
        if (!c || !c->activeAndEnabled()) continue;
        if (trigger) {
            if (began)
                ComponentSteps::triggerEntered(*c, *other.collider);
            else
                ComponentSteps::triggerLeft(*c, *other.collider);
        } else {
            if (began)
                ComponentSteps::collisionBegan(*c, col);
            else
                ComponentSteps::collisionEnded(*c, col);
        }
        // A step may have unloaded the scene at once: stop when either side is gone.
        if (!colliderInSlot(ownSlot, ownId) || !colliderInSlot(otherSlot, otherId)) return;
    }
}

} // namespace engine

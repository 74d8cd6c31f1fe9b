// Ray casts, sphere overlaps, the vehicles' wheel rays, and finding the collider behind a
// Bullet object.

#include "engine/physics/PhysicsSpace.h"

#include "engine/SceneObject.h"
#include "engine/physics/BodyEntry.h"
#include "engine/physics/ColliderEntry.h"
#include "engine/physics/PhysicsConvert.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/VehicleRaycaster.h"
#include "engine/physics/WheelCollider.h"
#include "engine/physics/WheelEntry.h"

#include <algorithm>
#include <cmath>

namespace engine {

using physics::layerBit;
using physics::toBt;
using physics::toQuat;
using physics::toVec3;

namespace {

// raySegment clamps to this, so an infinite maxDistance still yields a finite end point for
// Bullet.
constexpr float kLongestRay = 100000.0f; // metres; "unlimited" rays stop here

/// Collects ray hits filtered by layer mask and trigger flag, per collider (a body's compound
/// children are told apart).
class RayProbe final : public btCollisionWorld::RayResultCallback {
public:
    // A null `all` selects closest-hit mode, where the answer is left in best, bestFraction and
    // found. Otherwise hits go straight into the caller's vector, unsorted, and best stays
    // untouched. The space and the vector are held by reference and pointer, so both must outlive
    // the probe.
    RayProbe(const PhysicsSpace& space, const btVector3& from, const btVector3& to, std::uint32_t mask, bool includeTriggers,
             std::vector<RaycastHit>* all)
        : space_(space), from_(from), to_(to), mask_(mask), triggers_(includeTriggers), all_(all) {}

    // Compared by address. castRay sets it to the vehicle's own body, which the wheel rays would
    // otherwise be able to hit.
    const btCollisionObject* ignore = nullptr;
    RaycastHit best;
    // A fraction of the segment from 0 to 1, not a distance; castRay hands it on to Bullet in that
    // form.
    float bestFraction = 1;
    bool found = false;

    // Coarse filter, run before the exact ray test. A static collider or trigger is one collider
    // with one layer, so the mask can decide here. A body may carry colliders on different layers,
    // so it passes if it has any solids, and addSingleResult applies the mask to the one actually
    // hit.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == ignore) return false;
        switch (static_cast<PhysicsObjectKind>(o->getUserIndex())) {
        case PhysicsObjectKind::StaticCollider:
            return (mask_ & layerBit(static_cast<const ColliderEntry*>(o->getUserPointer())->layer)) != 0;
        case PhysicsObjectKind::Trigger:
            return triggers_ && (mask_ & layerBit(static_cast<const ColliderEntry*>(o->getUserPointer())->layer)) != 0;
        case PhysicsObjectKind::Body: return !static_cast<const BodyEntry*>(o->getUserPointer())->solids.empty();
        default: return false;
        }
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // For a convex child of a compound, Bullet delivers the child's index in m_triangleIndex.
        // Without shape info -1 is passed, which colliderOf accepts when the body has a single
        // collider.
        int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderEntry* e = space_.colliderOf(r.m_collisionObject, index);
        // Returning the unchanged fraction rejects the hit without shortening the ray, so a
        // collider behind a masked one can still be found.
        if (!e || (mask_ & layerBit(e->layer)) == 0 || (e->trigger && !triggers_)) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // The length check avoids dividing by zero on a degenerate normal, which then stays zero.
        if (n.length2() > 0) n.normalize();
        RaycastHit h;
        h.point = toVec3(from_.lerp(to_, r.m_hitFraction));
        h.normal = toVec3(n);
        // The fraction scales the segment length: 0.25 along a 20 m ray gives 5 m.
        h.distance = (to_ - from_).length() * r.m_hitFraction;
        h.collider = e->collider;
        h.rigidBody = e->body ? e->body->rb : nullptr;
        h.object = &e->collider->object();
        if (!all_) {
            // Shrinking the fraction makes Bullet skip anything farther, so the last hit accepted
            // is the nearest. After a hit at 0.5, one at 0.3 replaces it and one at 0.4 is no
            // longer reported.
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            best = h;
            bestFraction = r.m_hitFraction;
            found = true;
            return r.m_hitFraction;
        }
        // One hit per collider (the nearest), as a heightfield reports every triangle it crosses.
        for (RaycastHit& old : *all_) {
            if (old.collider == h.collider) {
                // For one collider hit at 7 m and then at 4 m, the 4 m hit stays. The fraction is
                // not shrunk in this mode, so the whole ray is searched.
                if (h.distance < old.distance) old = h;
                return m_closestHitFraction;
            }
        }
        all_->push_back(h);
        found = true;
        return m_closestHitFraction;
    }

private:
    const PhysicsSpace& space_;
    btVector3 from_, to_;
    std::uint32_t mask_;
    bool triggers_;
    std::vector<RaycastHit>* all_;
};

// Gathers the distinct colliders that contactTest finds touching the probe object, appending them
// to the caller's list in the order they are first reported.
class OverlapProbe final : public btCollisionWorld::ContactResultCallback {
public:
    OverlapProbe(const PhysicsSpace& space, const btCollisionObject* probe, std::uint32_t mask, bool includeTriggers,
                 std::vector<Collider*>& out)
        : space_(space), probe_(probe), mask_(mask), triggers_(includeTriggers), out_(out) {}

    // Settles only the kind of object; the layer mask waits until addSingleResult knows which
    // collider was touched.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        auto kind = static_cast<PhysicsObjectKind>(o->getUserIndex());
        if (kind == PhysicsObjectKind::Trigger) return triggers_;
        return kind == PhysicsObjectKind::StaticCollider || kind == PhysicsObjectKind::Body;
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0, const btCollisionObjectWrapper* w1,
                             int, int index1) override {
        // Bullet can report points across a small gap, with a positive distance. Only touching
        // (zero) or penetrating (negative) points count as overlap.
        if (cp.getDistance() > 0) return 0;
        // The probe can arrive as either object of the pair, so the other side must be chosen
        // together with its own child index.
        const bool probeFirst = w0->getCollisionObject() == probe_;
        ColliderEntry* e =
            space_.colliderOf(probeFirst ? w1->getCollisionObject() : w0->getCollisionObject(), probeFirst ? index1 : index0);
        if (!e || (mask_ & layerBit(e->layer)) == 0 || (e->trigger && !triggers_)) return 0;
        // One collider can produce several contact points, hence the search before adding.
        if (std::find(out_.begin(), out_.end(), e->collider) == out_.end()) out_.push_back(e->collider);
        return 0;
    }

private:
    const PhysicsSpace& space_;
    const btCollisionObject* probe_;
    std::uint32_t mask_;
    bool triggers_;
    std::vector<Collider*>& out_;
};

/// The segment of a ray, or false when the direction or the origin is unusable.
bool raySegment(const Vec3& origin, const Vec3& direction, float maxDistance, btVector3& from, btVector3& to) {
    const float len = glm::length(direction);
    // Written as !(len > ...) so that a NaN length fails too. maxDistance needs its own NaN test
    // because NaN <= 0 is false; infinity is allowed and clamped below.
    if (!(len > 1e-12f) || !std::isfinite(len) || !std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z) ||
        std::isnan(maxDistance) || maxDistance <= 0)
        return false;
    const float reach = std::min(maxDistance, kLongestRay);
    from = toBt(origin);
    // Dividing by the length makes the reach independent of the direction's scale: direction (0,
    // 0, 2) with maxDistance 5 ends 5 m away, not 10.
    to = toBt(origin + direction / len * reach);
    return true;
}

} // namespace

// The user index tells which record type the user pointer is cast to, so the two must be set
// consistently on every Bullet object.
ColliderEntry* PhysicsSpace::colliderOf(const btCollisionObject* object, int childIndex) const {
    if (!object) return nullptr;
    switch (static_cast<PhysicsObjectKind>(object->getUserIndex())) {
    case PhysicsObjectKind::StaticCollider:
    case PhysicsObjectKind::Trigger: return static_cast<ColliderEntry*>(object->getUserPointer());
    case PhysicsObjectKind::Body: {
        auto* b = static_cast<BodyEntry*>(object->getUserPointer());
        if (b->solids.empty()) return nullptr;
        // With a single collider the child index is ignored, so callers may pass -1 or a triangle
        // number.
        if (b->direct || b->solids.size() == 1) return b->solids[0];
        // Relies on the compound's children being in the same order as solids. With three solids,
        // index 2 gives the last and index 3 gives null.
        if (childIndex >= 0 && static_cast<std::size_t>(childIndex) < b->solids.size())
            return b->solids[static_cast<std::size_t>(childIndex)];
        return nullptr;
    }
    default: return nullptr;
    }
}

// The id must match as well as the slot, so a number kept from earlier does not resolve to a
// different collider now in that slot.
ColliderEntry* PhysicsSpace::colliderInSlot(std::uint32_t slot, std::uint32_t id) const {
    if (slot >= slots_.size()) return nullptr;
    ColliderEntry* e = slots_[slot];
    return e && e->id == id ? e : nullptr;
}

BodyEntry* PhysicsSpace::bodyOf(const btCollisionObject* object) const {
    if (!object || static_cast<PhysicsObjectKind>(object->getUserIndex()) != PhysicsObjectKind::Body) return nullptr;
    return static_cast<BodyEntry*>(object->getUserPointer());
}

// Kinematic bodies are judged by their moved flag, all others by Bullet's own activation state.
bool PhysicsSpace::resting(const BodyEntry& b) { return b.kinematic ? !b.moved : !b.body->isActive(); }

// A collider belonging to a body rests when that body does; one without a body rests when it has
// not moved. Unlike colliderOf, this needs a non-null object.
bool PhysicsSpace::resting(const btCollisionObject* object) const {
    switch (static_cast<PhysicsObjectKind>(object->getUserIndex())) {
    case PhysicsObjectKind::Body: return resting(*static_cast<const BodyEntry*>(object->getUserPointer()));
    case PhysicsObjectKind::StaticCollider:
    case PhysicsObjectKind::Trigger: {
        auto* e = static_cast<const ColliderEntry*>(object->getUserPointer());
        return e->body ? resting(*e->body) : !e->moved;
    }
    default: return false;
    }
}

bool PhysicsSpace::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, std::uint32_t mask, RaycastHit& hit,
                           bool includeTriggers) {
    btVector3 from, to;
    if (!raySegment(origin, direction, maxDistance, from, to)) return false;
    // Brings in component changes made since the last step. It comes after the argument check, so
    // an unusable ray costs no sync. On any miss `hit` keeps its previous contents.
    sync();
    RayProbe probe(*this, from, to, mask, includeTriggers, nullptr);
    world_->rayTest(from, to, probe);
    if (!probe.found) return false;
    hit = probe.best;
    return true;
}

std::size_t PhysicsSpace::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, std::uint32_t mask,
                                     std::vector<RaycastHit>& hits, bool includeTriggers) {
    // Cleared before validation, so a rejected ray leaves an empty list rather than old hits.
    hits.clear();
    btVector3 from, to;
    if (!raySegment(origin, direction, maxDistance, from, to)) return 0;
    sync();
    RayProbe probe(*this, from, to, mask, includeTriggers, &hits);
    world_->rayTest(from, to, probe);
    // Nearest first; equal distances by collider registration, the same every run.
    std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        const ColliderEntry* ea = a.collider->entry_;
        const ColliderEntry* eb = b.collider->entry_;
        return ea && eb && ea->id < eb->id;
    });
    return hits.size();
}

std::size_t PhysicsSpace::overlapSphere(const Vec3& center, float radius, std::uint32_t mask, std::vector<Collider*>& out,
                                        bool includeTriggers) {
    out.clear();
    if (!(radius > 0) || !std::isfinite(radius)) return 0;
    sync();
    // One probe sphere is shared and resized for every call, so radius and position must both be
    // set before the contact test, and two overlap queries cannot run at once.
    probeShape_->setUnscaledRadius(radius);
    probe_->setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
    OverlapProbe probe(*this, probe_.get(), mask, includeTriggers, out);
    world_->contactTest(probe_.get(), probe);
    return out.size();
}

// Supplies Bullet's vehicle with its wheel rays, using RayProbe in closest-hit mode. Unlike the
// public queries it does not call sync.
void* VehicleRaycaster::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
    // The wheels meet what the body itself would collide with, never the body or a trigger.
    RayProbe probe(space_, from, to, space_.layers().row(body_.layer), false, nullptr);
    probe.ignore = body_.body.get();
    space_.world().rayTest(from, to, probe);
    if (!probe.found) return nullptr;
    result.m_hitPointInWorld = toBt(probe.best.point);
    result.m_hitNormalInWorld = toBt(probe.best.normal);
    // Bullet derives the suspension length from this: fraction 0.5 of a 0.8 m ray puts the ground
    // 0.4 m from the ray's start.
    result.m_distFraction = probe.bestFraction;
    // Bullet only checks the result for null, so the vehicle's own body serves as the sign of a
    // hit; it is not the object that was struck.
    return &body_;
}

void PhysicsSpace::wheelPose(WheelEntry& w, Vec3& position, Quat& rotation) {
    if (w.body && w.body->vehicle && w.index >= 0) {
        // Passing false places the wheel from the body's current transform instead of the
        // interpolated one.
        w.body->vehicle->updateWheelTransform(w.index, false);
        const btTransform& t = w.body->vehicle->getWheelTransformWS(w.index);
        position = toVec3(t.getOrigin());
        rotation = glm::normalize(toQuat(t.getRotation()));
        return;
    }
    // Not simulated: hanging fully extended under its mount, turned by its steering.
    const WheelCollider& wc = *w.wheel;
    const Transform& t = wc.transform();
    // A suspensionDistance of 0.3 puts the wheel 0.3 below its centre along the transform's up
    // axis; a negative one counts as zero.
    position = t.transformPoint(wc.center) - t.up() * std::max(0.0f, wc.suspensionDistance);
    rotation = t.rotation() * glm::angleAxis(glm::radians(wc.steerAngle), Vec3(0, 1, 0));
}

// Reports the contact state left by the vehicle's latest wheel ray and casts none itself. A wheel
// without a simulated vehicle is never grounded.
bool PhysicsSpace::wheelGrounded(const WheelEntry& w) const {
    if (!w.body || !w.body->vehicle || w.index < 0) return false;
    return w.body->vehicle->getWheelInfo(w.index).m_raycastInfo.m_isInContact;
}

} // namespace engine

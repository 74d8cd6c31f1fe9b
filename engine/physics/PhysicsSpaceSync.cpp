// The sync pass that brings Bullet up to date with the simulated components: shapes built
// from the colliders' descriptions and scales, bodies assembled from their solids, wheels and
// static colliders placed. Registration is in PhysicsSpace.cpp.

#include "engine/physics/PhysicsSpace.h"

#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/physics/BodyEntry.h"
#include "engine/physics/BulletMemory.h"
#include "engine/physics/ColliderEntry.h"
#include "engine/physics/PhysicsConvert.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/physics/WheelEntry.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace engine {

using physics::layerBit;
using physics::toBt;
using physics::toVec3;

namespace {

constexpr float kMinExtent = 1e-4f; // smallest box half extent / radius Bullet is given
constexpr float kMinMass = 1e-4f;

/// Product of the local scales up to the root: the object's size factor along its own axes.
Vec3 chainScale(const Transform& t) {
    Vec3 s(1, 1, 1);
    for (const Transform* x = &t; x; x = x->parent()) s *= glm::abs(x->localScale());
    return s;
}

/// A point and orientation given in t's own space, expressed in the frame of its ancestor
/// `owner` (metres, the owner's scale applied). Built from the local values along the chain, so
/// it is exactly the same every time the hierarchy has not changed.
btTransform poseInAncestor(const Transform& t, const Transform& owner, const Vec3& point, const Vec3& ownerScale) {
    Vec3 p = point;
    Quat q = kIdentityRotation;
    for (const Transform* x = &t; x && x != &owner; x = x->parent()) {
        p = x->localPosition() + x->localRotation() * (x->localScale() * p);
        q = x->localRotation() * q;
    }
    return btTransform(toBt(glm::normalize(q)), toBt(p * ownerScale));
}

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// --- shape building (buildShape) -------------------------------------------------------------

/// Logs a collider's shape problem once: a bad shape is rebuilt each time it changes.
void warnShape(ColliderEntry& e, const std::string& what) {
    if (e.warned) return;
    e.warned = true;
    log::warning(formatText("physics: {0} on '{1}': {2}", {e.collider->classInfo().name(), e.collider->object().path(), what}));
}

/// Bullet is given no half extent or radius below kMinExtent; a smaller one is raised to it.
float clampExtent(ColliderEntry& e, float v, const char* field) {
    if (v < kMinExtent) {
        warnShape(e, formatText("{0} must be above 0 (got {1}); using {2}", {field, std::to_string(v), std::to_string(kMinExtent)}));
        return kMinExtent;
    }
    return v;
}

// Each builder gets the absolute scale and sets e.shape and e.volume (left alone, the shape
// null, when the description is unusable).

void buildBox(ColliderEntry& e, const Collider::ShapeDesc& d, const Vec3& s) {
    Vec3 half = glm::abs(d.size) * s * 0.5f;
    half = Vec3(clampExtent(e, half.x, "size.x"), clampExtent(e, half.y, "size.y"), clampExtent(e, half.z, "size.z"));
    e.shape = std::make_unique<btBoxShape>(toBt(half));
    e.volume = 8 * half.x * half.y * half.z;
}

void buildSphere(ColliderEntry& e, const Collider::ShapeDesc& d, const Vec3& s) {
    // A sphere stays a sphere: the largest scale factor sets its radius.
    float r = clampExtent(e, std::abs(d.radius) * std::max({s.x, s.y, s.z}), "radius");
    e.shape = std::make_unique<btSphereShape>(r);
    e.volume = 4.0f / 3.0f * std::numbers::pi_v<float> * r * r * r;
}

void buildCapsule(ColliderEntry& e, const Collider::ShapeDesc& d, const Vec3& s) {
    int axis = d.direction;
    if (axis < 0 || axis > 2) {
        warnShape(e, formatText("direction must be 0 (x), 1 (y) or 2 (z) (got {0}); using 1", {std::to_string(axis)}));
        axis = 1;
    }
    // The height is the whole length, caps included; Bullet takes the cylinder between them.
    float along = s[axis];
    float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
    float r = clampExtent(e, std::abs(d.radius) * across, "radius");
    float cylinder = std::max(0.0f, std::abs(d.height) * along - 2 * r);
    if (axis == 0)
        e.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
    else if (axis == 1)
        e.shape = std::make_unique<btCapsuleShape>(r, cylinder);
    else
        e.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
    e.volume = std::numbers::pi_v<float> * r * r * (cylinder + 4.0f / 3.0f * r);
}

/// Copies the authored heights into e.samples (Bullet reads them from there for the shape's
/// life) and finds their range; false, with the samples cleared, when they are unusable.
bool copyHeights(ColliderEntry& e, const Collider::ShapeDesc& d, float& lo, float& hi) {
    auto* hf = static_cast<const float*>(d.data);
    const std::size_t expected = d.columns > 0 && d.rows > 0 ? std::size_t(d.columns) * std::size_t(d.rows) : 0;
    if (d.columns < 2 || d.rows < 2 || d.dataSize != expected || !hf) {
        warnShape(e, formatText("heights holds {0} samples, expected columns x rows = {1} x {2} (at least 2 x 2); "
                                "the collider is left out",
                                {std::to_string(d.dataSize), std::to_string(d.columns), std::to_string(d.rows)}));
        return false;
    }
    e.samples.assign(hf, hf + expected);
    lo = e.samples[0], hi = e.samples[0];
    for (float h : e.samples) {
        if (!std::isfinite(h)) {
            warnShape(e, "a height is not a finite number; the collider is left out");
            e.samples.clear();
            return false;
        }
        lo = std::min(lo, h), hi = std::max(hi, h);
    }
    return true;
}

void buildHeightfield(ColliderEntry& e, const Collider::ShapeDesc& d, const Vec3& s) {
    float lo = 0, hi = 0;
    if (!copyHeights(e, d, lo, hi)) return;
    if (!(d.size.x > 0) || !(d.size.z > 0)) {
        warnShape(e, "size.x and size.z must be above 0; the collider is left out");
        e.samples.clear();
        return;
    }
    auto shape = std::make_unique<btHeightfieldTerrainShape>(d.columns, d.rows, e.samples.data(), lo, hi, 1, false);
    shape->setLocalScaling(btVector3(d.size.x * s.x / float(d.columns - 1), d.size.y * s.y, d.size.z * s.z / float(d.rows - 1)));
    e.shape = std::move(shape);
    // Bullet centres the grid on its bounding box; the object's position is its corner.
    e.center0 = Vec3(d.size.x * 0.5f, (lo + hi) * 0.5f * d.size.y, d.size.z * 0.5f);
    e.volume = 0;
}

// --- body building (rebuildBody) -------------------------------------------------------------

float solidVolume(const BodyEntry& b) {
    float total = 0;
    for (const ColliderEntry* e : b.solids) total += e->volume;
    return total;
}

/// The part of the body's mass one solid carries: its part of the volume, or an equal part
/// when the solids have no volume.
float massShare(const BodyEntry& b, const ColliderEntry& e, float totalVolume) {
    return totalVolume > 0 ? e.volume / totalVolume : 1.0f / float(b.solids.size());
}

/// Centre of mass in the object's frame (metres, scale applied): the authored one, else the
/// volume-weighted centre of the solids, else the object's origin.
btVector3 centerOfMass(const BodyEntry& b, const OptionalVec3& authored, const Vec3& scale) {
    if (authored.set) return toBt(authored.value * scale);
    btVector3 com(0, 0, 0);
    if (b.solids.empty()) return com;
    const float total = solidVolume(b);
    for (const ColliderEntry* e : b.solids) com += e->localPose.getOrigin() * massShare(b, *e, total);
    return com;
}

/// Gives the body its collision shape: the one collider's own when it sits unrotated on the
/// centre of mass, else the body's compound of all solids (kept between rebuilds, so that it
/// reuses its storage). Numbers the solids' child indices to match.
void assembleShape(BodyEntry& b, const btVector3& com) {
    btRigidBody& body = *b.body;
    for (ColliderEntry* e : b.solids) e->childIndex = -1;
    if (b.solids.size() == 1 && b.solids[0]->localPose.getBasis() == btMatrix3x3::getIdentity() &&
        b.solids[0]->localPose.getOrigin() == com) {
        b.direct = true;
        b.solids[0]->childIndex = 0;
        body.setCollisionShape(b.solids[0]->shape.get());
        return;
    }
    b.direct = false;
    if (!b.compound) b.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.solids.size()));
    while (b.compound->getNumChildShapes() > 0) b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
    for (std::size_t i = 0; i < b.solids.size(); ++i) {
        b.compound->addChildShape(b.comLocalInverse * b.solids[i]->localPose, b.solids[i]->shape.get());
        b.solids[i]->childIndex = static_cast<int>(i);
    }
    b.compound->recalculateLocalAabb();
    body.setCollisionShape(b.compound.get());
}

/// The authored mass, or the smallest one Bullet is given (warned once per body) when it is
/// not a number above 0.
float usableMass(BodyEntry& b) {
    const RigidBody& rb = *b.rb;
    float mass = rb.mass;
    if (!(mass >= kMinMass) || !std::isfinite(mass)) {
        if (!b.warned) {
            b.warned = true;
            log::warning(formatText("physics: RigidBody on '{0}': mass must be above 0 (got {1}); using {2}",
                                    {rb.object().path(), std::to_string(rb.mass), std::to_string(kMinMass)}));
        }
        mass = kMinMass;
    }
    return mass;
}

/// Inertia about the centre of mass. For a compound: each solid's own tensor for its share of
/// the mass, rotated into the body's frame (the diagonal of the rotated tensor) and moved to
/// the centre of mass by parallel axes.
btVector3 bodyInertia(const BodyEntry& b, float mass) {
    btVector3 inertia(0, 0, 0);
    if (b.solids.empty()) return btVector3(1, 1, 1) * (0.1f * mass);
    if (b.direct) {
        b.solids[0]->shape->calculateLocalInertia(mass, inertia);
        return inertia;
    }
    const float total = solidVolume(b);
    for (const ColliderEntry* e : b.solids) {
        float m = mass * massShare(b, *e, total);
        btVector3 local(0, 0, 0);
        e->shape->calculateLocalInertia(m, local);
        btTransform child = b.comLocalInverse * e->localPose;
        const btMatrix3x3& r = child.getBasis();
        btVector3 d = child.getOrigin();
        for (int axis = 0; axis < 3; ++axis) {
            float rotated = 0;
            for (int k = 0; k < 3; ++k) rotated += r[axis][k] * r[axis][k] * local[k];
            float dist2 = d.length2() - d[axis] * d[axis];
            inertia[axis] += rotated + m * dist2;
        }
    }
    return inertia;
}

/// The body's collision flags without its kind (static or kinematic), for setting the kind.
int flagsWithoutKind(const btRigidBody& body) {
    return body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
}

/// Moved by its transform only: no mass for Bullet, never asleep (its moves must be seen).
void makeKinematic(btRigidBody& body) {
    body.setCollisionFlags(flagsWithoutKind(body) | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setMassProps(0, btVector3(0, 0, 0));
    body.forceActivationState(DISABLE_DEACTIVATION);
}

/// Simulated with `mass`. Reads b.kinematic and b.built as they were before this rebuild.
void makeDynamic(BodyEntry& b, float mass) {
    btRigidBody& body = *b.body;
    body.setCollisionFlags(flagsWithoutKind(body));
    body.setMassProps(mass, bodyInertia(b, mass));
    body.updateInertiaTensor();
    if (b.kinematic && b.built) {
        // Released from kinematic: it starts at rest (its kinematic speed came from moves of
        // its transform, teleports included, not from a push).
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
    }
    body.forceActivationState(b.wheels.empty() ? ACTIVE_TAG : DISABLE_DEACTIVATION);
    body.activate(true);
}

} // namespace

// --- sync ------------------------------------------------------------------------------------

void PhysicsSpace::sync() {
    if (syncing_) return;
    syncing_ = true;
    for (BodyEntry* b : newBodies_) {
        if (b->pending) {
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, nullptr);
            if (!b->body) {
                b->body = std::make_unique<btRigidBody>(info);
            } else {
                // A recycled record: its body is made anew where it stands, as a new one.
                btRigidBody* body = b->body.get();
                body->~btRigidBody();
                ::new (static_cast<void*>(body)) btRigidBody(info);
            }
            b->body->setUserPointer(b);
            b->body->setUserIndex(static_cast<int>(PhysicsObjectKind::Body));
        }
        b->pending = false;
        b->needsRebuild = true;
        claimSubtree(*b, b->rb->object());
    }
    newBodies_.clear();
    if (layers_.takeChanged()) refilterAll();
    for (ColliderEntry* e : colliders_) syncCollider(*e);
    for (WheelEntry* w : wheels_) syncWheel(*w);
    for (BodyEntry* b : bodies_) syncBody(*b);
    syncing_ = false;
}

BodyEntry* PhysicsSpace::findOwner(const Transform& t) const {
    for (const Transform* x = &t; x; x = x->parent()) {
        RigidBody* rb = x->object().find<RigidBody>();
        if (rb && rb->entry_ && rb->space_ == this) return rb->entry_;
    }
    return nullptr;
}

void PhysicsSpace::syncCollider(ColliderEntry& e) {
    Collider& c = *e.collider;
    Transform& t = c.transform();
    const std::uint64_t v = t.version();
    const Collider::ShapeDesc d = c.shapeDesc();
    const bool trig = c.isTrigger;
    int layer = c.object().layer();
    if (!LayerMatrix::valid(layer)) layer = 0;

    if (layer != e.layer) {
        e.layer = layer;
        e.moved = true;
        if (e.inWorld) {
            btBroadphaseProxy* h = e.object->getBroadphaseHandle();
            h->m_collisionFilterGroup = static_cast<int>(layerBit(layer));
            h->m_collisionFilterMask = e.trigger ? 0 : static_cast<int>(layers_.row(layer));
            world_->refreshBroadphaseProxy(e.object.get());
        }
    }
    if (e.placed && v == e.version && d == e.desc && trig == e.trigger) return;

    BodyEntry* owner = d.kind == Collider::ShapeKind::Heightfield ? nullptr : findOwner(t);
    const Vec3 scale = chainScale(t);
    const bool shapeChanged = !e.shape && !e.placed ? true : (d != e.desc || scale != e.scale);
    if (!e.placed || shapeChanged || trig != e.trigger || owner != e.body) {
        detachCollider(e);
        e.trigger = trig;
        if (shapeChanged || !e.shape) {
            keepShape(e);
            e.desc = d;
            e.scale = scale;
            buildShape(e, scale);
        }
        if (owner) {
            const Transform& ot = owner->rb->transform();
            e.localPose = poseInAncestor(t, ot, e.center0, chainScale(ot));
        }
        attachCollider(e, owner);
    } else if (e.body) {
        const Transform& ot = e.body->rb->transform();
        btTransform lp = poseInAncestor(t, ot, e.center0, chainScale(ot));
        if (!(lp == e.localPose)) {
            e.localPose = lp;
            if (e.trigger) {
                e.body->placeTriggers = true;
            } else {
                e.body->needsRebuild = true;
            }
        }
    } else if (e.object) {
        placeStatic(e);
    }
    e.version = v;
    e.moved = true;
}

bool PhysicsSpace::buildShape(ColliderEntry& e, const Vec3& scale) {
    const Collider::ShapeDesc& d = e.desc;
    e.samples.clear();
    if (!finite(d.center) || !finite(d.size) || !std::isfinite(d.radius) || !std::isfinite(d.height) || !finite(scale)) {
        warnShape(e, "a size, centre or scale is not a finite number; the collider is left out");
        return false;
    }
    const Vec3 s = glm::abs(scale);
    if (reuseShape(e, scale)) return true;
    e.center0 = d.center;
    switch (d.kind) {
    case Collider::ShapeKind::Box: buildBox(e, d, s); break;
    case Collider::ShapeKind::Sphere: buildSphere(e, d, s); break;
    case Collider::ShapeKind::Capsule: buildCapsule(e, d, s); break;
    case Collider::ShapeKind::Heightfield: buildHeightfield(e, d, s); break;
    }
    return e.shape != nullptr;
}

void PhysicsSpace::placeStatic(ColliderEntry& e) {
    Transform& t = e.collider->transform();
    e.object->setWorldTransform(toBt(t.transformPoint(e.center0), t.rotation()));
    if (e.inWorld) {
        const btBroadphaseProxy* h = e.object->getBroadphaseHandle();
        btVector3 lo = h->m_aabbMin, hi = h->m_aabbMax;
        world_->updateSingleAabb(e.object.get());
        if (!e.trigger) {
            // Bodies asleep against it where it was or where it is now must see it move.
            lo.setMin(h->m_aabbMin);
            hi.setMax(h->m_aabbMax);
            struct Wake final : btBroadphaseAabbCallback {
                bool process(const btBroadphaseProxy* proxy) override {
                    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
                    if (static_cast<PhysicsObjectKind>(o->getUserIndex()) == PhysicsObjectKind::Body && !o->isStaticOrKinematicObject() &&
                        o->getActivationState() == ISLAND_SLEEPING)
                        o->activate(true);
                    return true;
                }
            } wake;
            broadphase_->aabbTest(lo, hi, wake);
        }
    }
    e.moved = true;
}

void PhysicsSpace::placeAttachedTriggers(BodyEntry& b, const btTransform& objectPose) {
    for (ColliderEntry* e : b.triggers) {
        if (!e->object) continue;
        e->object->setWorldTransform(objectPose * e->localPose);
        if (e->inWorld) world_->updateSingleAabb(e->object.get());
        e->moved = true;
    }
    b.placeTriggers = false;
}

void PhysicsSpace::syncWheel(WheelEntry& w) {
    WheelCollider& wc = *w.wheel;
    Transform& t = wc.transform();
    const std::uint64_t v = t.version();
    if (w.placed && v == w.version && wc.radius == w.radius && wc.suspensionDistance == w.suspensionDistance && wc.center == w.center)
        return;
    BodyEntry* owner = findOwner(t);
    if (owner != w.body || !w.placed) {
        detachWheel(w);
        w.body = owner;
        if (owner) {
            owner->wheels.push_back(&w);
            owner->vehicleDirty = true;
        } else if (!w.warned) {
            w.warned = true;
            log::warning(
                formatText("physics: WheelCollider on '{0}' has no RigidBody on its object or above it; "
                           "it does nothing",
                           {wc.object().path()}));
        }
    }
    w.placed = true;
    w.version = v;
    if (!owner) return;
    const Transform& ot = owner->rb->transform();
    btTransform pose = poseInAncestor(t, ot, wc.center, chainScale(ot));
    btVector3 dir = pose.getBasis() * btVector3(0, -1, 0);
    btVector3 axle = pose.getBasis() * btVector3(-1, 0, 0);
    if (!(pose.getOrigin() == w.connection) || !(dir == w.direction) || !(axle == w.axle) || wc.radius != w.radius ||
        wc.suspensionDistance != w.suspensionDistance)
        owner->vehicleDirty = true;
    // Authored values, to notice changes; the vehicle clamps them when it is built.
    w.connection = pose.getOrigin();
    w.direction = dir;
    w.axle = axle;
    w.center = wc.center;
    w.radius = wc.radius;
    w.suspensionDistance = wc.suspensionDistance;
}

void PhysicsSpace::syncBody(BodyEntry& b) {
    RigidBody& rb = *b.rb;
    Transform& t = rb.transform();
    const bool kin = rb.kinematic();
    int layer = rb.object().layer();
    if (!LayerMatrix::valid(layer)) layer = 0;

    if (kin != b.kinematic || rb.mass != b.mass || !(rb.centerOfMass_ == b.centerOfMass)) b.needsRebuild = true;
    if (b.needsRebuild) rebuildBody(b);
    if (!b.built) {
        // Velocities set before the body was simulated.
        b.built = true;
        if (!b.kinematic) {
            b.body->setLinearVelocity(toBt(rb.initialVelocity_));
            b.body->setAngularVelocity(toBt(rb.initialAngularVelocity_));
        }
        // Used once: a body switched off and on again starts at rest.
        rb.initialVelocity_ = rb.initialAngularVelocity_ = Vec3(0, 0, 0);
    }
    if (layer != b.layer) {
        b.layer = layer;
        if (b.inWorld && b.body->getBroadphaseHandle()) {
            btBroadphaseProxy* h = b.body->getBroadphaseHandle();
            h->m_collisionFilterGroup = static_cast<int>(layerBit(layer));
            h->m_collisionFilterMask = b.solids.empty() ? 0 : static_cast<int>(layers_.row(layer));
            world_->refreshBroadphaseProxy(b.body.get());
        }
        b.moved = true;
    }
    if (b.vehicleDirty) rebuildVehicle(b);

    btRigidBody& body = *b.body;
    const std::uint64_t v = t.version();
    if (v != b.version) {
        if (chainScale(t) != b.scale) {
            rebuildBody(b);
            if (b.vehicleDirty) rebuildVehicle(b);
        }
        btTransform objectPose = toBt(t.position(), t.rotation());
        btTransform pose = objectPose * b.comLocal;
        body.setWorldTransform(pose);
        // A kinematic body's move becomes its velocity for the step; a jump (first placement) and
        // a dynamic body moved by code are teleports.
        if (!b.kinematic || b.snap) body.setInterpolationWorldTransform(pose);
        if (!b.kinematic) body.activate(true);
        if (b.inWorld && body.getBroadphaseHandle()) world_->updateSingleAabb(&body);
        placeAttachedTriggers(b, objectPose);
        b.version = v;
        b.snap = false;
        b.moved = true;
    } else if (b.placeTriggers) {
        placeAttachedTriggers(b, body.getWorldTransform() * b.comLocalInverse);
    }

    const Vec3 g = rb.useGravity ? gravity_ : Vec3(0, 0, 0);
    if (g != b.gravity) {
        body.setGravity(toBt(g));
        b.gravity = g;
        b.useGravity = rb.useGravity;
        if (!b.kinematic && g != Vec3(0, 0, 0)) body.activate(true);
    }
    if (rb.drag != b.drag || rb.angularDrag != b.angularDrag || lastStep_ != b.dampingStep) updateDamping(b, lastStep_);
    if (rb.freezeRotation != b.freezeRotation || rb.linearFactor != b.linearFactor || rb.angularFactor != b.angularFactor) {
        b.freezeRotation = rb.freezeRotation;
        b.linearFactor = rb.linearFactor;
        b.angularFactor = rb.angularFactor;
        body.setLinearFactor(toBt(rb.linearFactor));
        body.setAngularFactor(rb.freezeRotation ? btVector3(0, 0, 0) : toBt(rb.angularFactor));
    }
    if (rb.wantsSleep_) {
        rb.wantsSleep_ = false;
        if (!b.kinematic && b.vehicle == nullptr) {
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
            body.setActivationState(ISLAND_SLEEPING);
            // Asleep, it is no longer boxed by the step: box it where it was put.
            if (b.inWorld && body.getBroadphaseHandle()) world_->updateSingleAabb(&body);
        }
    }
}

void PhysicsSpace::updateDamping(BodyEntry& b, float dt) {
    // Bullet scales velocity by (1 - d)^dt each step; choose d so that a step divides it by
    // (1 + drag x dt), the drag law of our RigidBody.
    auto toBullet = [dt](float drag) {
        if (!(drag > 0) || !(dt > 0)) return 0.0f;
        float keep = std::pow(1.0f + drag * dt, -1.0f / dt);
        return std::clamp(1.0f - keep, 0.0f, 1.0f);
    };
    b.drag = b.rb->drag;
    b.angularDrag = b.rb->angularDrag;
    b.dampingStep = dt;
    b.body->setDamping(toBullet(b.drag), toBullet(b.angularDrag));
}

void PhysicsSpace::rebuildBody(BodyEntry& b) {
    removeFromWorld(b);
    RigidBody& rb = *b.rb;
    b.scale = chainScale(rb.transform());
    const btVector3 com = centerOfMass(b, rb.centerOfMass_, b.scale);
    b.comLocal = btTransform(btQuaternion::getIdentity(), com);
    b.comLocalInverse = b.comLocal.inverse();
    assembleShape(b, com);

    const float mass = usableMass(b);
    const bool kin = rb.kinematic();
    if (kin)
        makeKinematic(*b.body);
    else
        makeDynamic(b, mass);
    b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.gravity = Vec3(std::numeric_limits<float>::quiet_NaN()); // re-applied by syncBody
    b.mass = rb.mass;
    b.kinematic = kin;
    b.centerOfMass = rb.centerOfMass_;
    b.layer = LayerMatrix::valid(rb.object().layer()) ? rb.object().layer() : 0;

    addToWorld(b);
    b.needsRebuild = false;
    b.version = 0; // place it from its transform
    b.snap = true;
    if (!b.wheels.empty() || b.vehicle) b.vehicleDirty = true;
}

void PhysicsSpace::rebuildVehicle(BodyEntry& b) {
    b.vehicleDirty = false;
    b.vehicle.reset();
    for (WheelEntry* w : b.wheels) w->index = -1;
    if (b.wheels.empty() || !b.body) return;
    if (!b.raycaster) b.raycaster = std::make_unique<VehicleRaycaster>(*this, b);
    btRaycastVehicle::btVehicleTuning tuning;
    b.vehicle = std::make_unique<btRaycastVehicle>(tuning, b.body.get(), b.raycaster.get());
    b.vehicle->setCoordinateSystem(0, 1, 2);
    for (std::size_t i = 0; i < b.wheels.size(); ++i) {
        WheelEntry& w = *b.wheels[i];
        float radius = std::max(kMinExtent, std::abs(w.radius));
        float travel = std::max(0.0f, w.suspensionDistance);
        btWheelInfo& info = b.vehicle->addWheel(b.comLocalInverse * w.connection, w.direction, w.axle, travel, radius, tuning, false);
        info.m_maxSuspensionTravelCm = travel * 100;
        info.m_maxSuspensionForce = 1e7f;
        w.index = static_cast<int>(i);
    }
    if (!b.kinematic) b.body->forceActivationState(DISABLE_DEACTIVATION);
}

} // namespace engine

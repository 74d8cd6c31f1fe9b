// The Bullet world and the records of the simulated components: registration, and adding to
// and removing from Bullet. The sync pass is in PhysicsSpaceSync.cpp, the step and contact
// reports in PhysicsSpaceStep.cpp, the queries in PhysicsSpaceQueries.cpp.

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

/// Bullet's world, boxing only the active objects that are in the broadphase (a body without
/// solids has no proxy: it meets nothing, so it is never boxed).
class SpaceWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void updateAabbs() override {
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* o = m_collisionObjects[i];
            if ((m_forceUpdateAllAabbs || o->isActive()) && o->getBroadphaseHandle()) updateSingleAabb(o);
        }
    }
};

/// Bullet's broadphase, except that moving a trigger skips the search for its new pairs:
/// triggers never pair (their contacts come from their own tests), so the search found only
/// pairs the filter refused. Otherwise Bullet's own update, step for step.
class SpaceBroadphase final : public btDbvtBroadphase {
public:
    void setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin, const btVector3& aabbMax, btDispatcher* dispatcher) override {
        auto* o = static_cast<const btCollisionObject*>(absproxy->m_clientObject);
        if (static_cast<PhysicsObjectKind>(o->getUserIndex()) != PhysicsObjectKind::Trigger) {
            btDbvtBroadphase::setAabb(absproxy, aabbMin, aabbMax, dispatcher);
            return;
        }
        auto* proxy = static_cast<btDbvtProxy*>(absproxy);
        btDbvtVolume aabb = btDbvtVolume::FromMM(aabbMin, aabbMax);
        bool changed = false;
        if (proxy->stage == STAGECOUNT) { // fixed -> dynamic set
            m_sets[1].remove(proxy->leaf);
            proxy->leaf = m_sets[0].insert(aabb, proxy);
            changed = true;
        } else {
            ++m_updates_call;
            if (Intersect(proxy->leaf->volume, aabb)) {
                const btVector3 delta = aabbMin - proxy->m_aabbMin;
                btVector3 velocity(((proxy->m_aabbMax - proxy->m_aabbMin) / 2) * m_prediction);
                for (int i = 0; i < 3; ++i)
                    if (delta[i] < 0) velocity[i] = -velocity[i];
                changed = m_sets[0].update(proxy->leaf, aabb, velocity);
            } else {
                m_sets[0].update(proxy->leaf, aabb);
                changed = true;
            }
            if (changed) ++m_updates_done;
        }
        unlink(proxy, m_stageRoots[proxy->stage]);
        proxy->m_aabbMin = aabbMin;
        proxy->m_aabbMax = aabbMax;
        proxy->stage = m_stageCurrent;
        link(proxy, m_stageRoots[m_stageCurrent]);
        if (changed) m_needcleanup = true;
    }

private:
    static void link(btDbvtProxy* item, btDbvtProxy*& list) {
        item->links[0] = nullptr;
        item->links[1] = list;
        if (list) list->links[0] = item;
        list = item;
    }
    static void unlink(btDbvtProxy* item, btDbvtProxy*& list) {
        if (item->links[0])
            item->links[0]->links[1] = item->links[1];
        else
            list = item->links[1];
        if (item->links[1]) item->links[1]->links[0] = item->links[0];
    }
};

constexpr std::size_t kSpareEntries = 512; // disabled entries kept for the next ones
constexpr std::size_t kSpareShapes = 512;

template <class T> void eraseValue(std::vector<T*>& v, T* x) {
    auto it = std::find(v.begin(), v.end(), x);
    if (it != v.end()) v.erase(it);
}

/// Removes from a dense list kept with each element's index in it.
template <class T> void eraseDense(std::vector<T*>& v, T* x) {
    std::size_t i = x->dense;
    if (i >= v.size() || v[i] != x) return;
    v[i] = v.back();
    v[i]->dense = i;
    v.pop_back();
}

} // namespace

// --- construction --------------------------------------------------------------------------

namespace {
constexpr int kManifoldPool = 256;
constexpr int kAlgorithmPool = 256;
} // namespace

struct PhysicsSpace::SpareShape {
    Collider::ShapeDesc desc;
    Vec3 scale{1, 1, 1};
    std::unique_ptr<btCollisionShape> shape;
    float volume = 0;
    Vec3 center0{0, 0, 0};
};

PhysicsSpace::MemoryUse::MemoryUse() { physics::retainBulletMemory(); }
PhysicsSpace::MemoryUse::~MemoryUse() { physics::releaseBulletMemory(); }

PhysicsSpace::PhysicsSpace() {
    btDefaultCollisionConstructionInfo info;
    // Bullet threads a free list through every entry of these pools when it makes them, so
    // each entry costs memory touched at start. A fight peaks at 12 contact manifolds and 14
    // collision algorithms (seed-1 bot run of 20,000 frames, the fight benchmarks): 256 of
    // each is twenty times that. Past a pool Bullet takes blocks from the heap, which the
    // recycling of freed blocks below 1 KiB (BulletMemory) keeps off malloc once warm.
    info.m_defaultMaxPersistentManifoldPoolSize = kManifoldPool;
    info.m_defaultMaxCollisionAlgorithmPoolSize = kAlgorithmPool;
    config_ = std::make_unique<btDefaultCollisionConfiguration>(info);
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<SpaceBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<SpaceWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
    // Every body carries its own gravity (useGravity); the world's would overwrite it on add.
    world_->setGravity(btVector3(0, 0, 0));
    // Only moving objects are re-boxed: Bullet boxes the active ones over their step, sync and
    // the write-back the ones moved by code or pushed out of that box. Static objects and
    // sleeping bodies are left alone (their proxies move to the tree of fixed objects; the
    // recycling allocator keeps that off the heap when they wake).
    world_->setForceUpdateAllAabbs(false);
    broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(&filter_);
    probeShape_ = std::make_unique<btSphereShape>(1.0f);
    probe_ = std::make_unique<btCollisionObject>();
    probe_->setCollisionShape(probeShape_.get());
}

PhysicsSpace::~PhysicsSpace() {
    for (BodyEntry* b : bodies_) {
        removeFromWorld(*b);
        if (b->rb->entry_ == b) b->rb->entry_ = nullptr, b->rb->space_ = nullptr;
        delete b;
    }
    for (ColliderEntry* e : colliders_) {
        removeFromWorld(*e);
        if (e->collider->entry_ == e) e->collider->entry_ = nullptr, e->collider->space_ = nullptr;
        delete e;
    }
    for (ColliderEntry* e : retired_) {
        if (e->collider && e->collider->space_ == this && !e->collider->entry_) e->collider->space_ = nullptr;
        delete e;
    }
    for (WheelEntry* w : wheels_) {
        if (w->wheel->entry_ == w) w->wheel->entry_ = nullptr, w->wheel->space_ = nullptr;
        delete w;
    }
    for (ColliderEntry* e : spareColliders_) delete e;
    for (BodyEntry* b : spareBodies_) delete b;
    spareShapes_.clear();
}

bool PhysicsSpace::OverlapFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
    auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
    auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
    auto ka = static_cast<PhysicsObjectKind>(oa->getUserIndex());
    auto kb = static_cast<PhysicsObjectKind>(ob->getUserIndex());
    // Triggers are found by exact contact tests of their own; solid pairs need a dynamic body
    // (static and kinematic objects never push each other).
    if (ka == PhysicsObjectKind::Trigger || kb == PhysicsObjectKind::Trigger) return false;
    if (ka == PhysicsObjectKind::None || kb == PhysicsObjectKind::None) return false;
    bool dynA = ka == PhysicsObjectKind::Body && !oa->isStaticOrKinematicObject();
    bool dynB = kb == PhysicsObjectKind::Body && !ob->isStaticOrKinematicObject();
    if (!dynA && !dynB) return false;
    return (a->m_collisionFilterGroup & b->m_collisionFilterMask) != 0 && (b->m_collisionFilterGroup & a->m_collisionFilterMask) != 0;
}

// --- registration ----------------------------------------------------------------------------

// --- recycling -------------------------------------------------------------------------------

ColliderEntry* PhysicsSpace::newColliderEntry() {
    if (spareColliders_.empty()) return new ColliderEntry;
    ColliderEntry* e = spareColliders_.back();
    spareColliders_.pop_back();
    return e;
}

void PhysicsSpace::reserveAhead() {
    const std::size_t colliders = mostColliders_ + mostColliders_ / 4;
    const std::size_t bodies = mostBodies_ + mostBodies_ / 4;
    for (auto* list : {&colliders_, &slots_, &retired_, &triggers_}) list->reserve(colliders);
    freeSlots_.reserve(colliders);
    bodies_.reserve(bodies);
    newBodies_.reserve(bodies);
    while (colliders_.size() + spareColliders_.size() < colliders && spareColliders_.size() < kSpareEntries)
        spareColliders_.push_back(new ColliderEntry);
    while (bodies_.size() + spareBodies_.size() < bodies && spareBodies_.size() < kSpareEntries) {
        auto* b = new BodyEntry;
        b->solids.reserve(8); // recycled records keep their lists' room; new ones get some
        b->triggers.reserve(4);
        spareBodies_.push_back(b);
    }
}

BodyEntry* PhysicsSpace::newBodyEntry() {
    if (spareBodies_.empty()) return new BodyEntry;
    BodyEntry* b = spareBodies_.back();
    spareBodies_.pop_back();
    return b;
}

void PhysicsSpace::recycle(ColliderEntry* e) {
    if (spareColliders_.size() >= kSpareEntries) {
        keepShape(*e);
        delete e;
        return;
    }
    keepShape(*e);
    // A fresh record that keeps only its Bullet object and storage (the object is made anew in
    // place when it is attached again).
    auto object = std::move(e->object);
    auto samples = std::move(e->samples);
    samples.clear();
    *e = ColliderEntry{};
    e->object = std::move(object);
    e->samples = std::move(samples);
    spareColliders_.push_back(e);
}

void PhysicsSpace::recycle(BodyEntry* b) {
    if (spareBodies_.size() >= kSpareEntries) {
        delete b;
        return;
    }
    auto body = std::move(b->body);
    auto compound = std::move(b->compound);
    auto solids = std::move(b->solids);
    auto triggers = std::move(b->triggers);
    auto wheels = std::move(b->wheels);
    auto raycaster = std::move(b->raycaster); // refers to this record, which is kept
    solids.clear(), triggers.clear(), wheels.clear();
    *b = BodyEntry{};
    b->body = std::move(body);
    b->compound = std::move(compound);
    b->solids = std::move(solids);
    b->triggers = std::move(triggers);
    b->wheels = std::move(wheels);
    b->raycaster = std::move(raycaster);
    spareBodies_.push_back(b);
}

void PhysicsSpace::keepShape(ColliderEntry& e) {
    // Heightfields read the entry's own samples; a shape that needed a warning is not kept.
    if (!e.shape || e.desc.kind == Collider::ShapeKind::Heightfield || e.warned) {
        e.shape.reset();
        return;
    }
    if (spareShapes_.size() >= kSpareShapes) spareShapes_.erase(spareShapes_.begin());
    SpareShape& s = spareShapes_.emplace_back();
    s.desc = e.desc;
    s.scale = e.scale;
    s.shape = std::move(e.shape);
    s.volume = e.volume;
    s.center0 = e.center0;
}

bool PhysicsSpace::reuseShape(ColliderEntry& e, const Vec3& scale) {
    if (e.desc.kind == Collider::ShapeKind::Heightfield) return false;
    for (std::size_t i = spareShapes_.size(); i-- > 0;) {
        SpareShape& s = spareShapes_[i];
        if (!(s.desc == e.desc) || s.scale != scale) continue;
        e.shape = std::move(s.shape);
        e.volume = s.volume;
        e.center0 = s.center0;
        spareShapes_.erase(spareShapes_.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

// --- registration ----------------------------------------------------------------------------

void PhysicsSpace::addCollider(Collider& c) {
    if (c.entry_) return;
    ColliderEntry* e = newColliderEntry();
    e->id = nextId_++;
    e->collider = &c;
    if (!freeSlots_.empty()) {
        e->slot = freeSlots_.back();
        freeSlots_.pop_back();
        slots_[e->slot] = e;
    } else {
        e->slot = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back(e);
    }
    e->dense = colliders_.size();
    colliders_.push_back(e);
    c.entry_ = e;
    c.space_ = this;
}

void PhysicsSpace::removeCollider(Collider& c, bool destroyed) {
    if (destroyed) {
        // An earlier registration still waiting to report its pairs left: drop it silently.
        for (std::size_t i = 0; i < retired_.size();) {
            if (retired_[i]->collider == &c) {
                ColliderEntry* r = retired_[i];
                retired_.erase(retired_.begin() + static_cast<std::ptrdiff_t>(i));
                freeCollider(r);
            } else {
                ++i;
            }
        }
    }
    ColliderEntry* e = c.entry_;
    if (!e) return;
    c.entry_ = nullptr;
    const bool hadPairs = e->placed; // a collider never placed has met nothing
    detachCollider(*e);
    eraseDense(colliders_, e);
    if (destroyed || !hadPairs) {
        freeCollider(e);
        c.space_ = nullptr;
    } else {
        // Kept (out of the world) until its pairs have been reported left.
        e->retired = true;
        retired_.push_back(e);
    }
}

void PhysicsSpace::freeCollider(ColliderEntry* e) {
    removeFromWorld(*e);
    // A disabled collider keeps pointing at this space while its pairs wait to be reported.
    if (e->retired && e->collider && !e->collider->entry_ && e->collider->space_ == this) e->collider->space_ = nullptr;
    if (e->slot < slots_.size() && slots_[e->slot] == e) {
        slots_[e->slot] = nullptr;
        freeSlots_.push_back(e->slot);
    }
    recycle(e);
}

void PhysicsSpace::addBody(RigidBody& rb) {
    if (rb.entry_) return;
    BodyEntry* b = newBodyEntry();
    b->id = nextId_++;
    b->rb = &rb;
    b->dense = bodies_.size();
    bodies_.push_back(b);
    newBodies_.push_back(b);
    rb.entry_ = b;
    rb.space_ = this;
}

void PhysicsSpace::removeBody(RigidBody& rb) {
    BodyEntry* b = rb.entry_;
    if (!b) return;
    rb.entry_ = nullptr;
    rb.space_ = nullptr;
    removeFromWorld(*b);
    // Its colliders and wheels find their new owner (or stand alone) at the next sync.
    for (ColliderEntry* e : b->solids) e->body = nullptr, e->childIndex = -1, e->placed = false;
    for (ColliderEntry* e : b->triggers) {
        removeFromWorld(*e);
        e->body = nullptr;
        e->placed = false;
    }
    for (WheelEntry* w : b->wheels) w->body = nullptr, w->index = -1, w->placed = false;
    eraseDense(bodies_, b);
    eraseValue(newBodies_, b);
    b->vehicle.reset();
    recycle(b);
}

void PhysicsSpace::addWheel(WheelCollider& w) {
    if (w.entry_) return;
    auto* e = new WheelEntry;
    e->wheel = &w;
    e->dense = wheels_.size();
    wheels_.push_back(e);
    w.entry_ = e;
    w.space_ = this;
}

void PhysicsSpace::removeWheel(WheelCollider& w) {
    WheelEntry* e = w.entry_;
    if (!e) return;
    w.entry_ = nullptr;
    w.space_ = nullptr;
    detachWheel(*e);
    eraseDense(wheels_, e);
    delete e;
}

void PhysicsSpace::adoptExisting(World& world) {
    for (SceneObject* root : world.roots()) {
        std::vector<Component*> all;
        root->findAllInChildren<Component>(all);
        // Bodies first, so colliders and wheels are attached to them at the first sync.
        for (Component* c : all)
            if (auto* rb = dynamic_cast<RigidBody*>(c); rb && rb->activeAndEnabled() && !rb->entry_) addBody(*rb);
        for (Component* c : all) {
            if (!c->activeAndEnabled()) continue;
            if (auto* col = dynamic_cast<Collider*>(c); col && !col->entry_) addCollider(*col);
            if (auto* w = dynamic_cast<WheelCollider*>(c); w && !w->entry_) addWheel(*w);
        }
    }
}

void PhysicsSpace::detachCollider(ColliderEntry& e) {
    if (!e.placed) return;
    if (BodyEntry* b = e.body) {
        if (e.trigger) {
            eraseValue(b->triggers, &e);
        } else {
            eraseValue(b->solids, &e);
            // The body's shape still refers to this collider's: keep it out of the world
            // until it is rebuilt (the next sync, before any step or query).
            removeFromWorld(*b);
            b->needsRebuild = true;
        }
    }
    removeFromWorld(e);
    e.body = nullptr;
    e.childIndex = -1;
    e.placed = false;
}

void PhysicsSpace::attachCollider(ColliderEntry& e, BodyEntry* owner) {
    e.body = owner;
    e.placed = true;
    if (!e.shape) return; // unusable shape (already reported): simulated as absent
    if (owner && !e.trigger) {
        owner->solids.push_back(&e);
        owner->needsRebuild = true;
        return;
    }
    if (!e.object) {
        e.object = std::make_unique<btCollisionObject>();
    } else if (!e.inWorld) {
        // Reattached or recycled: made anew in place, with nothing left from its last use.
        btCollisionObject* o = e.object.get();
        o->~btCollisionObject();
        ::new (static_cast<void*>(o)) btCollisionObject();
    }
    btCollisionObject& o = *e.object;
    o.setCollisionShape(e.shape.get());
    o.setUserPointer(&e);
    o.setUserIndex(static_cast<int>(e.kind()));
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (e.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    if (owner) {
        owner->triggers.push_back(&e);
        owner->placeTriggers = true;
        // Until the body places it, it stands where its object is.
        Transform& t = e.collider->transform();
        o.setWorldTransform(toBt(t.transformPoint(e.center0), t.rotation()));
    } else {
        placeStatic(e);
    }
    addToWorld(e);
}

void PhysicsSpace::claimSubtree(BodyEntry& b, SceneObject& root) {
    // Colliders and wheels already registered below a new body may now belong to it.
    for (auto& c : root.components()) {
        if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->entry_ && col->space_ == this) col->entry_->version = 0;
        if (auto* w = dynamic_cast<WheelCollider*>(c.get()); w && w->entry_ && w->space_ == this) w->entry_->version = 0;
    }
    Transform& t = root.transform();
    for (std::size_t i = 0; i < t.childCount(); ++i) claimSubtree(b, t.child(i).object());
}

void PhysicsSpace::detachWheel(WheelEntry& w) {
    if (BodyEntry* b = w.body) {
        eraseValue(b->wheels, &w);
        b->vehicleDirty = true;
    }
    w.body = nullptr;
    w.index = -1;
    w.placed = false;
}

// --- adding to and removing from the Bullet world --------------------------------------------

void PhysicsSpace::addToWorld(ColliderEntry& e) {
    if (e.inWorld || !e.object) return;
    int group = static_cast<int>(layerBit(e.layer));
    int mask = e.trigger ? 0 : static_cast<int>(layers_.row(e.layer));
    world_->addCollisionObject(e.object.get(), group, mask);
    // Static objects sleep: a resting pile next to them costs nothing, as with Bullet's own statics.
    e.object->forceActivationState(ISLAND_SLEEPING);
    e.inWorld = true;
    e.moved = true;
    if (e.trigger) triggers_.push_back(&e);
}

void PhysicsSpace::removeFromWorld(ColliderEntry& e) {
    if (!e.inWorld) return;
    world_->removeCollisionObject(e.object.get());
    e.inWorld = false;
    if (e.trigger) eraseValue(triggers_, &e);
}

void PhysicsSpace::addToWorld(BodyEntry& b) {
    if (b.inWorld || !b.body) return;
    int group = static_cast<int>(layerBit(b.layer));
    int mask = b.solids.empty() ? 0 : static_cast<int>(layers_.row(b.layer));
    world_->addRigidBody(b.body.get(), group, mask);
    if (b.solids.empty()) {
        // Meets nothing and is found by no query: no proxy to re-box every step it moves.
        broadphase_->destroyProxy(b.body->getBroadphaseHandle(), dispatcher_.get());
        b.body->setBroadphaseHandle(nullptr);
    }
    b.inWorld = true;
    b.moved = true;
}

void PhysicsSpace::removeFromWorld(BodyEntry& b) {
    if (!b.inWorld) return;
    world_->removeRigidBody(b.body.get());
    b.inWorld = false;
}

void PhysicsSpace::refilterAll() {
    for (ColliderEntry* e : colliders_) {
        if (!e->inWorld) continue;
        btBroadphaseProxy* h = e->object->getBroadphaseHandle();
        h->m_collisionFilterGroup = static_cast<int>(layerBit(e->layer));
        h->m_collisionFilterMask = e->trigger ? 0 : static_cast<int>(layers_.row(e->layer));
        world_->refreshBroadphaseProxy(e->object.get());
        e->moved = true;
    }
    for (BodyEntry* b : bodies_) {
        if (!b->inWorld || !b->body->getBroadphaseHandle()) continue;
        btBroadphaseProxy* h = b->body->getBroadphaseHandle();
        h->m_collisionFilterGroup = static_cast<int>(layerBit(b->layer));
        h->m_collisionFilterMask = b->solids.empty() ? 0 : static_cast<int>(layers_.row(b->layer));
        world_->refreshBroadphaseProxy(b->body.get());
        b->moved = true;
    }
}

} // namespace engine

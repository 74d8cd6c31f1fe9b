#pragma once
// The trigger test of the bare-Bullet floors, written the way a careful Bullet programmer would:
// the broadphase is asked for the objects whose boxes meet the trigger's, and each pair of
// spheres, capsules and boxes (a compound's children one by one) is decided exactly in closed
// form; only the other pairs (heightfields, two boxes within their rounding of touching) go to
// Bullet's pair test. A generic contactTest per trigger costs three times as much for the same
// overlaps, which would make the floor slower than the layer it is meant to bound.

#include "engine/physics/ConvexOverlap.h"

#include <btBulletDynamicsCommon.h>

namespace ironroad::bench {

/// Which candidate pairs to test, and what a touching pair counts as.
struct BareTriggerFilter : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self = nullptr;
    int found = 0;
    /// Whether the pair with `other` can change and is to be tested.
    virtual bool wanted(const btCollisionObject& other) const = 0;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return o != self && wanted(*o);
    }
    btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*, int,
                             int) override {
        if (p.getDistance() < 0) ++found;
        return 0;
    }
};

class BareTriggerQuery final : public btBroadphaseAabbCallback {
public:
    BareTriggerQuery(btCollisionWorld& world, btCollisionObject& trigger, BareTriggerFilter& filter)
        : world_(world),
          trigger_(trigger),
          filter_(filter),
          core_(engine::physics::coreOf(*trigger.getCollisionShape(), trigger.getWorldTransform())) {
        filter_.self = &trigger;
    }

    /// Runs the query; returns the overlaps found.
    int run() {
        btVector3 lo, hi;
        trigger_.getCollisionShape()->getAabb(trigger_.getWorldTransform(), lo, hi);
        world_.getBroadphase()->aabbTest(lo, hi, *this);
        return filter_.found;
    }

    bool process(const btBroadphaseProxy* proxy) override {
        if (!filter_.needsCollision(const_cast<btBroadphaseProxy*>(proxy))) return true;
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (core_.kind == engine::physics::ConvexCore::Kind::None || !closedForm(*o)) world_.contactPairTest(&trigger_, o, filter_);
        return true;
    }

private:
    bool test(const btCollisionShape& shape, const btTransform& pose, bool& hit) {
        bool known = false;
        hit = hit || engine::physics::coresOverlap(core_, engine::physics::coreOf(shape, pose), known);
        return known;
    }
    /// False when some part needs Bullet's test (nothing counted then).
    bool closedForm(const btCollisionObject& o) {
        const btCollisionShape* shape = o.getCollisionShape();
        bool hit = false;
        if (shape->isCompound()) {
            auto* c = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < c->getNumChildShapes(); ++i)
                if (!test(*c->getChildShape(i), o.getWorldTransform() * c->getChildTransform(i), hit)) return false;
        } else if (!test(*shape, o.getWorldTransform(), hit)) {
            return false;
        }
        filter_.found += hit;
        return true;
    }

    btCollisionWorld& world_;
    btCollisionObject& trigger_;
    BareTriggerFilter& filter_;
    engine::physics::ConvexCore core_;
};

} // namespace ironroad::bench

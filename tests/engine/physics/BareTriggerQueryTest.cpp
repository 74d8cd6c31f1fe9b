// The benchmarks' bare trigger query must find exactly what Bullet's own contact test finds, or
// their floors would do less (or other) work than the layer they bound.

#include "bench/BareTriggers.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Serves on both sides of the comparison, as the callback for Bullet's contactTest and as the
// filter of the bare query. Since it refuses nothing, the cases that expect no overlap pass only
// if the query leaves out the trigger itself.
struct AnyOther final : ironroad::bench::BareTriggerFilter {
    bool wanted(const btCollisionObject&) const override { return true; }
};

// The world keeps pointers to the dispatcher, broadphase and configuration, so these are declared
// before it and destroyed after it.
struct Scene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    // Nine samples for the 3 by 3 heightfield, whose shape keeps a pointer to this data and makes
    // no copy. Do not resize it while such a shape is in use.
    std::vector<float> heights = std::vector<float>(9, 0.0f);

    // Takes ownership of the shape. The returned reference stays valid as more objects are added,
    // because the vector moves the pointers and not the objects.
    btCollisionObject& add(btCollisionShape* shape, const btTransform& pose, int mask) {
        shapes.emplace_back(shape);
        auto& o = objects.emplace_back(std::make_unique<btCollisionObject>());
        o->setCollisionShape(shape);
        o->setWorldTransform(pose);
        // The pose must be set before this call, which computes the object's broadphase bounds
        // from it.
        world.addCollisionObject(o.get(), 1, mask);
        return *o;
    }
    ~Scene() {
        // The world's destructor still visits the objects it holds, and the objects member is
        // destroyed before the world, so they have to be taken out first.
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
};

btTransform at(float x, float y, float z, const btQuaternion& q = btQuaternion::getIdentity()) {
    return btTransform(q, btVector3(x, y, z));
}

enum class Other { Box, Sphere, Capsule, Compound, Heightfield };
enum class Self { Sphere, Capsule, Box };

// The caller owns the result and hands it to Scene::add.
btCollisionShape* selfShape(Self s) {
    switch (s) {
    case Self::Sphere: return new btSphereShape(0.5f);
    // The height is measured between the centres of the caps, so the capsule reaches 0.7 / 2 +
    // 0.25 = 0.6 along Z from its middle.
    case Self::Capsule: return new btCapsuleShapeZ(0.25f, 0.7f);
    case Self::Box: return new btBoxShape(btVector3(0.5f, 0.5f, 0.5f));
    }
    return nullptr;
}

btCollisionShape* otherShape(Other o, Scene& scene) {
    switch (o) {
    case Other::Box: return new btBoxShape(btVector3(1, 1.3f, 1.7f));
    case Other::Sphere: return new btSphereShape(1);
    case Other::Capsule: return new btCapsuleShape(0.5f, 2);
    case Other::Compound: {
        auto* c = new btCompoundShape();
        auto* a = new btBoxShape(btVector3(1, 0.2f, 1));
        auto* b = new btSphereShape(0.4f);
        // A compound does not delete its children, so the scene owns them beside it.
        scene.shapes.emplace_back(a);
        scene.shapes.emplace_back(b);
        c->addChildShape(at(0, -0.8f, 0), a);
        c->addChildShape(at(0, 0.8f, 0.5f), b);
        return c;
    }
    case Other::Heightfield: {
        // A flat field at height 0 with Y up. Three samples a side make two cells, which the
        // scaling of 2 stretches to 4 units, from -2 to 2.
        auto* h = new btHeightfieldTerrainShape(3, 3, scene.heights.data(), 1, 0, 0, 1, PHY_FLOAT, false);
        h->setLocalScaling(btVector3(2, 1, 2));
        return h;
    }
    }
    return nullptr;
}

TEST(BareTriggerQuery, FindsWhatBulletsContactTestFinds) {
    const btQuaternion tilted(btVector3(1, 1, 0).normalized(), 0.7f);
    struct Case {
        const char* name;
        Self self;
        Other other;
        // The other shape sits at the origin, so the pose alone decides the result. The sphere of
        // radius 0.5 touches the box's face at x = 1 + 0.5 = 1.5, hence 1.49 and 1.51; the
        // capsule's end touches at z = 1.7 + 0.6 = 2.3. At the corner the sphere's centre is 0.4
        // beyond two faces, about 0.57 away, so the bounds overlap but the shapes do not.
        btTransform selfPose;
        bool overlap;
    };
    // Near misses are a centimetre outside the other shape's surface, hits a centimetre inside.
    const Case cases[] = {
        {"sphere in box's face", Self::Sphere, Other::Box, at(1.49f, 0, 0), true},
        {"sphere off box's face", Self::Sphere, Other::Box, at(1.51f, 0, 0), false},
        {"sphere near box's corner, outside", Self::Sphere, Other::Box, at(1.4f, 1.7f, 0), false},
        {"capsule end in box", Self::Capsule, Other::Box, at(0, 0, 2.29f), true},
        {"capsule end off box", Self::Capsule, Other::Box, at(0, 0, 2.31f), false},
        {"tilted capsule beside box", Self::Capsule, Other::Box, at(1.35f, 0, 0, tilted), true},
        {"capsule against capsule", Self::Capsule, Other::Capsule, at(0.74f, 0, 0), true},
        {"capsule beside capsule", Self::Capsule, Other::Capsule, at(0.76f, 0, 0), false},
        {"box against sphere", Self::Box, Other::Sphere, at(1.49f, 0, 0), true},
        {"tilted box against tilted box", Self::Box, Other::Box, at(1.5f, 1.2f, 0, tilted), true},
        {"box far from box", Self::Box, Other::Box, at(3, 0, 0, tilted), false},
        {"sphere on a compound's upper child", Self::Sphere, Other::Compound, at(0, 1.6f, 0.5f), true},
        {"sphere between a compound's children", Self::Sphere, Other::Compound, at(0.9f, 0.05f, -0.9f), false},
        {"sphere on a heightfield", Self::Sphere, Other::Heightfield, at(0, 0.45f, 0), true},
        {"sphere over a heightfield", Self::Sphere, Other::Heightfield, at(0, 0.6f, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.add(otherShape(c.other, scene), at(0, 0, 0), -1);
        btCollisionObject& trigger = scene.add(selfShape(c.self), c.selfPose, 0); // a trigger: out of the pair cache
        AnyOther bullet;
        bullet.self = &trigger;
        scene.world.contactTest(&trigger, bullet);
        AnyOther bare;
        const int found = ironroad::bench::BareTriggerQuery(scene.world, trigger, bare).run();
        // Tests the table against Bullet first, so a wrongly placed case is told apart from a
        // disagreement between the two queries.
        EXPECT_EQ(bullet.found > 0, c.overlap) << "the case itself";
        // Only hit or miss is compared, not the two counts.
        EXPECT_EQ(found > 0, bullet.found > 0);
    }
}

TEST(BareTriggerQuery, SkipsWhatTheFilterRefusesAndItself) {
    struct OnlyMoving final : ironroad::bench::BareTriggerFilter {
        bool wanted(const btCollisionObject& o) const override { return !o.isStaticObject(); }
    };
    Scene scene;
    btCollisionObject& wall = scene.add(new btBoxShape(btVector3(1, 1, 1)), at(0, 0, 0), -1);
    wall.setCollisionFlags(wall.getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    btCollisionObject& ball = scene.add(new btSphereShape(0.5f), at(0.5f, 0, 0), -1);
    // A new btCollisionObject starts out flagged static, so without this line the filter would
    // refuse the ball as well.
    ball.setCollisionFlags(ball.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
    btCollisionObject& trigger = scene.add(new btSphereShape(1), at(0, 0, 0), 0);
    OnlyMoving filter;
    // The wall overlaps the trigger too, but it is static. The ball's centre is 0.5 away, well
    // within the radii's sum of 1.5.
    EXPECT_EQ(ironroad::bench::BareTriggerQuery(scene.world, trigger, filter).run(), 1); // the ball only
}

} // namespace

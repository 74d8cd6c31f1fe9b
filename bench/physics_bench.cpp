// The physics layer's step against a bare Bullet step of the same bodies, side by side:
// 1,000 spheres rolling on a walled ground through 200 static trigger boxes.
//
//   BM_PhysicsLayerStep       PhysicsModule::physicsStep: sync from transforms, one Bullet step,
//                             write-back to 1,000 transforms, exact trigger pairs and collision
//                             pairs diffed against the previous step, reports.
//   BM_BareBulletStep         the floor: the same world built directly on Bullet the way a
//                             careful Bullet programmer would: triggers kept out of the pair
//                             cache (collision mask 0, so the step computes no contacts for
//                             them), static objects asleep and only moving objects re-boxed,
//                             each trigger's broadphase box query with its pairs decided exactly
//                             (BareTriggers.h), skipping pairs which cannot change (a static
//                             trigger against a static object or a sleeping body), and the
//                             1,000 poses read out.
//   BM_BareBulletStepNoTriggers  Bullet's step alone, without the triggers.
//
// Allocations: every heap allocation of the process (the C allocator's counter in
// framework_bench.cpp), made by 200 warm steps outside the timed loop.

#include "bench/BareTriggers.h"
#include "engine/EngineTypes.h"
#include "engine/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define IRONROAD_PHYSICS_BENCH_COUNTS 0
#else
#define IRONROAD_PHYSICS_BENCH_COUNTS 1
#endif

namespace ironroad::bench {
extern std::atomic<std::uint64_t> gMallocCalls;
}

namespace {

constexpr int kBodies = 1000;
constexpr int kTriggers = 200;
constexpr float kStep = 0.02f;
constexpr int kWarmSteps = 50;
constexpr float kHalfArena = 60;

/// Deterministic positions and velocities shared by both worlds.
struct Layout {
    struct Ball {
        float x, z, vx, vz;
    };
    struct Zone {
        float x, z;
    };
    std::vector<Ball> balls;
    std::vector<Zone> zones;
    Layout() {
        std::uint32_t s = 12345;
        auto next = [&s] {
            s = s * 1664525u + 1013904223u;
            return float(s >> 8) / float(1u << 24);
        };
        for (int i = 0; i < kBodies; ++i) {
            float angle = next() * 6.2831853f, speed = 1 + 2 * next();
            balls.push_back({-kHalfArena + 2 + float(i % 40) * 2.9f, -kHalfArena + 2 + float(i / 40) * 4.5f, std::cos(angle) * speed,
                             std::sin(angle) * speed});
        }
        for (int i = 0; i < kTriggers; ++i) zones.push_back({(next() * 2 - 1) * (kHalfArena - 3), (next() * 2 - 1) * (kHalfArena - 3)});
    }
};

const Layout& layout() {
    static Layout l;
    return l;
}

// --- our layer ----------------------------------------------------------------------------

struct LayerScene {
    engine::World world;
    engine::PhysicsModule* physics;

    LayerScene() {
        engine::registerEngineTypes();
        physics = &engine::PhysicsModule::install(world);
        auto staticBox = [&](const char* name, engine::Vec3 pos, engine::Vec3 size, bool trigger) {
            engine::SceneObject& o = world.createObject(name);
            o.transform().setPosition(pos);
            auto& b = o.add<engine::BoxCollider>();
            b.size = size;
            b.isTrigger = trigger;
        };
        staticBox("Ground", {0, -0.5f, 0}, {2 * kHalfArena + 2, 1, 2 * kHalfArena + 2}, false);
        staticBox("WallE", {kHalfArena, 1, 0}, {1, 2, 2 * kHalfArena}, false);
        staticBox("WallW", {-kHalfArena, 1, 0}, {1, 2, 2 * kHalfArena}, false);
        staticBox("WallN", {0, 1, kHalfArena}, {2 * kHalfArena, 2, 1}, false);
        staticBox("WallS", {0, 1, -kHalfArena}, {2 * kHalfArena, 2, 1}, false);
        for (const auto& z : layout().zones) staticBox("Zone", {z.x, 1, z.z}, {2, 2, 2}, true);
        for (const auto& b : layout().balls) {
            engine::SceneObject& o = world.createObject("Ball");
            o.transform().setPosition({b.x, 0.5f, b.z});
            o.add<engine::SphereCollider>().radius = 0.5f;
            auto& rb = o.add<engine::RigidBody>();
            rb.setVelocity({b.vx, 0, b.vz});
        }
        for (int i = 0; i < kWarmSteps; ++i) step();
    }
    void step() { physics->physicsStep(world, kStep); }
};

// --- bare Bullet ----------------------------------------------------------------------------

struct BareScene {
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> statics;
    std::vector<btCollisionObject*> triggers;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<btTransform> poses;
    bool testTriggers;

    // A static trigger's pair with a static object or a sleeping body cannot change: only
    // moving bodies are tested against it.
    struct Overlaps final : ironroad::bench::BareTriggerFilter {
        bool wanted(const btCollisionObject& o) const override { return !o.isStaticObject() && o.isActive(); }
    };

    explicit BareScene(bool withTriggers) : testTriggers(withTriggers) {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 8192;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 8192;
        config = std::make_unique<btDefaultCollisionConfiguration>(info);
        dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
        broadphase = std::make_unique<btDbvtBroadphase>();
        solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
        world->setGravity(btVector3(0, -9.81f, 0));
        world->setForceUpdateAllAabbs(false);
        auto staticBox = [&](btVector3 pos, btVector3 size, bool trigger) {
            shapes.push_back(std::make_unique<btBoxShape>(size * 0.5f));
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(shapes.back().get());
            o->setWorldTransform(btTransform(btQuaternion::getIdentity(), pos));
            if (trigger) o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            // Triggers pair with nothing in the broadphase (their contacts come from the
            // contact tests alone); walls and triggers never move, so they sleep un-reboxed.
            world->addCollisionObject(
                o.get(), trigger ? int(btBroadphaseProxy::SensorTrigger) : int(btBroadphaseProxy::StaticFilter),
                trigger ? 0 : int(btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter ^ btBroadphaseProxy::SensorTrigger));
            o->forceActivationState(ISLAND_SLEEPING);
            if (trigger) triggers.push_back(o.get());
            statics.push_back(std::move(o));
        };
        staticBox({0, -0.5f, 0}, {2 * kHalfArena + 2, 1, 2 * kHalfArena + 2}, false);
        staticBox({kHalfArena, 1, 0}, {1, 2, 2 * kHalfArena}, false);
        staticBox({-kHalfArena, 1, 0}, {1, 2, 2 * kHalfArena}, false);
        staticBox({0, 1, kHalfArena}, {2 * kHalfArena, 2, 1}, false);
        staticBox({0, 1, -kHalfArena}, {2 * kHalfArena, 2, 1}, false);
        if (withTriggers)
            for (const auto& z : layout().zones) staticBox({z.x, 1, z.z}, {2, 2, 2}, true);
        shapes.push_back(std::make_unique<btSphereShape>(0.5f));
        btCollisionShape* ball = shapes.back().get();
        btVector3 inertia;
        ball->calculateLocalInertia(1, inertia);
        // The layer's default angular drag (0.05 per second) in Bullet's damping terms.
        const float angularDamping = 1 - std::pow(1 + 0.05f * kStep, -1 / kStep);
        for (const auto& b : layout().balls) {
            btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, ball, inertia);
            ci.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(b.x, 0.5f, b.z));
            auto body = std::make_unique<btRigidBody>(ci);
            body->setDamping(0, angularDamping);
            body->setLinearVelocity(btVector3(b.vx, 0, b.vz));
            world->addRigidBody(body.get());
            bodies.push_back(std::move(body));
        }
        poses.resize(bodies.size());
        for (int i = 0; i < kWarmSteps; ++i) step();
    }

    // Out of line, so that an instruction count (callgrind --toggle-collect) can find it.
    __attribute__((noinline)) int step() {
        world->stepSimulation(kStep, 0, kStep);
        for (std::size_t i = 0; i < bodies.size(); ++i) poses[i] = bodies[i]->getWorldTransform();
        int found = 0;
        if (testTriggers) {
            for (btCollisionObject* t : triggers) {
                Overlaps cb;
                found += ironroad::bench::BareTriggerQuery(*world, *t, cb).run();
            }
        }
        return found;
    }

    ~BareScene() {
        for (auto& b : bodies) world->removeRigidBody(b.get());
        for (auto& o : statics) world->removeCollisionObject(o.get());
    }
};

/// Bullet allocations made by `steps` warm steps, counted outside the timed loop.
template <class Step> void reportAllocations(benchmark::State& st, Step&& step) {
    constexpr int kSteps = 200;
    const std::uint64_t before = ironroad::bench::gMallocCalls.load();
    for (int i = 0; i < kSteps; ++i) step();
    const std::uint64_t made = ironroad::bench::gMallocCalls.load() - before;
    st.counters["allocs_per_step"] = IRONROAD_PHYSICS_BENCH_COUNTS ? static_cast<double>(made) / kSteps : -1;
}

void BM_PhysicsLayerStep(benchmark::State& st) {
    LayerScene scene;
    for (auto _ : st) {
        scene.step();
        benchmark::ClobberMemory();
    }
    st.counters["bodies"] = static_cast<double>(scene.physics->bodyCount());
    st.counters["pairs"] = static_cast<double>(scene.physics->contactPairCount());
    reportAllocations(st, [&] { scene.step(); });
}

void BM_BareBulletStep(benchmark::State& st) {
    BareScene scene(true);
    int found = 0;
    for (auto _ : st) {
        found += scene.step();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(found);
    st.counters["bodies"] = static_cast<double>(scene.bodies.size());
    st.counters["trigger_overlaps"] = st.iterations() ? static_cast<double>(found) / static_cast<double>(st.iterations()) : 0;
    reportAllocations(st, [&] { scene.step(); });
}

void BM_BareBulletStepNoTriggers(benchmark::State& st) {
    BareScene scene(false);
    for (auto _ : st) {
        scene.step();
        benchmark::ClobberMemory();
    }
    reportAllocations(st, [&] { scene.step(); });
}

} // namespace

BENCHMARK(BM_PhysicsLayerStep)->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK(BM_BareBulletStep)->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK(BM_BareBulletStepNoTriggers)->Unit(benchmark::kMillisecond)->Iterations(500);

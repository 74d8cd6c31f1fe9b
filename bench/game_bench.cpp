// The game as a player runs it, measured side by side in one run (headless, no drawing: the
// renderer has its own benchmark):
//
//   BM_GameFrameBusyFight        one frame of scene 0 while the bot fights (Game state, bullets
//                                live): input, physics, every system, routines, camera rig, UI
//   BM_BareFloorSameWork         the floor: that fight recorded once per process and replayed
//                                on bare Bullet by a careful Bullet programmer (see BareFloor):
//                                scaled and oriented shapes, compound bodies, triggers out of
//                                the pair cache with one exact query each, static objects
//                                asleep, every body, bullet and static object entering, moving
//                                and leaving as recorded, the aim ray when it was cast, one
//                                virtual call per component step
//   BM_GameFrameWithBullets/N    a fight frame with N more live bullets of templates/bullet.json
//                                (10 to 3,000), flying free beside the truck: how the frame
//                                grows with the projectiles
//   BM_GameFrameBulletsHitting/N N bullets streaming into an enemy that cannot die (hits,
//                                hit effects and removals every frame)
//   BM_GameFrameWithEnemies/N    N more enemies on the ground beside the road (and held
//                                kinematic: BM_GameFrameWithKinematicEnemies/N)
//   BM_GameFrameWithEffects/N    N hit effects alive at once
//   BM_SceneReloadOnRestart      Bootstrap::GameRestart(0) to the end of the new scene's first frame
//   BM_ColdStartToFirstFrame     a new `ironroad --headless --frames 1` process on a fresh data
//                                folder, start to exit
//   BM_ColdStartExistingDataFolder  the same on a data folder a first start has already made
//                                (its share: the settings store's creation on a first start)
//   BM_ColdStartEmptyLinkedProgram  the floor: starting and reaping an empty program linked to
//                                the game's shared libraries (bench/empty)
//   BM_ColdStartEmptyProgram     a second, lower line: /bin/true (libc alone)
//
// Counters: allocs_per_frame (heap allocations in the timed frames, target 0; -1 under
// AddressSanitizer, which replaces the allocator), allocating_frames (the share of timed
// frames that allocate at all), bullets, bodies, colliders, components.
// Frame times are manual: only the frames that match (a fight frame) are timed.

#include "analytics/TessavoAnalytics.h"
#include "app/Autoplay.h"
#include "app/Bot.h"
#include "app/Modules.h"
#include "app/Options.h"
#include "app/Types.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/PhysicsSpace.h"
#include "engine/physics/RigidBody.h"
#include "extras/AutoDestroy.h"
#include "framework/Bootstrap.h"
#include "game/combat/BulletTriigerComponent.h"
#include "game/combat/HealthEmpity.h"
#include "bench/BareTriggers.h"

#include <benchmark/benchmark.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define IRONROAD_GAME_BENCH_COUNTS 0
#else
#define IRONROAD_GAME_BENCH_COUNTS 1
#endif

// Every heap allocation of the benchmark program: counted by the C allocator's replacement in
// framework_bench.cpp (which sees operator new's allocations too).
namespace ironroad::bench {
extern std::atomic<std::uint64_t> gMallocCalls;
}

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr double kDt = 0.02;

class DiscardSink final : public engine::LogSink {
public:
    void write(engine::LogLevel, std::string_view) override {}
};

std::uint64_t mallocCalls() { return IRONROAD_GAME_BENCH_COUNTS ? ironroad::bench::gMallocCalls.load(std::memory_order_relaxed) : 0; }

fs::path freshDataDir() {
    std::string pattern = (fs::temp_directory_path() / "ironroad-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create " + pattern);
    return pattern;
}

/// The game set up as the executable sets it up headless with --autoplay: every class, the
/// modules, the bot, scene 0 of the shipped game data, a fresh data folder, a fixed seed.
class Game {
public:
    explicit Game(bool withBot) : dataDir_(freshDataDir()), sink_(std::make_shared<DiscardSink>()) {
        engine::log::addSink(sink_);
        ironroad::registerAllTypes();
        Vantrel::Bootstrap::ResetRegistry();
        Tessavo::TessavoAnalytics::Reset();
        engine::sharedRandom().setSeed(20240611);
        engine::WorldConfig config;
        config.assetsDir = IRONROAD_DEFAULT_ASSETS;
        config.dataDir = dataDir_;
        world_ = std::make_unique<engine::World>(config);
        ironroad::Options options;
        options.headless = true;
        options.autoplay = withBot;
        options.dt = kDt;
        ironroad::installModules(*world_, options);
        if (withBot) {
            ironroad::Bot::registerInstaller(); // once per process, as the executable does
            for (const auto& install : ironroad::botInstallers()) install(*world_, options);
        }
        world_->loadScene(0);
    }
    ~Game() {
        world_.reset();
        engine::log::removeSink(sink_);
        std::error_code ec;
        fs::remove_all(dataDir_, ec);
    }

    engine::World& world() { return *world_; }
    bool hasBot() const { return !ironroad::botInstallers().empty(); }

    /// In Game with at least one player bullet flying.
    bool fighting() const {
        if (Vantrel::Bootstrap::GetCurrentGamestate() != Vantrel::EGamestate::Game) return false;
        for (auto* b : world_->findAll<ironroad::BulletTriigerComponent>())
            if (b->isPlayerBullet) return true;
        return false;
    }

    /// Runs frames until a fight frame has run; false when none came within `maxFrames`.
    bool runToFight(int maxFrames = 20000) {
        for (int i = 0; i < maxFrames; ++i) {
            world_->runFrame(kDt);
            if (fighting()) return true;
        }
        return false;
    }

private:
    fs::path dataDir_;
    std::shared_ptr<engine::LogSink> sink_;
    std::unique_ptr<engine::World> world_;
};

/// Times fight frames only: frames outside the fight run untimed until the next fight frame.
/// Heap allocations of the timed frames go to allocs_per_frame.
// Out of line, so that an instruction count (callgrind --toggle-collect) can find it.
__attribute__((noinline)) void timeFightFrames(benchmark::State& st, Game& game, const std::function<void()>& beforeFrame = {}) {
    std::uint64_t allocations = 0, frames = 0, allocatingFrames = 0;
    for (auto _ : st) {
        for (int guard = 0;; ++guard) {
            if (beforeFrame) beforeFrame();
            const std::uint64_t a0 = mallocCalls();
            const auto t0 = Clock::now();
            game.world().runFrame(kDt);
            const auto t1 = Clock::now();
            const std::uint64_t a1 = mallocCalls();
            if (game.fighting()) {
                st.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
                allocations += a1 - a0;
                allocatingFrames += a1 != a0;
                ++frames;
                break;
            }
            if (guard == 20000) {
                st.SkipWithError("the fight stopped and did not come back");
                return;
            }
        }
    }
    st.counters["allocs_per_frame"] = IRONROAD_GAME_BENCH_COUNTS && frames ? double(allocations) / double(frames) : -1;
    // The share of frames that allocate at all (a template's copies are reused once its pool is
    // warm: what is left is a new road segment, a copy of a live object, and the first copies
    // of each template after a scene load).
    st.counters["allocating_frames"] = IRONROAD_GAME_BENCH_COUNTS && frames ? double(allocatingFrames) / double(frames) : -1;
}

void sceneCounters(benchmark::State& st, Game& game) {
    auto* physics = game.world().module<engine::PhysicsModule>();
    st.counters["bodies"] = physics ? double(physics->bodyCount()) : 0;
    st.counters["colliders"] = physics ? double(physics->colliderCount()) : 0;
    st.counters["components"] = double(game.world().findAll<engine::Component>(true).size());
}

bool startFight(benchmark::State& st, Game& game) {
    if (!game.hasBot()) {
        st.SkipWithError("no bot is built in: nobody fights");
        return false;
    }
    if (!game.runToFight()) {
        st.SkipWithError("the bot did not reach a fight in scene 0");
        return false;
    }
    for (int i = 0; i < 50; ++i) game.world().runFrame(kDt); // warm: pools, caches, routine frames
    return true;
}

void BM_GameFrameBusyFight(benchmark::State& st) {
    Game game(true);
    if (!startFight(st, game)) return;
    sceneCounters(st, game);
    auto* physics = game.world().module<engine::PhysicsModule>();
    double pairs = 0, manifolds = 0, objects = 0, awake = 0;
    timeFightFrames(st, game, [&] {
        if (!physics) return;
        pairs += double(physics->contactPairCount());
        btDiscreteDynamicsWorld& w = physics->space().world();
        objects += w.getNumCollisionObjects();
        for (int i = 0; i < w.getNumCollisionObjects(); ++i) {
            const btCollisionObject* o = w.getCollisionObjectArray()[i];
            awake += !o->isStaticOrKinematicObject() && o->isActive();
        }
        for (int i = 0; i < w.getDispatcher()->getNumManifolds(); ++i)
            manifolds += w.getDispatcher()->getManifoldByIndexInternal(i)->getNumContacts() > 0;
    });
    // Trigger and solid pairs together (the floor counts them apart), and Bullet's own view: its
    // objects and the manifolds with contacts (the floor's solid_pairs and live_objects).
    const double n = st.iterations() ? double(st.iterations()) : 1;
    st.counters["contact_pairs"] = pairs / n;
    st.counters["bullet_manifolds"] = manifolds / n;
    st.counters["bullet_objects"] = objects / n;
    st.counters["awake_bodies"] = awake / n;
}

// --- the floor: the same fight on bare Bullet ---------------------------------------------------

/// The fight recorded frame by frame from the real game, once per process, so that every repeat
/// of the floor replays the same world: each body and static collider with its shapes and the
/// frames it lives, every body's pose and velocities at the end of each frame, whether the aim
/// ray was cast and from where.
struct FightRecording {
    struct Part {
        engine::Collider::ShapeDesc desc;
        engine::Vec3 scale{1, 1, 1};
        btTransform local = btTransform::getIdentity(); // from the body (a static: the world)
        bool trigger = false;
        int samples = -1; // a heightfield's copied samples
    };
    struct State {
        btTransform pose;
        btVector3 velocity, spin;
    };
    enum class Kind { Dynamic, Kinematic, Static };
    struct Entry {
        Kind kind = Kind::Static;
        int enter = 0, leave = 0; // frames [enter, leave)
        int layer = 0;
        float mass = 1;
        bool gravity = true, freezeRotation = false;
        std::vector<Part> parts;
        std::vector<State> states; // one per frame from `enter`; a static: its pose alone
    };
    std::vector<Entry> entries;
    std::vector<std::vector<float>> samples;
    std::vector<std::uint8_t> rays; // per frame: the aim ray was cast
    std::vector<engine::Vec3> player;
    std::size_t frameSteps = 0, physicsSteps = 0;
    int frames = 0;
    std::uint32_t rows[32] = {}; // the layer matrix: the layers each layer meets
};

btTransform poseOf(const engine::Transform& t) {
    const engine::Vec3 p = t.position();
    const engine::Quat q = t.rotation();
    return btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z));
}

btVector3 toBt(const engine::Vec3& v) { return btVector3(v.x, v.y, v.z); }

FightRecording::Part recordPart(FightRecording& r, const engine::Collider& c, const btTransform& parentInverse) {
    FightRecording::Part p;
    p.desc = c.shapeDesc();
    p.scale = c.transform().lossyScale();
    p.local = parentInverse * poseOf(c.transform());
    p.trigger = c.isTrigger;
    if (p.desc.kind == engine::Collider::ShapeKind::Heightfield && p.desc.data) {
        auto* hf = static_cast<const float*>(p.desc.data);
        r.samples.emplace_back(hf, hf + p.desc.dataSize);
        p.samples = int(r.samples.size()) - 1;
    }
    p.desc.data = nullptr;
    return p;
}

/// Records `frames` frames of the running fight. Bodies and colliders are told apart by identity
/// from one frame to the next: one missing for a frame has left, and a pooled copy coming back
/// is a new entry.
FightRecording recordFight(Game& game, int frames) {
    FightRecording r;
    r.frames = frames;
    auto* physics = game.world().module<engine::PhysicsModule>();
    for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b)
            if (!physics || physics->layersCollide(a, b)) r.rows[a] |= 1u << b;
    std::unordered_map<const void*, std::size_t> live, seen;
    auto track = [&](const void* key, int f, const std::function<FightRecording::Entry()>& make) -> FightRecording::Entry& {
        auto it = live.find(key);
        if (it == live.end()) {
            r.entries.push_back(make());
            r.entries.back().enter = f;
            it = live.emplace(key, r.entries.size() - 1).first;
        }
        seen.emplace(key, it->second);
        r.entries[it->second].leave = f + 1;
        return r.entries[it->second];
    };
    for (int f = 0; f < frames; ++f) {
        game.world().runFrame(kDt);
        seen.clear();
        const auto* input = game.world().module<engine::Input>();
        r.rays.push_back(input && input->pointerHeld());
        engine::SceneObject* player = game.world().findObjectWithTag("Player");
        r.player.push_back(player ? player->transform().position() : engine::Vec3(0, 0, 0));
        for (engine::RigidBody* rb : game.world().findAll<engine::RigidBody>()) {
            if (!rb->enabled() || !rb->object().activeInHierarchy()) continue;
            FightRecording::Entry& e = track(rb, f, [&] {
                FightRecording::Entry n;
                n.kind = rb->kinematic() ? FightRecording::Kind::Kinematic : FightRecording::Kind::Dynamic;
                n.layer = rb->object().layer();
                n.mass = rb->mass;
                n.gravity = rb->useGravity;
                n.freezeRotation = rb->freezeRotation;
                const btTransform inverse = poseOf(rb->transform()).inverse();
                std::vector<engine::Collider*> colliders;
                rb->object().findAllInChildren(colliders);
                for (engine::Collider* c : colliders)
                    if (c->enabled() && c->object().activeInHierarchy() && c->attachedRigidBody() == rb)
                        n.parts.push_back(recordPart(r, *c, inverse));
                return n;
            });
            e.states.push_back({poseOf(rb->transform()), toBt(rb->velocity()), toBt(rb->angularVelocity())});
        }
        for (engine::Collider* c : game.world().findAll<engine::Collider>()) {
            if (!c->enabled() || !c->object().activeInHierarchy() || c->attachedRigidBody()) continue;
            track(c, f, [&] {
                FightRecording::Entry n;
                n.layer = c->object().layer();
                n.parts.push_back(recordPart(r, *c, btTransform::getIdentity()));
                n.states.push_back({btTransform::getIdentity(), btVector3(0, 0, 0), btVector3(0, 0, 0)});
                return n;
            });
        }
        live.swap(seen);
    }
    for (engine::Component* c : game.world().findAll<engine::Component>()) {
        if (!c->activeAndEnabled()) continue;
        r.frameSteps += c->classInfo().hasStep(engine::ClassInfo::kFrameStep);
        r.physicsSteps += c->classInfo().hasStep(engine::ClassInfo::kPhysicsStep);
    }
    return r;
}

/// A shape as the layer builds it: scaled boxes, spheres and capsules along their axis, real
/// heightfields.
btCollisionShape* bareShape(const engine::Collider::ShapeDesc& d, const engine::Vec3& s, const std::vector<float>* samples,
                            btVector3& center) {
    center = btVector3(d.center.x * s.x, d.center.y * s.y, d.center.z * s.z);
    switch (d.kind) {
    case engine::Collider::ShapeKind::Box:
        return new btBoxShape(btVector3(std::abs(d.size.x * s.x) / 2, std::abs(d.size.y * s.y) / 2, std::abs(d.size.z * s.z) / 2));
    case engine::Collider::ShapeKind::Sphere: return new btSphereShape(std::abs(d.radius) * std::max({s.x, s.y, s.z}));
    case engine::Collider::ShapeKind::Capsule: {
        const int axis = d.direction >= 0 && d.direction <= 2 ? d.direction : 1;
        const float r = std::abs(d.radius) * std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
        const float cylinder = std::max(0.0f, std::abs(d.height) * s[axis] - 2 * r);
        if (axis == 0) return new btCapsuleShapeX(r, cylinder);
        if (axis == 1) return new btCapsuleShape(r, cylinder);
        return new btCapsuleShapeZ(r, cylinder);
    }
    case engine::Collider::ShapeKind::Heightfield: {
        if (!samples || samples->empty()) break;
        const auto [lo, hi] = std::minmax_element(samples->begin(), samples->end());
        auto* shape = new btHeightfieldTerrainShape(d.columns, d.rows, samples->data(), *lo, *hi, 1, false);
        shape->setLocalScaling(btVector3(d.size.x * s.x / float(d.columns - 1), d.size.y * s.y, d.size.z * s.z / float(d.rows - 1)));
        center = btVector3(d.size.x * 0.5f, (*lo + *hi) * 0.5f * d.size.y, d.size.z * 0.5f);
        return shape;
    }
    }
    return new btSphereShape(0.5f);
}

/// The recorded fight rebuilt on Bullet alone, the way a careful Bullet programmer would write
/// it: every collider with its shape, orientation and scale; a body with several colliders as
/// one compound; static objects asleep and never re-boxed; triggers kept out of the pair cache,
/// each given one broadphase query with its pairs decided exactly (BareTriggers.h), skipping
/// pairs that cannot change (a static trigger against a static object or a sleeping body);
/// bodies, bullets and static objects entering and leaving at their recorded frames; each body
/// set to its recorded state before the step (as the game's systems drive it), kinematic ones to
/// their recorded pose; the aim ray cast when the fight cast it; one virtual call per component
/// step. Wheels, joints and the game's own systems are not rebuilt.
class BareFloor {
public:
    explicit BareFloor(const FightRecording& record)
        : record_(record), rows_(record.rows), dispatcher_(&config_), dynamics_(&dispatcher_, &broadphase_, &solver_, &config_) {
        dynamics_.setGravity(btVector3(0, -9.81f, 0));
        dynamics_.setForceUpdateAllAabbs(false);
        enters_.resize(std::size_t(record.frames) + 1);
        leaves_.resize(std::size_t(record.frames) + 1);
        objects_.resize(record.entries.size());
        for (std::size_t i = 0; i < record.entries.size(); ++i) {
            build(i);
            enters_[std::size_t(record.entries[i].enter)].push_back(i);
            leaves_[std::size_t(record.entries[i].leave)].push_back(i);
        }
        steps_.resize(record.frameSteps + record.physicsSteps);
        for (std::size_t i = 0; i < steps_.size(); ++i) steps_[i] = makeStep(i);
        live_.reserve(record.entries.size());
        triggers_.reserve(record.entries.size() * 2);
    }
    ~BareFloor() {
        while (!live_.empty()) leave(live_.back());
    }

    /// Replays recorded frame `f` (0 to frames - 1). Out of line for an instruction count.
    __attribute__((noinline)) void frame(int f, float dt) {
        const auto fi = std::size_t(f);
        for (std::size_t i : leaves_[fi]) leave(i);
        for (std::size_t i : enters_[fi]) enter(i);
        // Every body as the game left it at the end of the previous frame (entering ones where
        // they first stood); kinematic ones to where the game moves them this frame.
        for (std::size_t i : live_) {
            const FightRecording::Entry& e = record_.entries[i];
            btRigidBody* b = objects_[i].body;
            if (!b) continue;
            if (e.kind == FightRecording::Kind::Kinematic) {
                const btTransform& t = e.states[fi - std::size_t(e.enter)].pose;
                b->setWorldTransform(t);
                b->setInterpolationWorldTransform(t);
                continue;
            }
            const std::size_t k = f > e.enter ? fi - std::size_t(e.enter) - 1 : 0;
            const auto& s = e.states[k];
            b->setWorldTransform(s.pose);
            b->setLinearVelocity(s.velocity);
            b->setAngularVelocity(s.spin);
            // A body the game moved is woken, as Bullet needs of a body moved by hand; one the game
            // left at rest may sleep.
            if (k > 0 && moved(e.states[k - 1], s)) b->activate(true);
        }
        // The aim ray, when the fight cast it.
        if (record_.rays[fi]) {
            const engine::Vec3& p = record_.player[fi];
            const btVector3 from(p.x, p.y + 12, p.z - 12);
            const btVector3 to = from + btVector3(0, -0.6f, 0.8f) * 100;
            btCollisionWorld::ClosestRayResultCallback ray(from, to);
            dynamics_.rayTest(from, to, ray);
            hits_ += ray.hasHit();
        }
        for (std::size_t i = record_.frameSteps; i < steps_.size(); ++i) steps_[i]->run(ticks_);
        dynamics_.stepSimulation(dt, 0);
        // Triggers follow their bodies; each gets one query.
        for (Trigger& t : triggers_) {
            if (!t.owner || t.object == t.owner) continue;
            t.object->setWorldTransform(t.owner->getWorldTransform() * t.local);
            dynamics_.updateSingleAabb(t.object);
        }
        touching_ = 0;
        for (Trigger& t : triggers_) {
            filter_.owner = t.owner;
            filter_.selfLayer = t.layer;
            filter_.selfStatic = !t.owner;
            filter_.found = 0;
            touching_ += ironroad::bench::BareTriggerQuery(dynamics_, *t.object, filter_).run();
        }
        for (std::size_t i : live_)
            if (btRigidBody* b = objects_[i].body; b && !b->isStaticOrKinematicObject()) poses_[i % poses_.size()] = b->getWorldTransform();
        for (std::size_t i = 0; i < record_.frameSteps; ++i) steps_[i]->run(ticks_);
        benchmark::DoNotOptimize(ticks_);
        benchmark::DoNotOptimize(touching_);
    }
    std::size_t bodies() const {
        std::size_t n = 0;
        for (const auto& e : record_.entries) n += e.kind != FightRecording::Kind::Static;
        return n;
    }
    std::size_t liveObjects() const { return live_.size(); }
    /// Pairs of solids in contact after the step, and the trigger overlaps found.
    std::size_t contactPairs() const {
        std::size_t n = 0;
        for (int i = 0; i < dispatcher_.getNumManifolds(); ++i) n += dispatcher_.getManifoldByIndexInternal(i)->getNumContacts() > 0;
        return n;
    }
    int triggerOverlaps() const { return touching_; }
    /// Dynamic bodies Bullet simulates (not asleep).
    std::size_t awakeBodies() const {
        std::size_t n = 0;
        for (std::size_t i : live_)
            if (const btRigidBody* b = objects_[i].body; b && !b->isStaticOrKinematicObject() && b->isActive()) ++n;
        return n;
    }

private:
    struct Step {
        virtual ~Step() = default;
        virtual void run(std::uint64_t& ticks) = 0;
    };
    template <int N> struct StepN final : Step {
        void run(std::uint64_t& ticks) override { ticks += N; }
    };
    static std::unique_ptr<Step> makeStep(std::size_t i) {
        switch (i % 4) {
        case 0: return std::make_unique<StepN<0>>();
        case 1: return std::make_unique<StepN<1>>();
        case 2: return std::make_unique<StepN<2>>();
        default: return std::make_unique<StepN<3>>();
        }
    }

    static bool moved(const FightRecording::State& a, const FightRecording::State& b) {
        return (a.pose.getOrigin() - b.pose.getOrigin()).length2() > 1e-8f || a.pose.getRotation().dot(b.pose.getRotation()) < 0.9999999f ||
               b.velocity.length2() > 1e-6f || b.spin.length2() > 1e-6f;
    }

    struct Filter final : ironroad::bench::BareTriggerFilter {
        const std::uint32_t* rows = nullptr;
        const btCollisionObject* owner = nullptr;
        int selfLayer = 0;
        bool selfStatic = false;
        bool wanted(const btCollisionObject& o) const override {
            if (&o == owner) return false;                                         // its own body
            if (selfStatic && (o.isStaticObject() || !o.isActive())) return false; // cannot change
            return (rows[selfLayer] & std::uint32_t(o.getBroadphaseHandle()->m_collisionFilterGroup)) != 0;
        }
    };
    struct Trigger {
        btCollisionObject* object = nullptr;
        btRigidBody* owner = nullptr; // null: static; == object: a body that is all trigger
        btTransform local;
        int layer = 0;
        std::size_t entry = 0;
    };
    /// The Bullet objects of one entry, built ahead and added while it lives.
    struct Objects {
        btRigidBody* body = nullptr;
        btCollisionObject* solid = nullptr;                               // a static collider
        std::vector<std::pair<btCollisionObject*, btTransform>> triggers; // with their offsets
    };

    btCollisionShape* shapeOf(const FightRecording::Part& p, btTransform& local) {
        btVector3 center;
        btCollisionShape* s = bareShape(p.desc, p.scale, p.samples >= 0 ? &record_.samples[std::size_t(p.samples)] : nullptr, center);
        shapes_.emplace_back(s);
        local = p.local * btTransform(btQuaternion::getIdentity(), center);
        return s;
    }

    btCollisionObject* newTrigger(btCollisionShape* shape) {
        auto& o = store_.emplace_back(std::make_unique<btCollisionObject>());
        o->setCollisionShape(shape);
        o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        return o.get();
    }

    void build(std::size_t i) {
        const FightRecording::Entry& e = record_.entries[i];
        Objects& out = objects_[i];
        if (e.kind == FightRecording::Kind::Static) {
            btTransform local;
            btCollisionShape* shape = shapeOf(e.parts.front(), local);
            if (e.parts.front().trigger) {
                btCollisionObject* t = newTrigger(shape);
                t->setWorldTransform(local);
                out.triggers.emplace_back(t, local);
            } else {
                auto& o = store_.emplace_back(std::make_unique<btCollisionObject>());
                o->setCollisionShape(shape);
                o->setWorldTransform(local);
                out.solid = o.get();
            }
            return;
        }
        std::vector<std::pair<btCollisionShape*, btTransform>> solids, triggers;
        for (const auto& p : e.parts) {
            btTransform local;
            btCollisionShape* s = shapeOf(p, local);
            (p.trigger ? triggers : solids).emplace_back(s, local);
        }
        // A body that is all trigger (a bullet) is itself the trigger: a no-response body.
        const bool allTrigger = solids.empty();
        auto& parts = allTrigger ? triggers : solids;
        if (parts.empty()) return;
        btCollisionShape* shape = parts.front().first;
        const btTransform& offset = parts.front().second;
        const bool placed = offset.getOrigin().fuzzyZero() && std::abs(offset.getRotation().getW()) > 0.99999f;
        if (parts.size() > 1 || !placed) {
            auto* compound = new btCompoundShape(true, int(parts.size()));
            for (auto& [part, local] : parts) compound->addChildShape(local, part);
            shapes_.emplace_back(compound);
            shape = compound;
        }
        const bool dynamic = e.kind == FightRecording::Kind::Dynamic;
        btVector3 inertia(0, 0, 0);
        if (dynamic) shape->calculateLocalInertia(e.mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(dynamic ? e.mass : 0, nullptr, shape, inertia);
        info.m_startWorldTransform = e.states.front().pose;
        auto& body = bodyStore_.emplace_back(std::make_unique<btRigidBody>(info));
        if (dynamic) {
            if (e.freezeRotation) body->setAngularFactor(0);
        } else {
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            body->setActivationState(DISABLE_DEACTIVATION);
        }
        if (allTrigger) {
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            body->setActivationState(DISABLE_DEACTIVATION);
        } else {
            for (auto& [part, local] : triggers) out.triggers.emplace_back(newTrigger(part), local);
        }
        out.body = body.get();
    }

    void enter(std::size_t i) {
        const FightRecording::Entry& e = record_.entries[i];
        Objects& o = objects_[i];
        const int group = int(1u << e.layer);
        if (o.solid) {
            dynamics_.addCollisionObject(o.solid, group, int(rows_[e.layer]));
            o.solid->forceActivationState(ISLAND_SLEEPING);
        }
        const bool bodyIsTrigger = o.body && o.body->hasContactResponse() == false;
        if (o.body) {
            o.body->setWorldTransform(e.states.front().pose);
            dynamics_.addRigidBody(o.body, group, bodyIsTrigger ? 0 : int(rows_[e.layer])); // a trigger: no pairs
            if (!e.gravity && e.kind == FightRecording::Kind::Dynamic) o.body->setGravity(btVector3(0, 0, 0));
            if (bodyIsTrigger) triggers_.push_back({o.body, o.body, btTransform::getIdentity(), e.layer, i});
        }
        for (auto& [t, local] : o.triggers) {
            if (o.body) t->setWorldTransform(o.body->getWorldTransform() * local);
            dynamics_.addCollisionObject(t, group, 0); // out of the pair cache
            if (!o.body) t->forceActivationState(ISLAND_SLEEPING);
            triggers_.push_back({t, o.body, local, e.layer, i});
        }
        live_.push_back(i);
    }

    void leave(std::size_t i) {
        auto it = std::find(live_.begin(), live_.end(), i);
        if (it == live_.end()) return;
        *it = live_.back();
        live_.pop_back();
        Objects& o = objects_[i];
        for (std::size_t k = 0; k < triggers_.size();) {
            if (triggers_[k].entry != i) {
                ++k;
                continue;
            }
            triggers_[k] = triggers_.back();
            triggers_.pop_back();
        }
        for (auto& [t, local] : o.triggers) dynamics_.removeCollisionObject(t);
        if (o.body) dynamics_.removeRigidBody(o.body);
        if (o.solid) dynamics_.removeCollisionObject(o.solid);
    }

    const FightRecording& record_;
    const std::uint32_t* rows_;
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld dynamics_;
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btRigidBody>> bodyStore_;
    std::vector<std::unique_ptr<btCollisionObject>> store_;
    std::vector<Objects> objects_;
    std::vector<std::vector<std::size_t>> enters_, leaves_;
    std::vector<std::size_t> live_;
    std::vector<Trigger> triggers_;
    std::vector<btTransform> poses_ = std::vector<btTransform>(64);
    std::vector<std::unique_ptr<Step>> steps_;
    std::uint64_t ticks_ = 0;
    int hits_ = 0;
    int touching_ = 0;
    Filter filter_ = [this] {
        Filter f;
        f.rows = rows_;
        return f;
    }();
};

constexpr int kFightFrames = 2000; // the fight frame's iterations
constexpr int kFloorWarmFrames = 100;

void BM_BareFloorSameWork(benchmark::State& st) {
    // One recording per process: every repeat replays the same frames of the same world.
    static std::unique_ptr<FightRecording> record;
    if (!record) {
        Game game(true);
        if (!startFight(st, game)) return;
        record = std::make_unique<FightRecording>(recordFight(game, kFloorWarmFrames + kFightFrames));
    }
    BareFloor floor(*record);
    st.counters["bodies"] = double(floor.bodies());
    st.counters["entries"] = double(record->entries.size());
    st.counters["component_steps"] = double(record->frameSteps + record->physicsSteps);
    int f = 0;
    for (; f < kFloorWarmFrames; ++f) floor.frame(f, float(kDt));
    std::uint64_t allocations = 0, frames = 0;
    double live = 0, pairs = 0, overlaps = 0, awake = 0;
    for (auto _ : st) {
        const std::uint64_t a0 = mallocCalls();
        const auto t0 = Clock::now();
        floor.frame(f, float(kDt));
        const auto t1 = Clock::now();
        allocations += mallocCalls() - a0;
        ++frames;
        ++f;
        live += double(floor.liveObjects());
        pairs += double(floor.contactPairs());
        overlaps += floor.triggerOverlaps();
        awake += double(floor.awakeBodies());
        st.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    st.counters["live_objects"] = frames ? live / double(frames) : 0;
    st.counters["solid_pairs"] = frames ? pairs / double(frames) : 0;
    st.counters["trigger_overlaps"] = frames ? overlaps / double(frames) : 0;
    st.counters["awake_bodies"] = frames ? awake / double(frames) : 0;
    st.counters["allocs_per_frame"] = IRONROAD_GAME_BENCH_COUNTS && frames ? double(allocations) / double(frames) : -1;
}

// --- bullets ------------------------------------------------------------------------------------

void BM_GameFrameWithBullets(benchmark::State& st) {
    const int extra = static_cast<int>(st.range(0));
    Game game(true);
    if (!startFight(st, game)) return;
    std::shared_ptr<const engine::Template> bullet;
    try {
        bullet = game.world().assets().loadTemplate("templates/bullet.json");
    } catch (const std::exception& e) {
        st.SkipWithError(e.what());
        return;
    }
    // Extra bullets fly in a grid beside and above the truck, 2 m apart (so they do not touch
    // one another), all at the same speed along the road, and live until the run ends (their
    // self-removal timer is pushed past it): the cost of N live bullets, not of spawning them,
    // which the fight frame already carries. Any the game removes are put back.
    std::vector<engine::Ref<engine::SceneObject>> live(static_cast<std::size_t>(extra));
    auto topUp = [&] {
        engine::SceneObject* player = game.world().findObjectWithTag("Player");
        const engine::Vec3 at = player ? player->transform().position() : engine::Vec3(0, 0, 0);
        for (int i = 0; i < extra; ++i) {
            auto& slot = live[static_cast<std::size_t>(i)];
            if (slot.get()) continue;
            const engine::Vec3 p(at.x + 30 + 2.0f * float(i % 20), at.y + 15 + 2.0f * float((i / 20) % 10), at.z + 2.0f * float(i / 200));
            engine::SceneObject& b = game.world().spawn(*bullet, p, engine::Quat(1, 0, 0, 0));
            if (auto* body = b.find<engine::RigidBody>()) {
                body->useGravity = false;
                body->setVelocity({0, 0, 20});
            }
            if (auto* timer = b.find<ironroad::AutoDestroy>()) timer->Timer = 1e6f;
            slot = b.ref();
        }
    };
    topUp();
    for (int i = 0; i < 10; ++i) game.world().runFrame(kDt);
    sceneCounters(st, game);
    st.counters["bullets"] = extra;
    // Topping up happens outside the timed frame; it spawns, so it is not counted either.
    timeFightFrames(st, game, topUp);
}

/// A template of the shipped data, or the benchmark skipped.
std::shared_ptr<const engine::Template> loadTemplate(benchmark::State& st, Game& game, const char* path) {
    try {
        return game.world().assets().loadTemplate(path);
    } catch (const std::exception& e) {
        st.SkipWithError(e.what());
        return nullptr;
    }
}

// N bullets streaming into an enemy that cannot die, 30 m beside the truck: every bullet meets
// its box, so each frame has hits, hit effects and removals (the spawns that replace the
// removed bullets happen between the timed frames).
void BM_GameFrameBulletsHitting(benchmark::State& st) {
    const int extra = static_cast<int>(st.range(0));
    Game game(true);
    if (!startFight(st, game)) return;
    auto bullet = loadTemplate(st, game, "templates/bullet.json");
    auto enemy = loadTemplate(st, game, "templates/enemy_buggy.json");
    if (!bullet || !enemy) return;
    engine::SceneObject* player = game.world().findObjectWithTag("Player");
    const engine::Vec3 at = player ? player->transform().position() : engine::Vec3(0, 0, 0);
    const engine::Vec3 target(at.x + 30, at.y, at.z + 25);
    engine::SceneObject& foe = game.world().spawn(*enemy, target, engine::Quat(1, 0, 0, 0));
    if (auto* body = foe.find<engine::RigidBody>()) body->isKinematic = true;
    auto* health = foe.find<ironroad::HealthEmpity>();
    constexpr float kLength = 20, kSpeed = 20; // the stream: 1 s of bullets
    std::vector<engine::Ref<engine::SceneObject>> live(static_cast<std::size_t>(extra));
    std::uint64_t respawns = 0;
    auto topUp = [&] {
        foe.transform().setPosition(target);
        if (health) health->healthEnemy = 1e9f;
        for (int i = 0; i < extra; ++i) {
            auto& slot = live[static_cast<std::size_t>(i)];
            if (slot.get()) continue;
            ++respawns;
            // Spread over the box's face and along the stream, so that hits come every frame.
            const float behind = kLength * float((i * 7919) % extra + 1) / float(extra);
            const engine::Vec3 p(target.x - 0.6f + 0.3f * float(i % 5), target.y + 0.6f + 0.3f * float((i / 5) % 5), target.z - behind);
            engine::SceneObject& b = game.world().spawn(*bullet, p, engine::Quat(1, 0, 0, 0));
            if (auto* body = b.find<engine::RigidBody>()) body->setVelocity({0, 0, kSpeed});
            if (auto* timer = b.find<ironroad::AutoDestroy>()) timer->Timer = (behind + 4) / kSpeed;
            slot = b.ref();
        }
    };
    topUp();
    for (int i = 0; i < 60; ++i) {
        topUp();
        game.world().runFrame(kDt);
    }
    sceneCounters(st, game);
    st.counters["bullets"] = extra;
    respawns = 0;
    timeFightFrames(st, game, topUp);
    st.counters["replaced_per_frame"] = st.iterations() ? double(respawns) / double(st.iterations()) : 0;
}

// N more enemies of one kind in rows beside the road, 5 m apart (their systems, health bars and
// animators run): dynamic on the ground as the game spawns them, or held kinematic.
void enemiesFrame(benchmark::State& st, bool kinematic) {
    const int extra = static_cast<int>(st.range(0));
    Game game(true);
    if (!startFight(st, game)) return;
    auto enemy = loadTemplate(st, game, "templates/enemy_buggy.json");
    if (!enemy) return;
    engine::SceneObject* player = game.world().findObjectWithTag("Player");
    const engine::Vec3 at = player ? player->transform().position() : engine::Vec3(0, 0, 0);
    for (int i = 0; i < extra; ++i) {
        const engine::Vec3 p(at.x + 40 + 5.0f * float(i % 20), at.y, at.z + 6.0f * float(i / 20));
        if (kinematic) {
            engine::SceneObject& e = game.world().spawn(*enemy, p, engine::Quat(1, 0, 0, 0));
            if (auto* body = e.find<engine::RigidBody>()) body->isKinematic = true;
        } else {
            game.world().spawn(*enemy, p, engine::Quat(1, 0, 0, 0));
        }
    }
    for (int i = 0; i < 10; ++i) game.world().runFrame(kDt);
    sceneCounters(st, game);
    st.counters["enemies"] = extra;
    timeFightFrames(st, game);
}
void BM_GameFrameWithEnemies(benchmark::State& st) { enemiesFrame(st, false); }
void BM_GameFrameWithKinematicEnemies(benchmark::State& st) { enemiesFrame(st, true); }

// N hit effects (particle burst and sound) alive at once beside the truck, each replaced when
// it ends.
void BM_GameFrameWithEffects(benchmark::State& st) {
    const int extra = static_cast<int>(st.range(0));
    Game game(true);
    if (!startFight(st, game)) return;
    auto effect = loadTemplate(st, game, "templates/effect_hit.json");
    if (!effect) return;
    std::vector<engine::Ref<engine::SceneObject>> live(static_cast<std::size_t>(extra));
    auto topUp = [&] {
        engine::SceneObject* player = game.world().findObjectWithTag("Player");
        const engine::Vec3 at = player ? player->transform().position() : engine::Vec3(0, 0, 0);
        for (int i = 0; i < extra; ++i) {
            auto& slot = live[static_cast<std::size_t>(i)];
            if (slot.get()) continue;
            slot = game.world().spawn(*effect, {at.x + 10 + float(i % 10), at.y + 2, at.z + float(i / 10)}, engine::Quat(1, 0, 0, 0)).ref();
        }
    };
    topUp();
    for (int i = 0; i < 10; ++i) game.world().runFrame(kDt);
    sceneCounters(st, game);
    st.counters["effects"] = extra;
    timeFightFrames(st, game, topUp);
}

// --- restart and start-up -----------------------------------------------------------------------

void BM_SceneReloadOnRestart(benchmark::State& st) {
    Game game(false);
    for (int i = 0; i < 5; ++i) game.world().runFrame(kDt);
    for (auto _ : st) {
        const auto t0 = Clock::now();
        Vantrel::Bootstrap::GameRestart(0);
        game.world().runFrame(kDt); // the load, at the end of this frame
        game.world().runFrame(kDt); // the new scene's first runs
        st.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    sceneCounters(st, game);
}

fs::path gameBinary() {
    // The benchmark program lives in <build>/bench/, the game in <build>/.
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return self.parent_path().parent_path() / "ironroad";
}

// `ironroad --headless --frames 1` on `data`, start to exit; false (with the benchmark skipped)
// when it could not be started or did not exit with 0.
bool timeOneStart(benchmark::State& st, const fs::path& binary, const fs::path& data, bool timed) {
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {binary.string(), "--headless", "--frames", "1", "--dt", "0.02", "--data-dir", data.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    const bool spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) == 0;
    int status = 0;
    if (spawned) ::waitpid(pid, &status, 0);
    if (timed) st.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    posix_spawn_file_actions_destroy(&quiet);
    if (!spawned) {
        st.SkipWithError("posix_spawn failed");
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        st.SkipWithError("the game did not exit with 0");
        return false;
    }
    return true;
}

void BM_ColdStartToFirstFrame(benchmark::State& st) {
    const fs::path binary = gameBinary();
    if (!fs::exists(binary)) {
        st.SkipWithError(("no game executable at " + binary.string()).c_str());
        return;
    }
    for (auto _ : st) {
        // A fresh data folder each time: the first start of a new install (settings and
        // record created); the folder is made and removed outside the timed part.
        const fs::path data = freshDataDir();
        const bool ok = timeOneStart(st, binary, data, true);
        std::error_code ec;
        fs::remove_all(data, ec);
        if (!ok) break;
    }
}

void BM_ColdStartExistingDataFolder(benchmark::State& st) {
    const fs::path binary = gameBinary();
    if (!fs::exists(binary)) {
        st.SkipWithError(("no game executable at " + binary.string()).c_str());
        return;
    }
    const fs::path data = freshDataDir();
    if (timeOneStart(st, binary, data, false)) // the first start, untimed
        for (auto _ : st)
            if (!timeOneStart(st, binary, data, true)) break;
    std::error_code ec;
    fs::remove_all(data, ec);
}

/// Starting and reaping `binary`, which does nothing.
void timeEmptyStarts(benchmark::State& st, std::string binary) {
    char* argv[] = {binary.data(), nullptr};
    for (auto _ : st) {
        const auto t0 = Clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) {
            st.SkipWithError("posix_spawn failed");
            break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        st.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
}

/// The floor of a cold start: an empty program linked to the game's shared libraries.
void BM_ColdStartEmptyLinkedProgram(benchmark::State& st) {
    const fs::path binary = gameBinary().parent_path() / "ironroad_empty";
    if (!fs::exists(binary)) {
        st.SkipWithError(("no empty program at " + binary.string()).c_str());
        return;
    }
    timeEmptyStarts(st, binary.string());
}

/// A second, lower line: /bin/true, which loads libc alone.
void BM_ColdStartEmptyProgram(benchmark::State& st) { timeEmptyStarts(st, "/bin/true"); }

} // namespace

BENCHMARK(BM_GameFrameBusyFight)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(kFightFrames);
BENCHMARK(BM_BareFloorSameWork)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(kFightFrames);
BENCHMARK(BM_GameFrameWithBullets)
    ->Arg(10)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(3000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(500);
BENCHMARK(BM_GameFrameBulletsHitting)->Arg(10)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);
BENCHMARK(BM_GameFrameWithEnemies)
    ->Arg(30)
    ->Arg(100)
    ->Arg(300)
    ->Arg(600)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);
BENCHMARK(BM_GameFrameWithKinematicEnemies)->Arg(100)->Arg(300)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_GameFrameWithEffects)->Arg(10)->Arg(30)->Arg(100)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);
BENCHMARK(BM_SceneReloadOnRestart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_ColdStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ColdStartExistingDataFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ColdStartEmptyLinkedProgram)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_ColdStartEmptyProgram)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

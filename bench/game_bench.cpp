// The game as a player runs it, measured side by side in one run (headless, no drawing: the
// renderer has its own benchmark):
//
//   BM_GameFrameBusyFight        one frame of scene 0 while the bot fights (Game state, bullets
//                                live): input, physics, every system, routines, camera rig, UI
//   BM_BareFloorSameWork         the floor: that fight rebuilt on bare Bullet by a careful
//                                Bullet programmer (see BareFloor): scaled and oriented shapes,
//                                compound bodies, triggers out of the pair cache with one exact
//                                test each, static objects asleep, bullets moving and spawned /
//                                removed at the recorded fight's rate, the aim ray at its rate,
//                                one virtual call per component step
//   BM_GameFrameWithBullets/N    a fight frame with N more live bullets of templates/bullet.json
//                                (10, 100, 1000), flying beside the truck: how the frame grows
//                                with the projectiles
//   BM_SceneReloadOnRestart      Bootstrap::GameRestart(0) to the end of the new scene's first frame
//   BM_ColdStartToFirstFrame     a new `ironroad --headless --frames 1` process on a fresh data
//                                folder, start to exit
//   BM_ColdStartExistingDataFolder  the same on a data folder a first start has already made
//                                (its share: the settings store's creation on a first start)
//   BM_ColdStartEmptyProgram     the floor: starting and reaping /bin/true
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
#include "engine/physics/RigidBody.h"
#include "extras/AutoDestroy.h"
#include "framework/Bootstrap.h"
#include "game/combat/BulletTriigerComponent.h"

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
            ironroad::Bot::registerInstaller();  // once per process, as the executable does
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
void timeFightFrames(benchmark::State& st, Game& game, const std::function<void()>& beforeFrame = {}) {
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
    for (int i = 0; i < 50; ++i) game.world().runFrame(kDt);  // warm: pools, caches, routine frames
    return true;
}

void BM_GameFrameBusyFight(benchmark::State& st) {
    Game game(true);
    if (!startFight(st, game)) return;
    sceneCounters(st, game);
    timeFightFrames(st, game);
}

// --- the floor: the same fight on bare Bullet ---------------------------------------------------

/// What the fight does over a stretch of frames, recorded from the real game: how often bullets
/// are spawned and how long they live, how they leave the muzzle, how often the aim ray is cast.
struct FightRecord {
    double spawnsPerFrame = 0;
    int lifeFrames = 1;
    double raysPerFrame = 0;
    engine::Vec3 muzzleOffset{0, 0, 0};  // first position of a new bullet, from the player
    engine::Vec3 velocity{0, 0, 20};     // a bullet's velocity one frame after its spawn
    engine::Quat rotation{1, 0, 0, 0};
    engine::Collider::ShapeDesc shape;   // the bullet's trigger capsule, scaled
    engine::Vec3 shapeScale{1, 1, 1};
    float mass = 2;
    int layer = 0;
    std::size_t frameSteps = 0;    // components with a per-frame step
    std::size_t physicsSteps = 0;  // components with a physics step
};

FightRecord recordFight(Game& game, int frames) {
    FightRecord r;
    std::vector<engine::SceneObject*> previous;
    std::size_t spawns = 0, liveFrames = 0, rays = 0;
    bool sampled = false;
    engine::SceneObject* fresh = nullptr;
    for (int f = 0; f < frames; ++f) {
        game.world().runFrame(kDt);
        const auto* input = game.world().module<engine::Input>();
        if (input && input->pointerHeld()) ++rays;
        std::vector<engine::SceneObject*> now;
        for (auto* b : game.world().findAll<ironroad::BulletTriigerComponent>()) now.push_back(&b->object());
        liveFrames += now.size();
        if (fresh && !sampled && std::find(now.begin(), now.end(), fresh) != now.end()) {
            if (auto* body = fresh->find<engine::RigidBody>()) r.velocity = body->velocity();
            sampled = true;
        }
        for (engine::SceneObject* o : now) {
            if (std::find(previous.begin(), previous.end(), o) != previous.end()) continue;
            ++spawns;
            if (!fresh) {
                fresh = o;
                engine::SceneObject* player = game.world().findObjectWithTag("Player");
                r.muzzleOffset = o->transform().position() - (player ? player->transform().position() : engine::Vec3(0));
                r.rotation = o->transform().rotation();
                if (auto* c = o->find<engine::Collider>()) {
                    r.shape = c->shapeDesc();
                    r.shapeScale = o->transform().lossyScale();
                }
                if (auto* body = o->find<engine::RigidBody>()) r.mass = body->mass;
                r.layer = o->layer();
            }
        }
        previous = std::move(now);
    }
    r.spawnsPerFrame = double(spawns) / frames;
    r.lifeFrames = spawns ? std::max(1, int(std::lround(double(liveFrames) / double(spawns)))) : 1;
    r.raysPerFrame = double(rays) / frames;
    for (engine::Component* c : game.world().findAll<engine::Component>()) {
        if (!c->activeAndEnabled()) continue;
        r.frameSteps += c->classInfo().hasStep(engine::ClassInfo::kFrameStep);
        r.physicsSteps += c->classInfo().hasStep(engine::ClassInfo::kPhysicsStep);
    }
    return r;
}

/// A shape as the layer builds it: scaled boxes, spheres and capsules along their axis, real
/// heightfields.
btCollisionShape* bareShape(const engine::Collider::ShapeDesc& d, const engine::Vec3& s, std::vector<std::vector<float>>& samples,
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
        auto* hf = static_cast<const float*>(d.data);
        samples.emplace_back(hf, hf + d.dataSize);
        const auto [lo, hi] = std::minmax_element(samples.back().begin(), samples.back().end());
        auto* shape = new btHeightfieldTerrainShape(d.columns, d.rows, samples.back().data(), *lo, *hi, 1, false);
        shape->setLocalScaling(btVector3(d.size.x * s.x / float(d.columns - 1), d.size.y * s.y, d.size.z * s.z / float(d.rows - 1)));
        center = btVector3(d.size.x * 0.5f, (*lo + *hi) * 0.5f * d.size.y, d.size.z * 0.5f);
        return shape;
    }
    }
    return new btSphereShape(0.5f);
}

btTransform poseOf(const engine::Transform& t) {
    const engine::Vec3 p = t.position();
    const engine::Quat q = t.rotation();
    return btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z));
}

/// The live fight rebuilt on Bullet alone, the way a careful Bullet programmer would write it:
/// every collider with its shape, orientation and scale; a body with several colliders as one
/// compound; static objects asleep and never re-boxed; triggers kept out of the pair cache and
/// tested once per step each (skipping pairs that cannot change: a static trigger against
/// a static object or a sleeping body); bullets moving, spawned from
/// a pool and removed at the recorded fight's rate; the aim ray cast at its rate; one virtual
/// call per component step. Wheels, joints and the game's own systems are not rebuilt.
class BareFloor {
public:
    BareFloor(engine::World& world, const FightRecord& record)
        : record_(record), dispatcher_(&config_), dynamics_(&dispatcher_, &broadphase_, &solver_, &config_) {
        dynamics_.setGravity(btVector3(0, -9.81f, 0));
        dynamics_.setForceUpdateAllAabbs(false);
        auto* physics = world.module<engine::PhysicsModule>();
        for (int a = 0; a < 32; ++a) {
            rows_[a] = 0;
            for (int b = 0; b < 32; ++b)
                if (!physics || physics->layersCollide(a, b)) rows_[a] |= 1u << b;
        }
        if (engine::SceneObject* player = world.findObjectWithTag("Player")) player_ = player->transform().position();

        // Bodies: their solid colliders as one shape (a compound when several or offset).
        for (engine::RigidBody* rb : world.findAll<engine::RigidBody>()) {
            if (!rb->enabled() || !rb->object().activeInHierarchy()) continue;
            if (rb->find<ironroad::BulletTriigerComponent>()) continue;  // bullets are spawned below
            const btTransform bodyPose = poseOf(rb->transform());
            std::vector<std::pair<btCollisionShape*, btTransform>> parts;
            std::vector<std::pair<btCollisionShape*, btTransform>> triggerParts;
            std::vector<engine::Collider*> colliders;
            rb->object().findAllInChildren(colliders);
            for (engine::Collider* c : colliders) {
                if (!c->enabled() || !c->object().activeInHierarchy() || c->attachedRigidBody() != rb) continue;
                btVector3 center;
                btCollisionShape* shape = bareShape(c->shapeDesc(), c->transform().lossyScale(), samples_, center);
                shapes_.emplace_back(shape);
                btTransform local = bodyPose.inverse() * poseOf(c->transform()) * btTransform(btQuaternion::getIdentity(), center);
                (c->isTrigger ? triggerParts : parts).emplace_back(shape, local);
            }
            const int layer = rb->object().layer();
            if (!parts.empty()) {
                btCollisionShape* shape = parts.front().first;
                btTransform offset = parts.front().second;
                const bool placed = offset.getOrigin().fuzzyZero() && std::abs(offset.getRotation().getW()) > 0.99999f;
                if (parts.size() > 1 || !placed) {
                    auto* compound = new btCompoundShape(true, int(parts.size()));
                    for (auto& [part, local] : parts) compound->addChildShape(local, part);
                    shapes_.emplace_back(compound);
                    shape = compound;
                }
                const bool dynamic = !rb->kinematic();
                btVector3 inertia(0, 0, 0);
                if (dynamic) shape->calculateLocalInertia(rb->mass, inertia);
                btRigidBody::btRigidBodyConstructionInfo info(dynamic ? rb->mass : 0, nullptr, shape, inertia);
                info.m_startWorldTransform = bodyPose;
                auto body = std::make_unique<btRigidBody>(info);
                const engine::Vec3 v = rb->velocity();
                if (dynamic) {
                    body->setLinearVelocity(btVector3(v.x, v.y, v.z));
                    if (rb->freezeRotation) body->setAngularFactor(0);
                } else {
                    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
                    body->setActivationState(DISABLE_DEACTIVATION);
                    kinematic_.push_back({body.get(), btVector3(v.x, v.y, v.z)});
                }
                dynamics_.addRigidBody(body.get(), int(1u << layer), int(rows_[layer]));
                if (dynamic && !rb->useGravity) body->setGravity(btVector3(0, 0, 0));
                for (auto& [part, local] : triggerParts) addTrigger(part, bodyPose * local, layer, body.get(), local);
                if (dynamic) moving_.push_back(body.get());
                bodies_.push_back(std::move(body));
            }
        }
        // Static colliders: asleep, never re-boxed.
        for (engine::Collider* c : world.findAll<engine::Collider>()) {
            if (!c->enabled() || !c->object().activeInHierarchy() || c->attachedRigidBody()) continue;
            btVector3 center;
            btCollisionShape* shape = bareShape(c->shapeDesc(), c->transform().lossyScale(), samples_, center);
            shapes_.emplace_back(shape);
            const btTransform pose = poseOf(c->transform()) * btTransform(btQuaternion::getIdentity(), center);
            const int layer = c->object().layer();
            if (c->isTrigger) {
                addTrigger(shape, pose, layer, nullptr, btTransform::getIdentity());
                continue;
            }
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(shape);
            o->setWorldTransform(pose);
            dynamics_.addCollisionObject(o.get(), int(1u << layer), int(rows_[layer]));
            o->forceActivationState(ISLAND_SLEEPING);
            statics_.push_back(std::move(o));
        }
        // The bullet pool: as many as the fight keeps alive at once, and some spare.
        btVector3 center;
        bulletShape_.reset(bareShape(record.shape, record.shapeScale, samples_, center));
        btVector3 inertia(0, 0, 0);
        bulletShape_->calculateLocalInertia(record.mass, inertia);
        const int poolSize = int(std::ceil(record.spawnsPerFrame * record.lifeFrames)) + 4;
        for (int i = 0; i < poolSize; ++i) {
            auto b = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(record.mass, nullptr, bulletShape_.get(), inertia));
            b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            b->setAngularFactor(0);
            b->setActivationState(DISABLE_DEACTIVATION);
            freeBullets_.push_back(b.get());
            bulletStore_.push_back(std::move(b));
        }
        live_.reserve(bulletStore_.size());
        steps_.resize(record.frameSteps + record.physicsSteps);
        for (std::size_t i = 0; i < steps_.size(); ++i) steps_[i] = makeStep(i);
    }
    ~BareFloor() {
        for (auto& l : live_) dynamics_.removeRigidBody(l.body);
        for (auto& t : triggers_) dynamics_.removeCollisionObject(t.object.get());
        for (auto& o : statics_) dynamics_.removeCollisionObject(o.get());
        for (auto& b : bodies_) dynamics_.removeRigidBody(b.get());
    }

    void frame(float dt) {
        // Spawns and removals at the fight's rate, from the pool.
        spawnCredit_ += record_.spawnsPerFrame;
        for (std::size_t i = 0; i < live_.size();) {
            if (--live_[i].framesLeft > 0) {
                ++i;
                continue;
            }
            dynamics_.removeRigidBody(live_[i].body);
            freeBullets_.push_back(live_[i].body);
            live_[i] = live_.back();
            live_.pop_back();
        }
        while (spawnCredit_ >= 1 && !freeBullets_.empty()) {
            spawnCredit_ -= 1;
            btRigidBody* b = freeBullets_.back();
            freeBullets_.pop_back();
            const engine::Vec3 at = player_ + record_.muzzleOffset;
            const engine::Quat& q = record_.rotation;
            b->setWorldTransform(btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(at.x, at.y, at.z)));
            b->setLinearVelocity(btVector3(record_.velocity.x, record_.velocity.y, record_.velocity.z));
            b->setAngularVelocity(btVector3(0, 0, 0));
            dynamics_.addRigidBody(b, int(1u << record_.layer), 0);  // a trigger: no pairs, tested below
            b->setGravity(btVector3(0, 0, 0));
            live_.push_back({b, record_.lifeFrames});
        }
        // The aim ray, as often as the fight casts it.
        rayCredit_ += record_.raysPerFrame;
        while (rayCredit_ >= 1) {
            rayCredit_ -= 1;
            const btVector3 from(player_.x, player_.y + 12, player_.z - 12);
            const btVector3 to = from + btVector3(0, -0.6f, 0.8f) * 100;
            btCollisionWorld::ClosestRayResultCallback ray(from, to);
            dynamics_.rayTest(from, to, ray);
            hits_ += ray.hasHit();
        }
        // One physics step, kinematic bodies moved first, the steps of the components with one.
        for (auto& k : kinematic_) {
            btTransform t = k.body->getWorldTransform();
            t.setOrigin(t.getOrigin() + k.velocity * dt);
            k.body->setWorldTransform(t);
            k.body->setInterpolationWorldTransform(t);
        }
        for (std::size_t i = record_.frameSteps; i < steps_.size(); ++i) steps_[i]->run(ticks_);
        dynamics_.stepSimulation(dt, 0);
        // Triggers follow their bodies; each trigger and bullet gets one exact contact test.
        for (auto& t : triggers_) {
            if (!t.owner) continue;
            t.object->setWorldTransform(t.owner->getWorldTransform() * t.local);
            dynamics_.updateSingleAabb(t.object.get());
        }
        touching_ = 0;
        for (auto& t : triggers_) {
            counter_.self = t.object.get();
            counter_.selfLayer = t.layer;
            counter_.selfStatic = !t.owner;
            dynamics_.contactTest(t.object.get(), counter_);
        }
        for (auto& l : live_) {
            counter_.self = l.body;
            counter_.selfLayer = record_.layer;
            counter_.selfStatic = false;
            dynamics_.contactTest(l.body, counter_);
        }
        for (std::size_t i = 0; i < moving_.size(); ++i) poses_[i % poses_.size()] = moving_[i]->getWorldTransform();
        for (std::size_t i = 0; i < live_.size(); ++i) poses_[i % poses_.size()] = live_[i].body->getWorldTransform();
        for (std::size_t i = 0; i < record_.frameSteps; ++i) steps_[i]->run(ticks_);
        benchmark::DoNotOptimize(ticks_);
        benchmark::DoNotOptimize(touching_);
    }
    std::size_t bodies() const { return bodies_.size(); }
    std::size_t liveBullets() const { return live_.size(); }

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

    struct Counter : btCollisionWorld::ContactResultCallback {
        const std::uint32_t* rows = nullptr;
        const btCollisionObject* self = nullptr;
        int selfLayer = 0;
        bool selfStatic = false;
        int* touching = nullptr;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (o == self) return false;
            if (selfStatic && (o->isStaticObject() || !o->isActive())) return false;  // cannot change
            return (rows[selfLayer] & std::uint32_t(proxy->m_collisionFilterGroup)) != 0;
        }
        btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*, int, int) override {
            if (p.getDistance() < 0) ++*touching;
            return 0;
        }
    };
    struct Trigger {
        std::unique_ptr<btCollisionObject> object;
        btRigidBody* owner = nullptr;
        btTransform local;
        int layer = 0;
    };
    struct Live {
        btRigidBody* body;
        int framesLeft;
    };

    void addTrigger(btCollisionShape* shape, const btTransform& pose, int layer, btRigidBody* owner, const btTransform& local) {
        Trigger t;
        t.object = std::make_unique<btCollisionObject>();
        t.object->setCollisionShape(shape);
        t.object->setWorldTransform(pose);
        t.object->setCollisionFlags(t.object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        t.owner = owner;
        t.local = local;
        t.layer = layer;
        dynamics_.addCollisionObject(t.object.get(), int(1u << layer), 0);  // out of the pair cache
        if (!owner) t.object->forceActivationState(ISLAND_SLEEPING);
        triggers_.push_back(std::move(t));
    }

    FightRecord record_;
    std::uint32_t rows_[32] = {};
    engine::Vec3 player_{0, 0, 0};
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld dynamics_;
    std::vector<std::vector<float>> samples_;
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::unique_ptr<btCollisionShape> bulletShape_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
    std::vector<std::unique_ptr<btCollisionObject>> statics_;
    std::vector<Trigger> triggers_;
    std::vector<btRigidBody*> moving_;
    struct Kinematic {
        btRigidBody* body;
        btVector3 velocity;
    };
    std::vector<Kinematic> kinematic_;
    std::vector<std::unique_ptr<btRigidBody>> bulletStore_;
    std::vector<btRigidBody*> freeBullets_;
    std::vector<Live> live_;
    std::vector<btTransform> poses_ = std::vector<btTransform>(64);
    std::vector<std::unique_ptr<Step>> steps_;
    double spawnCredit_ = 0, rayCredit_ = 0;
    std::uint64_t ticks_ = 0;
    int hits_ = 0;
    int touching_ = 0;
    Counter counter_ = [this] {
        Counter c;
        c.rows = rows_;
        c.touching = &touching_;
        return c;
    }();
};

void BM_BareFloorSameWork(benchmark::State& st) {
    std::unique_ptr<BareFloor> floor;
    {
        Game game(true);
        if (!startFight(st, game)) return;
        const FightRecord record = recordFight(game, 500);
        floor = std::make_unique<BareFloor>(game.world(), record);
        st.counters["bodies"] = double(floor->bodies());
        st.counters["spawns_per_s"] = record.spawnsPerFrame / kDt;
        st.counters["component_steps"] = double(record.frameSteps + record.physicsSteps);
    }
    for (int i = 0; i < 100; ++i) floor->frame(float(kDt));
    std::uint64_t allocations = 0, frames = 0;
    for (auto _ : st) {
        const std::uint64_t a0 = mallocCalls();
        const auto t0 = Clock::now();
        floor->frame(float(kDt));
        const auto t1 = Clock::now();
        allocations += mallocCalls() - a0;
        ++frames;
        st.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    st.counters["bullets"] = double(floor->liveBullets());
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

// --- restart and start-up -----------------------------------------------------------------------

void BM_SceneReloadOnRestart(benchmark::State& st) {
    Game game(false);
    for (int i = 0; i < 5; ++i) game.world().runFrame(kDt);
    for (auto _ : st) {
        const auto t0 = Clock::now();
        Vantrel::Bootstrap::GameRestart(0);
        game.world().runFrame(kDt);  // the load, at the end of this frame
        game.world().runFrame(kDt);  // the new scene's first runs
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
    if (timeOneStart(st, binary, data, false))  // the first start, untimed
        for (auto _ : st)
            if (!timeOneStart(st, binary, data, true)) break;
    std::error_code ec;
    fs::remove_all(data, ec);
}

/// The floor of a cold start: starting and reaping a program that does nothing.
void BM_ColdStartEmptyProgram(benchmark::State& st) {
    std::string binary = "/bin/true";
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

} // namespace

BENCHMARK(BM_GameFrameBusyFight)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_BareFloorSameWork)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameFrameWithBullets)->Arg(10)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);
BENCHMARK(BM_SceneReloadOnRestart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_ColdStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ColdStartExistingDataFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ColdStartEmptyProgram)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

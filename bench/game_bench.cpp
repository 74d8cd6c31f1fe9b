// The game as a player runs it, measured side by side in one run (headless, no drawing: the
// renderer has its own benchmark):
//
//   BM_GameFrameBusyFight        one frame of scene 0 while the bot fights (Game state, bullets
//                                live): input, physics, every system, routines, camera rig, UI
//   BM_BareFloorSameWork         the same physics done by hand on Bullet for a snapshot of that
//                                fight (every collider, body and trigger with its pose and
//                                velocity, one step a frame, one contact test per trigger, the
//                                poses read back) plus one virtual call per component: the floor
//                                under our layers
//   BM_GameFrameWithBullets/N    a fight frame with N more live bullets of templates/bullet.json
//                                (10, 100, 1000), flying beside the truck: how the frame grows
//                                with the projectiles
//   BM_SceneReloadOnRestart      Bootstrap::GameRestart(0) to the end of the new scene's first frame
//   BM_ColdStartToFirstFrame     a new `ironroad --headless --frames 1` process, start to exit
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
#include <btBulletDynamicsCommon.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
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
    // The share of frames that allocate at all (spawning a template allocates; a frame without
    // a spawn or destroy should not).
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

// --- the floor: the same physics on bare Bullet ------------------------------------------------

/// A snapshot of the live scene's physics, rebuilt on Bullet alone.
class BareFloor {
public:
    explicit BareFloor(engine::World& world)
        : dispatcher_(&config_), dynamics_(&dispatcher_, &broadphase_, &solver_, &config_) {
        dynamics_.setGravity(btVector3(0, -9.81f, 0));
        for (engine::Collider* c : world.findAll<engine::Collider>()) {
            if (!c->enabled() || !c->object().activeInHierarchy()) continue;
            const engine::Collider::ShapeDesc d = c->shapeDesc();
            btCollisionShape* shape = nullptr;
            const engine::Vec3 s = c->object().transform().lossyScale();
            switch (d.kind) {
            case engine::Collider::ShapeKind::Box:
                shape = new btBoxShape(btVector3(d.size.x * s.x / 2, d.size.y * s.y / 2, d.size.z * s.z / 2));
                break;
            case engine::Collider::ShapeKind::Sphere: shape = new btSphereShape(d.radius * s.x); break;
            case engine::Collider::ShapeKind::Capsule: shape = new btCapsuleShape(d.radius, std::max(0.f, d.height - 2 * d.radius)); break;
            case engine::Collider::ShapeKind::Heightfield:
                shape = new btBoxShape(btVector3(d.size.x / 2, 0.5f, d.size.z / 2));  // a flat stand-in of the same extent
                break;
            }
            shapes_.emplace_back(shape);
            const engine::Vec3 p = c->object().transform().position();
            const engine::Quat q = c->object().transform().rotation();
            btTransform pose(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z));
            engine::RigidBody* body = c->attachedRigidBody();
            const bool dynamic = body && !body->kinematic() && !c->isTrigger;
            btScalar mass = dynamic ? body->mass : 0;
            btVector3 inertia(0, 0, 0);
            if (dynamic) shape->calculateLocalInertia(mass, inertia);
            auto motion = std::make_unique<btDefaultMotionState>(pose);
            auto rb = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(mass, motion.get(), shape, inertia));
            if (body && !dynamic) rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            if (c->isTrigger) rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            if (dynamic) {
                const engine::Vec3 v = body->velocity();
                rb->setLinearVelocity(btVector3(v.x, v.y, v.z));
                if (!body->useGravity) {
                    rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
                    rb->setGravity(btVector3(0, 0, 0));
                }
                rb->setActivationState(DISABLE_DEACTIVATION);
                dynamicBodies_.push_back(rb.get());
            }
            if (c->isTrigger) triggers_.push_back(rb.get());
            dynamics_.addRigidBody(rb.get());
            motions_.push_back(std::move(motion));
            bodies_.push_back(std::move(rb));
        }
        poses_.resize(dynamicBodies_.size());
    }
    ~BareFloor() {
        for (auto& b : bodies_) dynamics_.removeRigidBody(b.get());
    }

    void step(float dt) {
        dynamics_.stepSimulation(dt, 0);
        touching_ = 0;
        for (btRigidBody* t : triggers_) dynamics_.contactTest(t, counter_);
        for (std::size_t i = 0; i < dynamicBodies_.size(); ++i) poses_[i] = dynamicBodies_[i]->getWorldTransform();
    }
    std::size_t bodies() const { return bodies_.size(); }

private:
    struct Counter : btCollisionWorld::ContactResultCallback {
        int* touching;
        btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*, int, int) override {
            if (p.getDistance() < 0) ++*touching;
            return 0;
        }
    };

    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld dynamics_;
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
    std::vector<btRigidBody*> dynamicBodies_, triggers_;
    std::vector<btTransform> poses_;
    int touching_ = 0;
    Counter counter_ = [this] {
        Counter c;
        c.touching = &touching_;
        return c;
    }();
};

/// One virtual call per component: the dispatch floor of the per-frame steps.
struct Step {
    virtual ~Step() = default;
    virtual void run(std::uint64_t& ticks) = 0;
};
template <int N> struct StepN final : Step {
    void run(std::uint64_t& ticks) override { ticks += N; }
};

void BM_BareFloorSameWork(benchmark::State& st) {
    std::unique_ptr<BareFloor> floor;
    std::size_t components = 0;
    {
        Game game(true);
        if (!startFight(st, game)) return;
        floor = std::make_unique<BareFloor>(game.world());
        components = game.world().findAll<engine::Component>(true).size();
        st.counters["bodies"] = double(floor->bodies());
        st.counters["components"] = double(components);
    }
    std::vector<std::unique_ptr<Step>> steps;
    for (std::size_t i = 0; i < components; ++i) {
        switch (i % 4) {
        case 0: steps.push_back(std::make_unique<StepN<0>>()); break;
        case 1: steps.push_back(std::make_unique<StepN<1>>()); break;
        case 2: steps.push_back(std::make_unique<StepN<2>>()); break;
        default: steps.push_back(std::make_unique<StepN<3>>()); break;
        }
    }
    for (int i = 0; i < 50; ++i) floor->step(float(kDt));
    std::uint64_t ticks = 0, allocations = 0, frames = 0;
    for (auto _ : st) {
        const std::uint64_t a0 = mallocCalls();
        const auto t0 = Clock::now();
        floor->step(float(kDt));
        for (auto& s : steps) s->run(ticks);
        benchmark::DoNotOptimize(ticks);
        const auto t1 = Clock::now();
        allocations += mallocCalls() - a0;
        ++frames;
        st.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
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

void BM_ColdStartToFirstFrame(benchmark::State& st) {
    const fs::path binary = gameBinary();
    if (!fs::exists(binary)) {
        st.SkipWithError(("no game executable at " + binary.string()).c_str());
        return;
    }
    const fs::path data = freshDataDir();
    std::vector<std::string> args = {binary.string(), "--headless", "--frames", "1", "--dt", "0.02", "--data-dir", data.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    for (auto _ : st) {
        const auto t0 = Clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) != 0) {
            st.SkipWithError("posix_spawn failed");
            break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        st.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            st.SkipWithError("the game did not exit with 0");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&quiet);
    std::error_code ec;
    fs::remove_all(data, ec);
}

} // namespace

BENCHMARK(BM_GameFrameBusyFight)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_BareFloorSameWork)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameFrameWithBullets)->Arg(10)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);
BENCHMARK(BM_SceneReloadOnRestart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_ColdStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

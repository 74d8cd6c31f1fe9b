// How the shipped game frames the fight on phone screens, measured through the main camera's
// projection: over a seeded bot fight the nearest chaser must mostly show wide enough to aim at
// and in the middle third of the height (clear of the status line and of the thumb), and after
// a lost fight the attack camera must keep the wrecked truck in view.

#include "analytics/TessavoAnalytics.h"
#include "app/Autoplay.h"
#include "app/Bot.h"
#include "app/Modules.h"
#include "app/Options.h"
#include "app/Types.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraRig.h"
#include "engine/input/Input.h"
#include "engine/ui/Image.h"
#include "engine/physics/BoxCollider.h"
#include "framework/Bootstrap.h"
#include "framework/GameData.h"
#include "game/level/CameraControllsSystem.h"
#include "game/level/CharacterSpawnSystem.h"
#include "game/level/TargetMarkersSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace ironroad::testing {
namespace {

using Vantrel::Bootstrap;
using Vantrel::EGamestate;

class Quiet final : public engine::LogSink {
public:
    void write(engine::LogLevel, std::string_view) override {}
};

/// The shipped game as the executable sets it up headless, on a screen of the given size.
class ShippedGame {
public:
    /// `level`: the stored level index the run starts from.
    ShippedGame(int width, int height, bool withBot, std::uint64_t seed, int level = 0) : sink_(std::make_shared<Quiet>()) {
        std::string pattern = (fs::temp_directory_path() / "ironroad-framing-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create " + pattern);
        dataDir_ = pattern;
        engine::log::addSink(sink_);
        registerAllTypes();
        Bootstrap::ResetRegistry();
        Tessavo::TessavoAnalytics::Reset();
        engine::sharedRandom().setSeed(seed);
        engine::WorldConfig config;
        config.assetsDir = IRONROAD_DEFAULT_ASSETS;
        config.dataDir = dataDir_;
        world_ = std::make_unique<engine::World>(config);
        world_->screen().setSize(width, height);
        if (level > 0) world_->settings().set("saveKey", "{\"Level\":" + std::to_string(level) + "}");
        Options options;
        options.headless = true;
        options.autoplay = withBot;
        options.dt = kDt;
        options.width = width;
        options.height = height;
        options.seed = seed;
        installModules(*world_, options);
        if (withBot) {
            Bot::registerInstaller();
            for (const auto& install : botInstallers()) install(*world_, options);
        }
        world_->loadScene(0);
    }
    ~ShippedGame() {
        world_.reset();
        engine::log::removeSink(sink_);
        std::error_code ec;
        fs::remove_all(dataDir_, ec);
    }

    static constexpr double kDt = 0.02;
    engine::World& world() { return *world_; }
    void step() { world_->runFrame(kDt); }
    EGamestate state() const { return Bootstrap::GetCurrentGamestate(); }
    /// The per-scene record, read through the reflected field every system is handed it in.
    Vantrel::GameData* game() const {
        auto* cams = Bootstrap::GetSystem<CameraControllsSystem>();
        const engine::FieldInfo* field = cams ? cams->classInfo().findField("game") : nullptr;
        if (!field || !field->get) return nullptr;
        std::any value = field->get(*cams);
        auto* record = std::any_cast<std::shared_ptr<Vantrel::GameData>>(&value);
        return record ? record->get() : nullptr;
    }
    engine::VirtualCamera* camera(int index) const {
        auto* cams = Bootstrap::GetSystem<CameraControllsSystem>();
        if (!cams || index >= static_cast<int>(cams->virtualCameras.size())) return nullptr;
        return cams->virtualCameras[static_cast<std::size_t>(index)].get();
    }

private:
    fs::path dataDir_;
    std::shared_ptr<engine::LogSink> sink_;
    std::unique_ptr<engine::World> world_;
};

/// Where a box collider shows on the screen: the projected extent of its eight corners and its
/// centre, in pixels; `inFront` is false when a corner lies behind the eye.
struct OnScreen {
    float minX = std::numeric_limits<float>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
    engine::Vec2 centre{0, 0};
    bool inFront = true;
    float width() const { return maxX - minX; }
};

OnScreen project(const engine::Camera& cam, const engine::SceneObject& object) {
    OnScreen s;
    const auto* box = object.find<engine::BoxCollider>();
    const engine::Transform& t = object.transform();
    const engine::Vec3 centre = box ? box->center : engine::Vec3(0, 0, 0);
    const engine::Vec3 half = box ? box->size * 0.5f : engine::Vec3(0, 0, 0);
    for (int i = 0; i < 8; ++i) {
        engine::Vec3 corner = centre + engine::Vec3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
        engine::Vec3 p = cam.worldToScreenPoint(t.position() + t.rotation() * corner);
        if (p.z <= 0) s.inFront = false;
        s.minX = std::min(s.minX, p.x), s.maxX = std::max(s.maxX, p.x);
        s.minY = std::min(s.minY, p.y), s.maxY = std::max(s.maxY, p.y);
    }
    engine::Vec3 c = cam.worldToScreenPoint(t.position() + t.rotation() * centre);
    s.centre = {c.x, c.y};
    if (c.z <= 0) s.inFront = false;
    return s;
}

engine::SceneObject* nearestChaser(Vantrel::GameData& game) {
    engine::SceneObject* truck = game.CarPlayer.get();
    if (!truck) return nullptr;
    engine::SceneObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (const auto& e : game.Enemys) {
        engine::SceneObject* root = e ? e->EnemyObject.get() : nullptr;
        if (!root || !root->activeInHierarchy()) continue;
        float d = glm::distance(root->transform().position(), truck->transform().position());
        if (d < bestDistance) bestDistance = d, best = root;
    }
    return best;
}

struct FightShare {
    int frames = 0;      ///< fight frames with a chaser, seen through the fighting camera
    double widthSum = 0; ///< of its share of the screen's width, for the mean
    int wideEnough = 0;  ///< ... where it spans at least 12 % of the width
    int framed = 0;      ///< ... and its centre lies on screen, in the middle third of the height
};

/// Plays the first level with the bot and measures every fight frame.
FightShare measureFight(int width, int height, std::uint64_t seed, int level) {
    ShippedGame g(width, height, /*withBot=*/true, seed, level);
    FightShare share;
    bool fought = false;
    for (int frame = 0; frame < 9000; ++frame) {
        g.step();
        if (g.state() != EGamestate::Game) {
            if (fought) break; // the level ended
            continue;
        }
        fought = true;
        engine::Camera* cam = engine::Camera::main(g.world());
        auto* rig = g.world().module<engine::CameraRig>();
        Vantrel::GameData* game = g.game();
        engine::SceneObject* chaser = game ? nearestChaser(*game) : nullptr;
        if (!cam || !rig || !chaser || rig->currentLive() != g.camera(CameraControllsSystem::kFightingCamera)) continue;
        OnScreen s = project(*cam, *chaser);
        ++share.frames;
        share.widthSum += s.width() / static_cast<float>(width);
        if (!s.inFront || s.width() < 0.12f * static_cast<float>(width)) continue;
        ++share.wideEnough;
        const float h = static_cast<float>(height);
        if (s.centre.x >= 0 && s.centre.x <= static_cast<float>(width) && s.centre.y >= h / 3 && s.centre.y <= 2 * h / 3) ++share.framed;
    }
    return share;
}

TEST(Framing, TheChaserIsLargeAndInTheMiddleThirdForMostOfAFightOnPhoneScreens) {
    struct Case {
        int width, height, level;
    };
    // The first layout (the main enemy alone) and the third (little buggies hatch from shells).
    for (Case c : {Case{360, 640, 0}, Case{390, 844, 0}, Case{360, 640, 2}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " level index " + std::to_string(c.level));
        FightShare s = measureFight(c.width, c.height, 7, c.level);
        ASSERT_GT(s.frames, 200) << "the bot's fight is too short to measure";
        const double wide = double(s.wideEnough) / s.frames, framed = double(s.framed) / s.frames;
        std::printf(
            "framing %dx%d level index %d: %d fight frames, mean width %.0f %%, %.0f %% wide enough, %.0f %% wide and in the middle "
            "third\n",
            c.width, c.height, c.level, s.frames, 100 * s.widthSum / s.frames, 100 * wide, 100 * framed);
        EXPECT_GT(framed, 0.5);
    }
}

/// Taps once at the start screen and never dodges, so the chaser's attack loses the level; then
/// checks the wreck through every frame of the result's first seconds.
TEST(Framing, TheAttackCameraKeepsTheWreckInViewOnTallAndSquarerScreens) {
    struct Case {
        int width, height;
    };
    for (Case c : {Case{360, 640}, Case{600, 800}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ShippedGame g(c.width, c.height, /*withBot=*/false, 3);
        engine::Input& input = *g.world().module<engine::Input>();
        for (int i = 0; i < 30; ++i) g.step();
        input.pointerDown(c.width * 0.5f, c.height * 0.55f);
        g.step();
        input.pointerUp();
        int frame = 0;
        for (; frame < 6000 && g.state() != EGamestate::Finish; ++frame) g.step();
        ASSERT_EQ(g.state(), EGamestate::Finish);
        Vantrel::GameData* game = g.game();
        ASSERT_TRUE(game && !game->isVictory);
        engine::SceneObject* truck = game->CarPlayer.get();
        ASSERT_TRUE(truck);
        engine::Transform* car = truck->transform().find("Car");
        ASSERT_TRUE(car);
        for (int i = 0; i < 150; ++i) { // three seconds: the shove and the roll
            g.step();
            engine::Camera* cam = engine::Camera::main(g.world());
            ASSERT_TRUE(cam);
            OnScreen s = project(*cam, car->object());
            ASSERT_TRUE(s.inFront) << "frame " << i;
            // The wreck's middle stays well inside, and no more than a sliver leaves the screen.
            const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
            EXPECT_GT(s.centre.x, 0.2f * w) << "frame " << i;
            EXPECT_LT(s.centre.x, 0.8f * w) << "frame " << i;
            EXPECT_GT(s.centre.y, 0.2f * h) << "frame " << i;
            EXPECT_LT(s.centre.y, 0.8f * h) << "frame " << i;
            EXPECT_GT(s.minX, -0.05f * w) << "frame " << i;
            EXPECT_LT(s.maxX, 1.05f * w) << "frame " << i;
            if (::testing::Test::HasFailure()) break;
        }
    }
}

TEST(TargetMarkers, EdgeArrowsPickTheirPictureAndSitOnTheEdgeTowardTheTarget) {
    struct Case {
        engine::Vec2 direction;
        int octant;
        engine::Vec2 at;
    };
    // A 400 x 800 screen, 50 pixels in: the ray from (200, 400) meets x 50..350, y 50..750.
    for (Case c :
         {Case{{1, 0}, 0, {350, 400}}, Case{{0, 1}, 2, {200, 750}}, Case{{-1, 0}, 4, {50, 400}}, Case{{0, -1}, 6, {200, 50}},
          Case{{1, 1}, 1, {350, 550}}, Case{{-1, -3}, 6, {83.3333f, 50}}, Case{{-2, -1}, 5, {50, 325}}, Case{{0.2f, -1}, 6, {270, 50}}}) {
        SCOPED_TRACE(::testing::Message() << c.direction.x << "," << c.direction.y);
        EXPECT_EQ(TargetMarkersSystem::octant(c.direction), c.octant);
        engine::Vec2 p = TargetMarkersSystem::edgePoint({400, 800}, c.direction, 50);
        EXPECT_NEAR(p.x, c.at.x, 1e-3f);
        EXPECT_NEAR(p.y, c.at.y, 1e-3f);
    }
    EXPECT_EQ(TargetMarkersSystem::edgePoint({400, 800}, {0, 0}, 50), engine::Vec2(200, 400));
}

/// The fight's markers in the shipped game: a hit shows on the chaser, an enemy out of view
/// gets an arrow on the edge on its side, and the arrow goes once the enemy is in view.
TEST(TargetMarkers, AHitShowsOnTheChaserAndAnEnemyOutOfViewIsPointedAt) {
    ShippedGame g(360, 640, /*withBot=*/true, 7);
    g.step(); // the systems are gathered in the first frame
    auto* markers = Bootstrap::GetSystem<TargetMarkersSystem>();
    ASSERT_TRUE(markers);
    engine::Widget* marker = markers->hitMarker.get();
    ASSERT_TRUE(marker);
    ASSERT_EQ(markers->edgeArrows.size(), 3u);
    int frame = 0;
    for (; frame < 3000 && !marker->object().activeInHierarchy(); ++frame) g.step();
    ASSERT_TRUE(marker->object().activeInHierarchy()) << "the bot never hit";
    g.step(); // headless, widgets are laid out at the start of a frame (the bot's stream keeps it up)
    ASSERT_TRUE(marker->object().activeInHierarchy());
    Vantrel::GameData* game = g.game();
    engine::SceneObject* chaser = game ? nearestChaser(*game) : nullptr;
    ASSERT_TRUE(chaser);
    OnScreen box = project(*engine::Camera::main(g.world()), *chaser);
    const engine::UiRect& r = marker->screenRect();
    const float x = r.x + r.width / 2, y = r.y + r.height / 2;
    EXPECT_GE(x, box.minX - 4);
    EXPECT_LE(x, box.maxX + 4);
    EXPECT_GE(y, box.minY - 4);
    EXPECT_LE(y, box.maxY + 4);
    for (const auto& arrow : markers->edgeArrows) EXPECT_FALSE(arrow->object().activeSelf()) << "the framed chaser is in view";

    // A second enemy well off to the side, farther than the chaser, so the camera stays on the
    // chaser. The camera looks back down the road: the world's -x is the screen's right.
    for (int i = 0; i < 60; ++i) g.step(); // the spawner takes a second between spawns
    engine::SceneObject* truck = game->CarPlayer.get();
    ASSERT_TRUE(truck);
    engine::SceneObject& point = g.world().createObject("Aside");
    point.transform().setPosition(truck->transform().position() + engine::Vec3(-70, 0, -100));
    Bootstrap::GetSystem<CharacterSpawnSystem>()->SpawnEnemy(false, &point);
    engine::SceneObject* aside = game->Enemys.back()->EnemyObject.get();
    ASSERT_TRUE(aside && aside != chaser);
    ASSERT_GT(glm::distance(aside->transform().position(), truck->transform().position()),
              glm::distance(chaser->transform().position(), truck->transform().position()));
    g.step();
    g.step(); // headless, widgets are laid out at the start of a frame
    engine::Image* arrow = markers->edgeArrows[0].get();
    ASSERT_TRUE(arrow->object().activeSelf());
    const engine::UiRect& a = arrow->screenRect();
    EXPECT_GT(a.x + a.width / 2, 300) << "on the right edge";
    EXPECT_EQ(arrow->picture, markers->arrowPictures[0]) << "pointing right";
    EXPECT_FALSE(markers->edgeArrows[1]->object().activeSelf());

    aside->transform().setPosition(chaser->transform().position() + engine::Vec3(0, 0, -15)); // right behind the chaser
    g.step();
    EXPECT_FALSE(arrow->object().activeSelf());
}

} // namespace
} // namespace ironroad::testing

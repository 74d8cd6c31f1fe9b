#pragma once
// A small but complete game scene on the real engine layer (physics, input, UI, cameras):
// states, systems, screens, three virtual cameras, a layout, a truck and enemy templates.

#include "engine/World.h"
#include "engine/input/Input.h"
#include "tests/support/TestWorld.h"
#include "framework/Bootstrap.h"
#include "framework/GameData.h"
#include "framework/PlayerData.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace ironroad::testing {

class GameFixture : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    /// Loads the game scene (with the given layout settings) and runs its first frame.
    void start(const nlohmann::json& layoutData = {}, const nlohmann::json& extraEnemyTemplates = {});

    engine::World& world() { return t_->world(); }
    engine::TestWorld& harness() { return *t_; }
    engine::Input& input() { return *world().module<engine::Input>(); }
    Vantrel::GameData& game();
    Vantrel::PlayerData& player();
    template <class T> T& system() {
        T* s = Vantrel::Bootstrap::GetSystem<T>();
        if (!s) throw std::runtime_error("no system " + T::className());
        return *s;
    }
    void step(int frames = 1, double dt = 0.02) { t_->step(frames, dt); }
    /// A tap at the centre of the screen: down this frame, up the next.
    void tap();
    /// Starts, taps to spawn the main enemy and enters Game.
    void startFight(const nlohmann::json& layoutData = {});
    /// A projectile object carrying a BulletTriigerComponent.
    engine::SceneObject& projectile(bool isPlayerBullet, engine::Vec3 at = {0, 0, 0});

    std::unique_ptr<engine::TestWorld> t_;
};

} // namespace ironroad::testing

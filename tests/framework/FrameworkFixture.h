#pragma once
// A scene-level fixture for the framework: a TestWorld with the framework's start-up objects
// (Bootstrap, the installers, a UIManager with a background image) plus the test's own objects,
// written as scene 0 so that GameRestart(0) reloads it. Every case starts like a new process:
// the class-wide registry, the screen tables and the journal are emptied.

#include "Probes.h"

#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace fwtest {

/// OBJECT text of a state's setup object: `fields` are further GameStateSetuper fields (a
/// leading comma is added), `children` the OBJECT texts of its children.
std::string state(const std::string& type, const std::string& fields = "", const std::string& children = "");
/// OBJECT text of a child carrying one component of class `cls` with `fields`.
std::string sys(const std::string& cls, const std::string& fields = "", const std::string& name = "");
/// OBJECT text of a plain screen of `type` with a panel child "<name>/Panel" (getScreenFromChild).
std::string screen(const std::string& name, const std::string& type, const std::string& cls = "UIScreen", const std::string& fields = "");

class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// The scene text: the start-up objects with `installerFields` for the GameStateInstaller
    /// (default: every setup object of the scene, Menu first), then `objects` (OBJECT texts
    /// joined by commas).
    static std::string scene(const std::string& objects, const std::string& installerFields = R"("firstGameState": "Menu")");
    /// Writes `sceneText` as scene 0 and loads it (created, nothing has first run yet).
    void load(const std::string& sceneText);
    /// load, then one frame: the scene has started.
    void start(const std::string& sceneText);
    void step(int frames = 1) { t.step(frames, kDt); }

    template <class T> T& component(const std::string& path) { return t.component<T>(path); }
    std::size_t logCount(const std::string& fragment) { return t.log().count(fragment); }

    static constexpr double kDt = 0.02;
    engine::TestWorld t;
};

} // namespace fwtest

// The two shipped demo scenes, played through the input layer: a pad and a key set join the
// players' list, and the truck drives, turns right and brakes on the physics layer.

#include "engine/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/RigidBody.h"
#include "tests/support/TestWorld.h"
#include "engine/ui/Text.h"
#include "extras/ExtrasTypes.h"
#include "extras/Players.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace engine;
using namespace ironroad;

namespace {

// Reads a scene from the default assets folder. If the file is missing or broken, parse throws and
// the test fails, rather than running on an empty scene.
nlohmann::json shipped(const char* scene) {
    std::ifstream in(std::filesystem::path(IRONROAD_DEFAULT_ASSETS) / "scenes" / scene);
    return nlohmann::json::parse(in);
}

class DemoScenes : public ::testing::Test {
protected:
    void SetUp() override {
        // The scenes name classes from the extras, so these must be registered before a test loads
        // one.
        registerExtrasTypes();
        input = &t->addModule(std::make_unique<Input>());
        input->loadSetup(std::filesystem::path(IRONROAD_DEFAULT_ASSETS) / "input.json");
    }
    TestWorld t;
    Input* input = nullptr;
};

TEST_F(DemoScenes, PlayersDemoListsJoinersInTheirColours) {
    t.loadInline(shipped("players_demo.json"), "scenes/players_demo.json");
    t.step();
    EXPECT_EQ(t.component<Text>("Canvas/Row0").text, "Press a button to join");
    // Both devices act in the same frame. The pad is listed before the key set, so it gets the
    // first row and red, and the keys get orange.
    input->padButton(3, PadButton::X, true);
    input->key("Up", true);
    t.step();
    const Text& first = t.component<Text>("Canvas/Row0");
    const Text& second = t.component<Text>("Canvas/Row1");
    EXPECT_NE(first.text.find("(Joystick 3)"), std::string::npos) << first.text;
    EXPECT_NE(second.text.find("(Keys Arrows)"), std::string::npos) << second.text;
    EXPECT_EQ(first.color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(second.color, (Color{1, 0.415f, 0, 1}));
    EXPECT_EQ(t.component<Text>("Canvas/Row2").text, "Press a button to join");
    EXPECT_FALSE(t.log().contains("no receiver"));
}

TEST_F(DemoScenes, DriveDemoTruckDrivesTurnsAndBrakes) {
    // The module goes in before the scene with the truck's rigid body is loaded.
    PhysicsModule::install(t.world());
    t.loadInline(shipped("drive_demo.json"), "scenes/drive_demo.json");
    SceneObject& truck = t.object("Truck");
    RigidBody& body = t.component<RigidBody>("Truck");
    t.step(50); // settles on its wheels
    // Taken after settling, so that the drop onto the wheels is not counted as driving.
    Vec3 start = truck.transform().position();

    input->key("Up", true);
    t.step(100);
    Vec3 driven = truck.transform().position();
    EXPECT_GT(driven.z - start.z, 5) << "forward along +z";
    EXPECT_LT(std::fabs(driven.x - start.x), 0.5f) << "straight";

    // Up is still held, as a key stays down until it is set to false. The sideways distance is
    // measured from driven, where the turn begins.
    input->key("Right", true);
    t.step(50);
    input->key("Right", false);
    EXPECT_GT(truck.transform().position().x - driven.x, 0.5f) << "steering right turns toward +x";

    input->key("Up", false);
    input->key("Space", true);
    t.step(150);
    EXPECT_LT(glm::length(body.velocity()), 0.5f);
    // The y part of the up vector is 1 when upright and near 0 on its side; 0.9 allows a tilt of
    // about 26 degrees.
    EXPECT_GT(truck.transform().up().y, 0.9f) << "still on its wheels";
}

} // namespace

// The truck controller's inputs reaching the wheels (brake threshold, drive direction, steering,
// undriven and model-less axles, centre of mass) and the small behaviours.

#include "engine/SceneObject.h"
#include "engine/input/Haptics.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/WheelCollider.h"
#include "tests/support/TestWorld.h"
#include "extras/ExtrasTypes.h"
#include "extras/AutoDestroy.h"
#include "extras/Truck_Controller.h"

#include <gtest/gtest.h>

#include <limits>

using namespace engine;
using namespace ironroad;
using nlohmann::json;

namespace {

// The brace depth decides the JSON shape: the outer pair under "components" makes an array and the
// inner one its single object. The position becomes a three-number array, so FL is [-1, 0, 1.5].
json wheel(const char* name, float x, float z) {
    return {{"name", name}, {"position", {x, 0, z}}, {"components", {{{"class", "WheelCollider"}, {"radius", 0.4}}}}};
}

// With no component the key is left out rather than written as null. The mesh references use that
// form to name an object; the wheel references name the WheelCollider on one.
json ref(const char* path, const char* component = nullptr) {
    json r = {{"ref", path}};
    if (component) r["component"] = component;
    return r;
}

class TruckControllerTest : public ::testing::Test {
protected:
    // Types are registered before the load because the scene names its classes by string. The
    // controller refers to wheels and models by path inside the same truck, so those paths have to
    // match the names given to the children below.
    void SetUp() override {
        registerExtrasTypes();
        json controller = {{"class", "Truck_Controller"},
                           {"CenterOfMass", {0, -0.5, 0.25}},
                           {"Trucks",
                            {{{"Wheel_L", ref("Truck/FL", "WheelCollider")},
                              {"Wheel_L_Mesh", ref("Truck/FL/Model")},
                              {"Wheel_R", ref("Truck/FR", "WheelCollider")},
                              {"Wheel_R_Mesh", ref("Truck/FR/Model")},
                              {"Motor", false},
                              {"SteeringAngle", 30}},
                             {{"Wheel_L", ref("Truck/RL", "WheelCollider")}, // no models on the rear axle
                              {"Wheel_R", ref("Truck/RR", "WheelCollider")},
                              {"Motor", true},
                              {"SteeringAngle", 0}}}}};
        json fl = wheel("FL", -1, 1.5), fr = wheel("FR", 1, 1.5);
        // An array of one object; with one pair of braces fewer it would be a plain object instead
        // of a list of children.
        fl["children"] = {{{"name", "Model"}}};
        fr["children"] = {{{"name", "Model"}}};
        json truck = {{"name", "Truck"},
                      {"position", {0, 1, 0}},
                      {"components", {{{"class", "RigidBody"}, {"mass", 1200}}, controller}},
                      {"children", {fl, fr, wheel("RL", -1, -1.5), wheel("RR", 1, -1.5)}}};
        t.loadInline(json{{"objects", {truck}}});
        // Taken only after the load, when the component exists. It is borrowed from the world in
        // t, so it is usable only while that world keeps the truck.
        tc = &t.component<Truck_Controller>("Truck");
    }
    WheelCollider& w(const char* path) { return t.component<WheelCollider>(path); }

    TestWorld t;
    Truck_Controller* tc = nullptr;
};

// All cases run on one truck, so each also checks that nothing lingers from the one before: after
// full braking, the case with brake 0 and moving -1 must bring the brake torque back from 500 to
// 0.
TEST_F(TruckControllerTest, BrakeAboveTheThresholdCutsTheDriveAndBrakesEveryWheel) {
    w("Truck/FL").motorTorque = 77; // an undriven axle keeps whatever its wheels have
    w("Truck/FR").motorTorque = 77;
    struct Case {
        // The last two are expectations. The scene sets no Torque, so 500 is the controller's own
        // value: moving 0.5 gives 0.5 * 500 = 250, and a brake above the threshold swaps that for
        // 0 drive and 500 brake.
        float brake, moving, motor, brakeTorque;
    } cases[] = {
        {0, 1, 500, 0},       {0.001f, 1, 500, 0},                   // exactly the threshold: no braking
        {0.0011f, 1, 0, 500}, {1, -1, 0, 500},     {0, -1, -500, 0}, // backwards
        {0, 0.5f, 250, 0},    {-3, 1, 500, 0},                       // a negative brake input does not brake
    };
    for (const Case& c : cases) {
        tc->Brake = c.brake;
        tc->Moving = c.moving;
        // Inputs are written first because the controller passes them to the wheels during the
        // step.
        t.step();
        for (const char* rear : {"Truck/RL", "Truck/RR"}) {
            EXPECT_EQ(w(rear).motorTorque, c.motor) << "brake " << c.brake << " moving " << c.moving << " " << rear;
            EXPECT_EQ(w(rear).brakeTorque, c.brakeTorque) << "brake " << c.brake << " " << rear;
        }
        // The front axle has Motor false: its 77 must survive even while braking, yet it gets the
        // same brake torque as the driven axle.
        for (const char* front : {"Truck/FL", "Truck/FR"}) {
            EXPECT_EQ(w(front).motorTorque, 77) << front;
            EXPECT_EQ(w(front).brakeTorque, c.brakeTorque) << "brake " << c.brake << " " << front;
        }
    }
    tc->Torque = 800;
    // Half a brake input still gives the full 800, not 400: above the threshold the input acts as
    // a switch, and Torque sets the strength of the brakes as well as the drive.
    tc->Brake = 0.5f;
    t.step();
    EXPECT_EQ(w("Truck/RL").brakeTorque, 800);
}

// The angle is Steering times the axle's SteeringAngle: -0.5 * 30 = -15 in front, and 0 at the
// rear.
TEST_F(TruckControllerTest, SteeringScalesEachAxlesAngleAndModelsFollowTheirWheels) {
    tc->Steering = -0.5f;
    t.step();
    EXPECT_EQ(w("Truck/FL").steerAngle, -15);
    EXPECT_EQ(w("Truck/FR").steerAngle, -15);
    EXPECT_EQ(w("Truck/RL").steerAngle, 0); // a model-less axle is still steered (by 0 here)

    Vec3 pos;
    Quat rot;
    // Read after the step, so the model is compared with the pose its wheel has now, not with the
    // place it was loaded at.
    w("Truck/FR").worldPose(pos, rot);
    Transform& model = t.object("Truck/FR/Model").transform();
    EXPECT_NEAR(glm::distance(model.position(), pos), 0, 1e-4);
    // A quaternion and its negative are the same rotation, so a dot product of 1 or -1 is a match.
    EXPECT_NEAR(std::fabs(glm::dot(model.rotation(), rot)), 1, 1e-4);
}

// The step is needed because the controller hands CenterOfMass to the body when it first runs, not
// while loading.
TEST_F(TruckControllerTest, TheFirstRunSetsTheBodysCentreOfMass) {
    t.step();
    RigidBody& body = t.component<RigidBody>("Truck");
    EXPECT_TRUE(body.centerOfMassSet());
    EXPECT_EQ(body.centerOfMass(), Vec3(0, -0.5f, 0.25f));
}

// The steps add up across the checks. The 0.42 s noted below puts a frame at about 0.02 s, which
// the later step counts rely on.
TEST(SmallBehaviours, AutoDestroyRemovesItsObjectAfterItsTimerFromTheFirstRun) {
    TestWorld t;
    registerExtrasTypes();
    t.loadInline(R"({"objects": [
        {"name": "Now", "components": [{"class": "AutoDestroy", "Timer": 0}]},
        {"name": "Later", "components": [{"class": "AutoDestroy", "Timer": 0.5}]},
        {"name": "Default", "components": [{"class": "AutoDestroy"}]}]})");
    t.step();
    EXPECT_EQ(t->findObject("Now"), nullptr); // gone at the end of the frame it first ran in
    ASSERT_NE(t->findObject("Later"), nullptr);
    t.step(20); // 0.42 s after its first run
    EXPECT_NE(t->findObject("Later"), nullptr);
    // Now 31 frames, about 0.62 s: past Later's 0.5 s but short of Default's 1 s.
    t.step(10);
    EXPECT_EQ(t->findObject("Later"), nullptr);
    EXPECT_NE(t->findObject("Default"), nullptr); // 1 s by default
    // 56 frames in total, about 1.12 s, so the default timer has run out too.
    t.step(25);
    EXPECT_EQ(t->findObject("Default"), nullptr);
}

TEST(SmallBehaviours, AutoDestroyWithAnInfiniteTimerNeverRemovesItsObject) {
    TestWorld t;
    registerExtrasTypes();
    t.loadInline(R"({"objects": [{"name": "Forever", "components": [{"class": "AutoDestroy"}]},
                                {"name": "NaN", "components": [{"class": "AutoDestroy"}]},
                                {"name": "MinusInf", "components": [{"class": "AutoDestroy"}]}]})");
    // JSON has no way to write infinity or NaN, so the timers are set on the loaded components,
    // before the first step lets them run.
    t.component<AutoDestroy>("Forever").Timer = std::numeric_limits<float>::infinity();
    t.component<AutoDestroy>("NaN").Timer = std::numeric_limits<float>::quiet_NaN();
    t.component<AutoDestroy>("MinusInf").Timer = -std::numeric_limits<float>::infinity();
    t.step();
    EXPECT_EQ(t->findObject("NaN"), nullptr); // counts as 0
    EXPECT_EQ(t->findObject("MinusInf"), nullptr);
    // About 2 s, twice the default timer, so an infinity treated as the default would show here.
    t.step(100);
    SceneObject* kept = t->findObject("Forever");
    ASSERT_NE(kept, nullptr);
    // Still being found is not enough: no removal may be pending either.
    EXPECT_FALSE(kept->destroyRequested());
}

TEST(SmallBehaviours, TapVibrateAsksForOneVibrationAndCanBeCalledByName) {
    TestWorld t;
    registerExtrasTypes();
    t.loadInline(R"({"objects": [{"name": "Buzz", "components": [{"class": "VibrationEX"}]}]})");
    Haptics& haptics = Haptics::of(t.world());
    t.step(3);
    EXPECT_TRUE(haptics.requests().empty()); // nothing by itself
    // The scene gives Buzz one component, and it is handled through the base class, so the call
    // depends only on the method's registered name.
    Component& v = *t.object("Buzz").components().front();
    v.classInfo().findMethod("TapVibrate")->invoke(v, {});
    // Stops the test on a wrong count, so the index below stays in range.
    ASSERT_EQ(haptics.requests().size(), 1u);
    EXPECT_EQ(haptics.requests()[0].kind, Haptics::RequestKind::Vibrate);
}

} // namespace

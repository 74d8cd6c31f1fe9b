// Animation controllers: parameters, the state they select, and the pose and tint it shows.

#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "tests/support/TestWorld.h"
#include "engine/anim/Animator.h"
#include "engine/render/MeshRenderer.h"

#include <gtest/gtest.h>

using namespace engine;
using nlohmann::json;

namespace {

// Compares axis by axis within eps, so a failure shows which component is off. The line it reports
// is in this helper, not in the calling test.
void expectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Builds one enemy whose Animator poses the child Body, so a test can tell the animator's own
// object, its target and the target's child Wheel apart.
class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        tw = std::make_unique<TestWorld>();
        world = &tw->world();
        // The order of the states matters: currentState() gives an index into this list, so Dodge
        // is 0, Hit 1, Dead 2 and Frozen 3. In these braces a list made only of string-keyed pairs
        // becomes an object, and the further pair of braces around it makes an array of one.
        json animator = {
            {"class", "Animator"},
            {"target", "Body"},
            {"integers", {{{"name", "animType"}}}},
            {"booleans", {{{"name", "Uvorot"}}}},
            {"restBlendTime", 0},
            {"states",
             {{{"name", "Dodge"}, {"conditions", {{{"parameter", "Uvorot"}, {"mode", "True"}}}}, {"offset", {2, 0, 0}}, {"blendTime", 0}},
              {{"name", "Hit"},
               {"conditions", {{{"parameter", "animType"}, {"value", 3}}}},
               {"offset", {0, 1, 0}},
               {"tint", {1, 0, 0, 1}},
               {"blendTime", 0}},
              {{"name", "Dead"}, {"conditions", {{{"parameter", "animType"}, {"value", 2}}}}, {"rotation", {0, 0, 90}}, {"blendTime", 0.5}},
              {{"name", "Frozen"},
               {"conditions", {{{"parameter", "animType"}, {"mode", "Greater"}, {"value", 3}}}},
               {"tint", {0.5, 0.5, 1, 1}}}}}};
        // Body starts off zero and grey, so an offset or tint that replaced its values instead of
        // combining with them would show up in the tests.
        json body = {{"name", "Body"},
                     {"position", {0, 0.5, 0}},
                     {"components", {{{"class", "MeshRenderer"}, {"color", {0.8, 0.8, 0.8, 1}}}}},
                     {"children", {{{"name", "Wheel"}, {"components", {{{"class", "MeshRenderer"}}}}}}}};
        json scene = {{"objects", {{{"name", "Enemy"}, {"position", {5, 0, 0}}, {"components", {animator}}, {"children", {body}}}}}};
        world->loadScene(scene, "anim_test.json");
        frame();
        anim = world->findObject("Enemy")->find<Animator>();
        bodyT = &world->findObject("Enemy/Body")->transform();
        bodyRenderer = bodyT->object().find<MeshRenderer>();
        wheelRenderer = world->findObject("Enemy/Body/Wheel")->find<MeshRenderer>();
    }
    void TearDown() override { tw.reset(); }
    void frame(int n = 1) {
        // Steps of 0.02 s: the blend tests turn frame counts into seconds with this figure.
        for (int i = 0; i < n; ++i) world->runFrame(0.02);
    }

    // Owns the world; the raw pointers below only borrow from it and must not be used after
    // TearDown.
    std::unique_ptr<TestWorld> tw;
    World* world = nullptr;
    Animator* anim = nullptr;
    Transform* bodyT = nullptr;
    MeshRenderer* bodyRenderer = nullptr;
    MeshRenderer* wheelRenderer = nullptr;
};

// No frame runs between setting the parameter and the checks: with a blend time of 0 the pose and
// tint are there as soon as the setter returns. The offset adds to the rest position (0.5 + 1 =
// 1.5) and the tint multiplies the colour (0.8 x 1, 0.8 x 0).
TEST_F(AnimatorTest, StateAppliesItsOffsetAndTintToTheTargetAndBack) {
    EXPECT_EQ(anim->currentState(), -1);
    anim->setInteger("animType", 3);
    EXPECT_EQ(anim->getInteger("animType"), 3);
    EXPECT_EQ(anim->currentState(), 1);
    expectNear(bodyT->localPosition(), {0, 1.5f, 0});
    EXPECT_EQ(bodyRenderer->color, (Color{0.8f, 0, 0, 1}));
    EXPECT_EQ(wheelRenderer->color, (Color{1, 0, 0, 1}));                      // everything under the target
    expectNear(world->findObject("Enemy")->transform().position(), {5, 0, 0}); // the animator's own object stays

    anim->setInteger("animType", 0);
    expectNear(bodyT->localPosition(), {0, 0.5f, 0});
    EXPECT_EQ(bodyRenderer->color, (Color{0.8f, 0.8f, 0.8f, 1}));
}

TEST_F(AnimatorTest, FirstStateWhoseConditionsHoldWins) {
    struct Case {
        int animType;
        bool uvorot;
        int state;
    };
    // With 3 and true both Dodge and Hit hold, and Dodge wins by being listed first. 3 itself is
    // not Greater than 3, so Frozen starts at 4.
    const Case cases[] = {{0, false, -1}, {3, false, 1}, {3, true, 0},  {2, true, 0},
                          {2, false, 2},  {4, false, 3}, {7, false, 3}, {-1, false, -1}};
    for (const Case& c : cases) {
        // Parameters keep their values from one case to the next, so each case sets both.
        anim->setInteger("animType", c.animType);
        anim->setBool("Uvorot", c.uvorot);
        EXPECT_EQ(anim->currentState(), c.state) << "animType " << c.animType << " Uvorot " << c.uvorot;
        EXPECT_EQ(anim->getBool("Uvorot"), c.uvorot);
    }
}

TEST_F(AnimatorTest, BlendsOverTheStatesBlendTime) {
    anim->setInteger("animType", 2); // 90 degrees of roll over 0.5 s
    frame(12);                       // 0.24 s
    // 0.24 of 0.5 s is 48% of the way, about 43 degrees if linear; the wide bounds don't tie the
    // test to one blend curve.
    float roll = bodyT->localEuler().z;
    EXPECT_GT(roll, 30.0f);
    EXPECT_LT(roll, 60.0f);
    EXPECT_TRUE(anim->blending());
    // 32 frames make 0.64 s, past the blend's end.
    frame(20);
    EXPECT_FALSE(anim->blending());
    EXPECT_NEAR(bodyT->localEuler().z, 90.0f, 1e-2f);
}

TEST_F(AnimatorTest, PoseRidesOnTopOfMovesMadeByOtherCode) {
    anim->setBool("Uvorot", true);
    expectNear(bodyT->localPosition(), {2, 0.5f, 0});
    bodyT->setLocalPosition(bodyT->localPosition() + Vec3(0, 0, 3)); // some other system moves the body
    frame(3);
    expectNear(bodyT->localPosition(), {2, 0.5f, 3}); // settled poses are not rewritten every frame
    // Leaving the state takes away only its own offset of 2 in x. Putting back a position saved on
    // entry would lose the 3 in z.
    anim->setBool("Uvorot", false);
    expectNear(bodyT->localPosition(), {0, 0.5f, 3});
}

TEST_F(AnimatorTest, UndeclaredParameterWarnsOnceWithTheObjectsPath) {
    // Differs from the declared name only in the case of one letter. The value is still stored and
    // can be read back, and the second set adds no second warning.
    anim->setInteger("animtype", 1);
    anim->setInteger("animtype", 2);
    EXPECT_EQ(anim->getInteger("animtype"), 2);
    EXPECT_EQ(tw->log().count("Animator on 'Enemy': no integer parameter 'animtype'"), 1u);
    EXPECT_EQ(anim->currentState(), -1); // the declared "animType" is untouched
    EXPECT_FALSE(anim->getBool("Unknown"));
    EXPECT_TRUE(tw->log().contains("no boolean parameter 'Unknown'"));
}

TEST_F(AnimatorTest, ParameterNamedOnlyByAConditionNeedsNoDeclaration) {
    // No "booleans" list and no "target": the condition alone makes the parameter known, and the
    // pose goes to the Door itself.
    json animator = {{"class", "Animator"},
                     {"states", {{{"conditions", {{{"parameter", "Open"}, {"mode", "True"}}}}, {"offset", {0, 0, 1}}, {"blendTime", 0}}}}};
    world->loadScene({{"objects", {{{"name", "Door"}, {"components", {animator}}}}}}, "door.json");
    frame();
    Animator* door = world->findObject("Door")->find<Animator>();
    door->setBool("Open", true);
    expectNear(door->transform().localPosition(), {0, 0, 1});
    EXPECT_FALSE(tw->log().contains("no boolean parameter 'Open'"));
}

TEST_F(AnimatorTest, MissingTargetChildIsReportedAndTheObjectItselfIsPosed) {
    json animator = {{"class", "Animator"},
                     {"target", "Turret"},
                     {"integers", {{{"name", "animType"}}}},
                     {"states", {{{"conditions", {{{"parameter", "animType"}, {"value", 1}}}}, {"offset", {0, 2, 0}}, {"blendTime", 0}}}}};
    world->loadScene({{"objects", {{{"name", "Truck"}, {"components", {animator}}}}}}, "truck.json");
    frame();
    EXPECT_TRUE(tw->log().contains("Animator on 'Truck': no child 'Turret' to pose"));
    Animator* a = world->findObject("Truck")->find<Animator>();
    a->setInteger("animType", 1);
    // The Truck has no position in its data, so the offset alone gives the expected place.
    expectNear(a->transform().localPosition(), {0, 2, 0});
}

} // namespace

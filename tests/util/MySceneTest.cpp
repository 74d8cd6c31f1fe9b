/*
 * Checks hierarchy searches by name and tag, changes and collections over whole subtrees,
 * visibility to a camera, and smooth turning towards a target. One fixture loads a seven-object
 * tree in which names and tags repeat, so the results reveal the order of the walk. Single-result
 * searches go level by level, while the list results come in pre-order. The turning tests depend
 * on the frame run in their setup, since its time step scales the turn.
 */
#include "util/My.h"

#include "engine/EngineTypes.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/camera/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

using engine::SceneObject;
using engine::Transform;
using engine::Vec3;
using ironroad::My;

namespace {

// Paths tell apart the three objects that share the name X, and they read better than pointers in
// a failure.
std::vector<std::string> paths(const std::vector<Transform*>& list) {
    std::vector<std::string> out;
    for (Transform* t : list) out.push_back(t->object().path());
    return out;
}

// Root
//   A        tag Enemy
//     X      tag Wheel
//   X        tag Wheel
//   B
//     C      tag Enemy
//       X
class SceneTree : public ::testing::Test {
protected:
    // The return value lets this call initialise a member: members are initialised in declaration
    // order, so the tree exists before the references below look it up.
    static bool load(engine::TestWorld& world) {
        world.loadInline(R"({"objects": [{"name": "Root", "children": [
            {"name": "A", "tag": "Enemy", "children": [{"name": "X", "tag": "Wheel"}]},
            {"name": "X", "tag": "Wheel"},
            {"name": "B", "children": [{"name": "C", "tag": "Enemy", "children": [{"name": "X"}]}]}]}]})");
        return true;
    }
    engine::TestWorld t;
    bool loaded = load(t); // before the references below are bound
    SceneObject& root = t.object("Root");
    SceneObject& a = t.object("Root/A");
    SceneObject& ax = t.object("Root/A/X");
    SceneObject& x = t.object("Root/X");
    SceneObject& b = t.object("Root/B");
    SceneObject& c = t.object("Root/B/C");
    SceneObject& cx = t.object("Root/B/C/X");
};

TEST_F(SceneTree, FindChildByNameGoesLevelByLevelFromTheParentItself) {
    x.setActive(false); // inactive objects are found too
    // Root/X is one level down and Root/A/X two, so Root/X wins although A comes first among the
    // children; a depth-first search would return Root/A/X.
    EXPECT_EQ(My::FindChildByName(root.transform(), "X"), &x.transform());
    EXPECT_EQ(My::FindChildByName(root.transform(), "Root"), &root.transform());
    EXPECT_EQ(My::FindChildByName(b.transform(), "X"), &cx.transform());
    EXPECT_EQ(My::FindChildByName(root.transform(), "x"), nullptr); // case-sensitive
    EXPECT_EQ(My::FindChildByName(root.transform(), "Nobody"), nullptr);
}

TEST_F(SceneTree, FindChildByTagMatchesTheTag) {
    EXPECT_EQ(My::FindChildByTag(root.transform(), "Enemy"), &a.transform());
    EXPECT_EQ(My::FindChildByTag(root.transform(), "Wheel"), &x.transform());
    EXPECT_EQ(My::FindChildByTag(root.transform(), "Player"), nullptr);
}

TEST_F(SceneTree, FindChildrenListsDescendantsInPreOrder) {
    EXPECT_EQ(paths(My::FindChildrenByName(root.transform(), "X")), (std::vector<std::string>{"Root/A/X", "Root/X", "Root/B/C/X"}));
    // The plain variant leaves out the starting object; the Recursion variant below includes it.
    EXPECT_TRUE(My::FindChildrenByName(root.transform(), "Root").empty());
    EXPECT_EQ(paths(My::FindChildrenByNameRecursion(root.transform(), "Root")), (std::vector<std::string>{"Root"}));
    EXPECT_EQ(paths(My::FindChildrenByNameRecursion(cx.transform(), "X")), (std::vector<std::string>{"Root/B/C/X"}));
    EXPECT_TRUE(My::FindChildrenByName(cx.transform(), "X").empty());

    EXPECT_EQ(paths(My::FindChildrenByTag(root.transform(), "Enemy")), (std::vector<std::string>{"Root/A", "Root/B/C"}));
    EXPECT_TRUE(My::FindChildrenByTag(a.transform(), "Enemy").empty());
    EXPECT_EQ(paths(My::FindChildrenByTagRecursion(a.transform(), "Enemy")), (std::vector<std::string>{"Root/A"}));
    EXPECT_TRUE(My::FindChildrenByTagRecursion(root.transform(), "Player").empty());
}

TEST_F(SceneTree, SetLayerReachesEveryDescendant) {
    x.setActive(false);
    My::SetLayerRecursively(b, 9);
    EXPECT_EQ(b.layer(), 9);
    EXPECT_EQ(c.layer(), 9);
    EXPECT_EQ(cx.layer(), 9);
    // The change goes down only: the parent keeps layer 0.
    EXPECT_EQ(root.layer(), 0);
    My::SetLayerRecursively(root, 4);
    for (SceneObject* o : {&root, &a, &ax, &x, &b, &c, &cx}) EXPECT_EQ(o->layer(), 4) << o->path();
}

TEST_F(SceneTree, GetMeshRendererRecursivelyListsOnePerObjectInPreOrder) {
    // The renderers are added in an order unlike the tree's, so the expected list follows the
    // walk: A (r2), the inactive X (r3), then B/C/X (r1).
    auto& r1 = cx.add<engine::MeshRenderer>();
    auto& r2 = a.add<engine::MeshRenderer>();
    cx.add<engine::MeshRenderer>(); // a second one on the same object is not listed
    x.setActive(false);
    auto& r3 = x.add<engine::MeshRenderer>();
    EXPECT_EQ(My::GetMeshRendererRecursively(root.transform()), (std::vector<engine::MeshRenderer*>{&r2, &r3, &r1}));
    EXPECT_TRUE(My::GetMeshRendererRecursively(ax.transform()).empty());
}

// --- visibility ---------------------------------------------------------------------------------

// A camera at the origin looking along +z.
class Visibility : public ::testing::Test {
protected:
    void SetUp() override {
        camera = &world.createObject("Main Camera").add<engine::Camera>();
        camera->object().setTag("MainCamera");
    }
    // p is set as a world position after the parent link is made, so a parent's offset is not
    // added to it. Without a parent the object goes to the top level.
    SceneObject& boxAt(const char* name, Vec3 p, SceneObject* parent = nullptr) {
        SceneObject& o = world.createObject(name, parent ? &parent->transform() : nullptr);
        o.transform().setPosition(p);
        o.add<engine::MeshRenderer>(); // a unit box
        return o;
    }
    engine::World world;
    engine::Camera* camera = nullptr;
};

TEST_F(Visibility, OwnRendererBoundsAgainstTheViewVolume) {
    EXPECT_TRUE(My::IsVisible(boxAt("Ahead", {0, 0, 10})));
    EXPECT_FALSE(My::IsVisible(boxAt("Behind", {0, 0, -10})));
    EXPECT_FALSE(My::IsVisible(boxAt("FarLeft", {-100, 0, 10})));
    EXPECT_FALSE(My::IsVisible(boxAt("PastFar", {0, 0, 1010})));
    // The box reaches into the view although its centre is just behind the eye.
    EXPECT_TRUE(My::IsVisible(boxAt("Straddling", {0, 0, 0.2f})));
    EXPECT_TRUE(My::IsVisible(boxAt("Given", {0, 0, 10}), *camera));
}

TEST_F(Visibility, WithoutOwnRendererTheBoxGrowsOverActiveDescendants) {
    SceneObject& behind = world.createObject("Group");
    behind.transform().setPosition({0, 0, -10});
    EXPECT_FALSE(My::IsVisible(behind)); // a point behind the eye
    SceneObject& hidden = boxAt("Hidden", {0, 0, 10}, &behind);
    hidden.setActive(false);
    // An inactive child adds nothing to the box, so the group still counts as its own position.
    EXPECT_FALSE(My::IsVisible(behind));
    // The active child lies ahead of the camera and grows the group's box into the view.
    boxAt("Shown", {0, 0, 10}, &behind);
    EXPECT_TRUE(My::IsVisible(behind));

    SceneObject& bare = world.createObject("Bare");
    bare.transform().setPosition({0, 0, 5});
    // With no renderer at all the object is tested as a point, here 5 units ahead.
    EXPECT_TRUE(My::IsVisible(bare));
}

TEST(VisibilityWithoutCamera, ThrowsNamingTheMissingCamera) {
    engine::World world;
    SceneObject& o = world.createObject("Lonely");
    EXPECT_THROW(My::IsVisible(o), std::invalid_argument);
}

// --- turning ----------------------------------------------------------------------------------

class Turning : public ::testing::Test {
protected:
    // Sets the time step to 0.1 s, which is multiplied by the speed to give the turning factor.
    void SetUp() override { world.runFrame(0.1); }
    // Declared before the references, whose initialisers create objects in it.
    engine::World world;
    SceneObject& object = world.createObject("Turret");
    SceneObject& target = world.createObject("Target");
};

TEST_F(Turning, TurnsPartOfTheWayOrFullyWhenTheFactorReachesOne) {
    target.transform().setPosition({10, 0, 0});
    struct Case {
        float speed;
        Vec3 forward;
    };
    const float h = std::sqrt(0.5f);
    // The target is 90 degrees to the side. Speed 5 gives 5 * 0.1 = 0.5, half the turn, so forward
    // is (h, 0, h); 10 gives 1 and 50 gives 5, both a full turn; 0 and -3 do not turn at all.
    for (Case c : {Case{10, {1, 0, 0}}, Case{50, {1, 0, 0}}, Case{5, {h, 0, h}}, Case{0, {0, 0, 1}}, Case{-3, {0, 0, 1}}}) {
        object.transform().setRotation(engine::Quat(1, 0, 0, 0));
        Transform& back = My::LookAtSmooth(object.transform(), target.transform(), c.speed);
        EXPECT_EQ(&back, &object.transform());
        const Vec3 f = object.transform().forward();
        EXPECT_NEAR(f.x, c.forward.x, 1e-4f) << "speed " << c.speed;
        EXPECT_NEAR(f.y, c.forward.y, 1e-4f) << "speed " << c.speed;
        EXPECT_NEAR(f.z, c.forward.z, 1e-4f) << "speed " << c.speed;
    }
}

TEST_F(Turning, BlendsTheShortWayAndIgnoresATargetOnTheObject) {
    const float h = std::sqrt(0.5f);
    // Blending without regard to the quaternion's sign would go the long way round, so ending at
    // 45 degrees shows that the short way is taken.
    object.transform().setRotation(engine::Quat(-1, 0, 0, 0)); // the same rotation as identity
    My::LookAtSmooth(object.transform(), Vec3(10, 0, 0), 5);
    EXPECT_NEAR(object.transform().forward().x, h, 1e-4f);
    EXPECT_NEAR(object.transform().forward().z, h, 1e-4f);

    const engine::Quat before = object.transform().rotation();
    // The direction to the target has zero length here and gives no rotation to turn to, so the
    // old one must stay, compared exactly.
    My::LookAtSmooth(object.transform(), object.transform().position(), 10);
    EXPECT_EQ(object.transform().rotation(), before);
}

} // namespace

/*
 * Checks that spawning makes working copies from a live object tree and from a loaded template.
 * Each test starts with an empty journal, in which the probe components note their created and
 * enabled steps, so the journal shows which steps a spawn ran. Copies are compared with their
 * source by fields, placement and references.
 */
#include "CoreFixtures.h"

#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

using namespace engine;
using coretest::CoreHolder;
using coretest::CoreProbe;

namespace {

class Spawn : public ::testing::Test {
protected:
    // The journal is shared outside the fixture, so entries of an earlier test have to go first.
    void SetUp() override {
        coretest::registerFixtures();
        coretest::journal().clear();
    }
    TestWorld t;
};

TEST_F(Spawn, LiveCopyCarriesFieldValuesAndRemapsReferencesIntoTheCopy) {
    t.loadInline(R"({"objects": [
        {"name": "Outside", "components": [{"class": "CoreProbe", "recordFrames": false}]},
        {"name": "Tank", "tag": "Enemy", "layer": 3, "components": [{"class": "CoreHolder", "count": 1,
            "target": {"ref": "Tank/Turret"}, "probe": {"ref": "Outside"}}],
         "children": [{"name": "Turret", "position": [0, 1, 0], "components": [
                {"class": "CoreProbe", "label": "turret", "recordFrames": false},
                {"class": "CoreHolder", "target": {"ref": "Tank"}, "probe": {"ref": "Tank/Turret"}}]},
            {"name": "Hidden", "active": false}]}]})");
    SceneObject& tank = t.object("Tank");
    CoreHolder& h = t.component<CoreHolder>("Tank");
    h.count = 42; // run-time values are what gets copied
    h.numbers = {1, 2};
    // Lets the originals' own first steps happen before the journal is cleared, so that only the
    // copy's remain.
    t.step();
    coretest::journal().clear();

    SceneObject& copy = t->spawn(tank, {10, 0, 0}, fromEuler({0, 90, 0}));
    EXPECT_EQ(copy.name(), "Tank");
    EXPECT_EQ(copy.tag(), "Enemy");
    EXPECT_EQ(copy.layer(), 3);
    EXPECT_EQ(copy.transform().position(), Vec3(10, 0, 0));
    ASSERT_EQ(copy.transform().childCount(), 2u);
    SceneObject& turret = copy.transform().child(0).object();
    EXPECT_EQ(turret.name(), "Turret");
    EXPECT_FALSE(copy.transform().child(1).object().activeSelf());
    // The child keeps its local place under the turned copy.
    EXPECT_NEAR(turret.transform().position().y, 1, 1e-5);

    CoreHolder& ch = *copy.find<CoreHolder>();
    EXPECT_EQ(ch.count, 42);
    EXPECT_EQ(ch.numbers, (std::vector<int>{1, 2}));
    EXPECT_EQ(ch.target.get(), &turret);                              // inside: remapped
    EXPECT_EQ(ch.probe.get(), t.object("Outside").find<CoreProbe>()); // outside: kept
    CoreHolder& th = *turret.find<CoreHolder>();
    // The child's reference goes up to the copied root, so remapping must also cover targets
    // outside the child's own subtree.
    EXPECT_EQ(th.target.get(), &copy);
    EXPECT_EQ(th.probe.get(), turret.find<CoreProbe>());
    EXPECT_EQ(turret.find<CoreProbe>()->label, "turret");
    // The copy is created at once; the original is untouched.
    EXPECT_EQ(coretest::journal(), (std::vector<std::string>{"turret:created", "turret:enabled"}));
    EXPECT_EQ(h.target.get(), &t.object("Tank/Turret"));
}

TEST_F(Spawn, TemplateCopiesArePlacedAndCreated) {
    t.writeFile("templates/shot.json", R"({"name": "Shot", "position": [0, 9, 0], "components": [{"class": "CoreProbe"}]})");
    auto tmpl = t->assets().loadTemplate("templates/shot.json");
    SceneObject& parent = t->createObject("Parent");
    parent.transform().setPosition({0, 0, 5});
    // The position is in world space: with the parent at z 5, a local reading would end at (1, 0,
    // 5).
    SceneObject& a = t->spawn(*tmpl, {1, 0, 0}, Quat(1, 0, 0, 0), &parent.transform());
    EXPECT_EQ(a.transform().parent(), &parent.transform());
    EXPECT_EQ(a.transform().position(), Vec3(1, 0, 0));
    SceneObject& b = t->spawn(*tmpl);
    // Without a placement the template's own position stands.
    EXPECT_EQ(b.transform().position(), Vec3(0, 9, 0));
    EXPECT_EQ(coretest::journal(), (std::vector<std::string>{"Shot:created", "Shot:enabled", "Shot:created", "Shot:enabled"}));
    t.step();
    EXPECT_EQ(a.find<CoreProbe>()->frames, 1);
}

} // namespace

/*
 * Pins down when the world calls the steps of a component's life: creation, enabling, first run,
 * physics, frame, disabling and destruction. A typical test loads a small scene into a TestWorld,
 * advances it frame by frame and compares the journal lines its probes wrote with the exact order
 * expected. The journal is shared and keeps growing, so take() empties it between stages and a
 * comparison sees one stage alone. Two component classes defined here add one that switches others
 * during the frame pass and one that has nothing but a first run.
 */
#include "CoreFixtures.h"

#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

using namespace engine;
using coretest::journal;
using coretest::CoreProbe;

namespace {

/// At its per-frame step, switches the probes of the named objects on or off (one batch of
/// switches a frame), to see the frame pass follow components switched while it runs.
class CoreSwitcher : public Component {
    IRONROAD_CLASS(CoreSwitcher, Component)
public:
    // A frame step uses up one batch, so an empty batch lets a frame pass without switching
    // anything.
    std::vector<std::vector<std::pair<std::string, bool>>> plan; // one batch per frame

protected:
    void onFrame() override {
        if (plan.empty()) return;
        for (auto& [name, on] : plan.front()) {
            SceneObject& o = *world().findObject(name);
            // Falls back to the switcher when the object has no probe, which lets a plan name the
            // switcher's own object and switch it off in the middle of its step.
            Component* c = o.find<CoreProbe>();
            (c ? c : o.find<CoreSwitcher>())->setEnabled(on);
        }
        // Runs after the loop because the loop holds references into this first batch.
        plan.erase(plan.begin());
    }
};

/// Only a first run: the world never calls it per frame or per physics step.
class CoreFirstRunOnly : public Component {
    IRONROAD_CLASS(CoreFirstRunOnly, Component)
protected:
    void onFirstRun() override { journal().push_back(object().name() + ":first"); }
};

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        coretest::registerFixtures();
        journal().clear();
    }
    std::vector<std::string> take() {
        auto j = journal();
        journal().clear();
        return j;
    }
    TestWorld t;
};

// A's late probe stands first in the file yet comes last, and B's early probe comes first; the
// plain probes of A and C have equal run orders and stay as written. Creation and enabling form a
// pair for each component, not two separate passes.
TEST_F(Lifecycle, SceneStartRunsAllCreationStepsThenFirstRunsInRunOrder) {
    t.loadInline(R"({"objects": [
        {"name": "A", "components": [{"class": "CoreLateProbe", "recordFrames": false}, {"class": "CoreProbe", "recordFrames": false}]},
        {"name": "B", "components": [{"class": "CoreEarlyProbe", "recordFrames": false}]},
        {"name": "C", "components": [{"class": "CoreProbe", "recordFrames": false}]}
    ]})");
    // Creation happens at the load, before any frame; equal run orders keep file order.
    EXPECT_EQ(take(), (std::vector<std::string>{"B:created", "B:enabled", "A:created", "A:enabled", "C:created", "C:enabled", "A:created",
                                                "A:enabled"}));
    t.step();
    EXPECT_EQ(take(), (std::vector<std::string>{"B:first", "A:first", "C:first", "A:first"}));
}

TEST_F(Lifecycle, FirstRunPrecedesFrameAndPhysicsStepsComeOnlyAfterIt) {
    t.loadInline(R"({"objects": [{"name": "A", "components": [{"class": "CoreProbe"}]}]})");
    take();
    t.step(1, 0.02);
    // The physics pass of frame 1 comes before the first runs, so it skips the new component.
    EXPECT_EQ(take(), (std::vector<std::string>{"A:first", "A:frame"}));
    t.step(1, 0.02);
    EXPECT_EQ(take(), (std::vector<std::string>{"A:physics", "A:frame"}));
    t.step(1, 0.05); // 0.05 s of game time: two whole 0.02 s steps, 0.01 s carried
    EXPECT_EQ(take(), (std::vector<std::string>{"A:physics", "A:physics", "A:frame"}));
    // The 0.01 s carried over from the frame before and this 0.01 s make one whole 0.02 s step, so
    // even this short frame gets its physics.
    t.step(1, 0.01);
    EXPECT_EQ(take(), (std::vector<std::string>{"A:physics", "A:frame"}));
}

TEST_F(Lifecycle, LongFramesAreClampedAndPhysicsCatchesUpAtMostAQuarterSecond) {
    t.loadInline(R"({"objects": [{"name": "A", "components": [{"class": "CoreProbe", "recordFrames": false}]}]})");
    // Completes the first run, as the physics pass skips a component that has not had it yet.
    t.step();
    auto& p = t.component<CoreProbe>("A");
    int before = p.physicsSteps;
    t.step(1, 3.0);
    EXPECT_FLOAT_EQ(t->time().realDelta(), 0.25f);
    EXPECT_EQ(p.physicsSteps - before, 12); // 0.25 / 0.02 = 12.5 whole steps
}

TEST_F(Lifecycle, InactiveObjectsAreCreatedWhenFirstActivated) {
    t.loadInline(R"({"objects": [{"name": "Root", "active": false, "children": [
        {"name": "Kid", "components": [{"class": "CoreProbe", "recordFrames": false}]}]}]})");
    t.step(2);
    EXPECT_TRUE(take().empty());
    CoreProbe& kid = t.component<CoreProbe>("Root/Kid");
    EXPECT_FALSE(kid.created());
    // The switch creates and enables the child during the call itself, with no frame in between.
    t.object("Root").setActive(true);
    EXPECT_EQ(take(), (std::vector<std::string>{"Kid:created", "Kid:enabled"}));
    t.step();
    EXPECT_EQ(take(), (std::vector<std::string>{"Kid:first"}));
    // Off and on again repeats only the disable and enable steps; creation happens once.
    t.object("Root").setActive(false);
    t.object("Root").setActive(true);
    EXPECT_EQ(take(), (std::vector<std::string>{"Kid:disabled", "Kid:enabled"}));
    kid.setEnabled(false);
    t.step();
    EXPECT_EQ(take(), (std::vector<std::string>{"Kid:disabled"}));
}

TEST_F(Lifecycle, ComponentAddedAtRunTimeIsCreatedAtOnceAndRunsNextFrame) {
    t.loadInline(R"({"objects": [{"name": "A"}]})");
    auto& p = t.object("A").add<CoreProbe>();
    p.recordFrames = false;
    EXPECT_EQ(take(), (std::vector<std::string>{"A:created", "A:enabled"}));
    t.step();
    EXPECT_EQ(take(), (std::vector<std::string>{"A:first"}));
}

TEST_F(Lifecycle, DestroyIsDeferredToTheEndOfTheFrameAndRefsReadNullAfterwards) {
    t.loadInline(R"({"objects": [{"name": "A", "components": [{"class": "CoreProbe", "recordFrames": false}],
                                  "children": [{"name": "Kid", "components": [{"class": "CoreProbe", "recordFrames": false}]}]}]})");
    t.step();
    // The refs are taken while their targets live and must turn null by themselves once the
    // targets are gone.
    Ref<SceneObject> a = t.object("A").ref();
    Ref<CoreProbe> kid = t.component<CoreProbe>("A/Kid").ref<CoreProbe>();
    take();
    // Only marks the object: it stays alive and readable until the end of the next step.
    t->destroy(t.object("A"));
    EXPECT_TRUE(a.alive());
    EXPECT_TRUE(a->destroyRequested());
    t.step();
    EXPECT_FALSE(a.alive());
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_FALSE(kid.alive());
    auto j = take();
    // The parent goes before its child, and each is disabled before it is destroyed.
    EXPECT_EQ(j, (std::vector<std::string>{"A:disabled", "A:destroyed", "Kid:disabled", "Kid:destroyed"}));
    EXPECT_EQ(t->findObject("A"), nullptr);
}

TEST_F(Lifecycle, DelayedDestroyWaitsGameTime) {
    t.loadInline(R"({"objects": [{"name": "A"}]})");
    Ref<SceneObject> a = t.object("A").ref();
    t->time().setScale(0.5f);
    t->destroy(*a, 0.1); // 0.1 s of game time = 0.2 s real at half speed
    // Nine frames are 0.18 s real and 0.09 s of game time, just short of the delay; the tenth
    // brings it to 0.1 s.
    t.step(9, 0.02);
    EXPECT_TRUE(a.alive());
    t.step(1, 0.02);
    EXPECT_FALSE(a.alive());
}

TEST_F(Lifecycle, DestroyingOneComponentKeepsTheObject) {
    t.loadInline(R"({"objects": [{"name": "A", "components": [{"class": "CoreProbe", "recordFrames": false}]}]})");
    Ref<CoreProbe> p = t.component<CoreProbe>("A").ref<CoreProbe>();
    take();
    // The request comes before the first frame, yet the first run still happens in that frame
    // because removal waits for its end.
    t->destroy(*p);
    t.step();
    EXPECT_FALSE(p.alive());
    EXPECT_NE(t->findObject("A"), nullptr);
    EXPECT_EQ(t.object("A").find<CoreProbe>(), nullptr);
    EXPECT_EQ(take(), (std::vector<std::string>{"A:first", "A:disabled", "A:destroyed"}));
}

TEST_F(Lifecycle, KeptObjectsSurviveSceneLoads) {
    t.loadInline(R"({"objects": [{"name": "Keep", "components": [{"class": "CoreProbe", "recordFrames": false}]},
                                  {"name": "Drop", "components": [{"class": "CoreProbe", "recordFrames": false}]}]})");
    t.step();
    t->keepAcrossLoads(t.object("Keep"));
    Ref<SceneObject> keep = t.object("Keep").ref();
    Ref<SceneObject> drop = t.object("Drop").ref();
    take();
    // This load takes effect at once, so the dropped object's lines are there without a step; the
    // kept object adds none.
    t.loadInline(R"({"objects": [{"name": "New"}]})");
    EXPECT_EQ(take(), (std::vector<std::string>{"Drop:disabled", "Drop:destroyed"}));
    EXPECT_TRUE(keep.alive());
    EXPECT_FALSE(drop.alive());
    auto roots = t->roots();
    ASSERT_EQ(roots.size(), 2u);
    // The new scene's roots come ahead of the one kept from the old scene.
    EXPECT_EQ(roots[0]->name(), "New");
    EXPECT_EQ(roots[1]->name(), "Keep");
    t.step();
    EXPECT_TRUE(take().empty()); // no second creation or first run for the kept one
}

TEST_F(Lifecycle, RequestedSceneLoadHappensAtTheEndOfTheFrame) {
    t.writeJson("scenes/a.json", nlohmann::json::parse(R"({"objects": [{"name": "First", "components": [{"class": "CoreProbe"}]}]})"));
    t.writeJson("scenes/b.json", nlohmann::json::parse(R"({"objects": [{"name": "Second", "components": [{"class": "CoreProbe"}]}]})"));
    t.writeSceneList({"scenes/a.json", "scenes/b.json"});
    t->loadScene(0);
    EXPECT_EQ(t->sceneIndex(), 0);
    t.step();
    take();
    // Only records the request: the first scene stays in the world until the coming step ends.
    t->requestSceneLoad(1);
    EXPECT_NE(t->findObject("First"), nullptr);
    t.step();
    // The old scene ran its whole frame; the new one is created at the end of it and runs next frame.
    EXPECT_EQ(take(), (std::vector<std::string>{"First:physics", "First:frame", "First:disabled", "First:destroyed", "Second:created",
                                                "Second:enabled"}));
    EXPECT_EQ(t->sceneIndex(), 1);
    EXPECT_EQ(t->sceneLoads(), 2);
    t.step();
    EXPECT_EQ(take(), (std::vector<std::string>{"Second:first", "Second:frame"}));
}

TEST_F(Lifecycle, StepsGoOnlyToClassesThatHaveThem) {
    EXPECT_FALSE(Component::staticClass().hasStep(ClassInfo::kFrameStep));
    EXPECT_FALSE(CoreFirstRunOnly::staticClass().hasStep(ClassInfo::kFrameStep));
    EXPECT_FALSE(CoreFirstRunOnly::staticClass().hasStep(ClassInfo::kPhysicsStep));
    EXPECT_TRUE(CoreProbe::staticClass().hasStep(ClassInfo::kPhysicsStep));
    EXPECT_TRUE(coretest::CoreLateProbe::staticClass().hasStep(ClassInfo::kFrameStep)); // inherited
    t.loadInline(R"({"objects": [{"name": "Quiet", "components": [{"class": "CoreFirstRunOnly"}]},
                                 {"name": "A", "components": [{"class": "CoreProbe"}]}]})");
    take();
    t.step(2);
    // Over two frames Quiet appears once, while A has its frame step from the first frame and
    // physics from the second.
    EXPECT_EQ(take(), (std::vector<std::string>{"Quiet:first", "A:first", "A:frame", "A:physics", "A:frame"}));
    EXPECT_TRUE(t.component<CoreFirstRunOnly>("Quiet").firstRunDone());
}

TEST_F(Lifecycle, FramePassFollowsComponentsSwitchedWhileItRuns) {
    engine::registerClass<CoreSwitcher>();
    t.loadInline(R"({"objects": [
        {"name": "Early", "components": [{"class": "CoreEarlyProbe"}]},
        {"name": "Switch", "components": [{"class": "CoreSwitcher"}]},
        {"name": "A", "components": [{"class": "CoreProbe"}]},
        {"name": "B", "components": [{"class": "CoreProbe"}]},
        {"name": "Late", "components": [{"class": "CoreLateProbe"}]}
    ]})");
    // Gets the first runs out of the way while the plan is still empty, so that later frames show
    // only physics, frame and switch lines.
    t.step();
    t.component<CoreProbe>("Early").setEnabled(false);
    t.component<CoreProbe>("B").setEnabled(false);
    // The frame order is Early, Switch, A, B, Late. In the first planned frame Early's place has
    // already been passed, so it is enabled without running; B is still ahead and runs; A is
    // switched off before its turn.
    t.component<CoreSwitcher>("Switch").plan = {
        {{"Early", true}, {"B", true}, {"A", false}}, // before, after and after the switcher
        {{"Early", false}, {"Switch", false}},        // the one before it and itself
        {},
    };
    take();
    t.step();
    // Switched on later in the order: runs this frame; earlier: from the next frame on.
    EXPECT_EQ(take(),
              (std::vector<std::string>{"A:physics", "Late:physics", "Early:enabled", "B:enabled", "A:disabled", "B:frame", "Late:frame"}));
    t.step();
    // Taken off before or at the pass's position: nothing after it is skipped.
    EXPECT_EQ(take(), (std::vector<std::string>{"Early:physics", "B:physics", "Late:physics", "Early:frame", "Early:disabled", "B:frame",
                                                "Late:frame"}));
    // The switcher comes back with only the empty batch left, so this frame switches nothing.
    t.component<CoreSwitcher>("Switch").setEnabled(true);
    t.step();
    EXPECT_EQ(take(), (std::vector<std::string>{"B:physics", "Late:physics", "B:frame", "Late:frame"}));
    // B still runs its whole frame, since it is removed at the end of it and is missing only from
    // the next.
    t->destroy(t.object("B"));
    t.step();
    EXPECT_EQ(take(), (std::vector<std::string>{"B:physics", "Late:physics", "B:frame", "Late:frame", "B:disabled", "B:destroyed"}));
    t.step();
    EXPECT_EQ(take(), (std::vector<std::string>{"Late:physics", "Late:frame"}));
}

} // namespace

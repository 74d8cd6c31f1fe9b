// The answers the core remembers between frames: an object's activeInHierarchy, the component
// casts behind find<T>, and World::module<M>. Each must follow the changes that alter it.

#include "CoreFixtures.h"

#include "engine/WorldModule.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

using namespace engine;
using coretest::CoreProbe;

namespace {

class RememberedLookups : public ::testing::Test {
protected:
    void SetUp() override { coretest::registerFixtures(); }
    TestWorld t;
};

/// Each frame records whether the object named `watched` reads active in the hierarchy, after
/// the component before it in the run order may have switched things.
class ActiveWatcher : public Component {
    IRONROAD_CLASS(ActiveWatcher, Component)
public:
    static void bind(ClassBuilder<ActiveWatcher>& c) { c.runOrder(10); }
    std::string watched;
    std::vector<bool> seen;

protected:
    void onFrame() override { seen.push_back(world().findObject(watched)->activeInHierarchy()); }
};

/// At its per-frame step (before the watcher), switches the object `target` off or on.
class ActiveSwitch : public Component {
    IRONROAD_CLASS(ActiveSwitch, Component)
public:
    static void bind(ClassBuilder<ActiveSwitch>& c) { c.runOrder(-10); }
    std::string target;
    std::vector<int> plan; // per frame: 0 off, 1 on, -1 leave

protected:
    void onFrame() override {
        if (plan.empty()) return;
        if (plan.front() >= 0) world().findObject(target)->setActive(plan.front() == 1);
        plan.erase(plan.begin());
    }
};

TEST_F(RememberedLookups, ActiveInHierarchyFollowsSwitchesAndParentChanges) {
    t.loadInline(R"({"objects": [
        {"name": "A", "children": [{"name": "B", "children": [{"name": "C", "components": [{"class": "CoreProbe"}]}]}]},
        {"name": "Off", "active": false}
    ]})");
    SceneObject& a = t.object("A");
    SceneObject& b = t.object("A/B");
    SceneObject& c = t.object("A/B/C");
    SceneObject& off = t.object("Off");
    auto& probe = t.component<CoreProbe>("A/B/C");
    // Each row: a change, then what C reads (read twice: the second answer is the remembered one).
    struct Case {
        const char* what;
        std::function<void()> change;
        bool cActive;
    };
    const std::vector<Case> cases = {
        {"as loaded", [] {}, true},
        {"grandparent off", [&] { a.setActive(false); }, false},
        {"parent off too", [&] { b.setActive(false); }, false},
        {"grandparent on, parent still off", [&] { a.setActive(true); }, false},
        {"parent on", [&] { b.setActive(true); }, true},
        {"moved under an inactive root", [&] { c.transform().setParent(&off.transform()); }, false},
        {"that root switched on", [&] { off.setActive(true); }, true},
        {"that root off, then moved back", [&] { off.setActive(false), c.transform().setParent(&b.transform()); }, true},
        {"its parent moved under the inactive root", [&] { b.transform().setParent(&off.transform()); }, false},
        {"made a root", [&] { c.transform().setParent(nullptr); }, true},
        {"itself off", [&] { c.setActive(false); }, false},
    };
    for (const Case& k : cases) {
        k.change();
        EXPECT_EQ(c.activeInHierarchy(), k.cActive) << k.what;
        EXPECT_EQ(c.activeInHierarchy(), k.cActive) << k.what << " (read again)";
        EXPECT_EQ(probe.activeAndEnabled(), k.cActive) << k.what;
        // The frame pass agrees with the flag.
        const int before = probe.frames;
        t.step();
        EXPECT_EQ(probe.frames - before, k.cActive ? 1 : 0) << k.what;
    }
    // A copy spawned under an inactive parent reads inactive, and active once that is on.
    c.setActive(true);
    off.setActive(false);
    SceneObject& copy = t->spawn(c, Vec3(0), Quat(1, 0, 0, 0), &off.transform());
    EXPECT_TRUE(copy.activeSelf());
    EXPECT_FALSE(copy.activeInHierarchy());
    off.setActive(true);
    EXPECT_TRUE(copy.activeInHierarchy());
}

TEST_F(RememberedLookups, SwitchInTheMiddleOfAFrameShowsToLaterComponentsAtOnce) {
    engine::registerClass<ActiveWatcher>();
    engine::registerClass<ActiveSwitch>();
    t.loadInline(R"({"objects": [
        {"name": "Root", "children": [{"name": "Leaf"}]},
        {"name": "Switch", "components": [{"class": "ActiveSwitch"}]},
        {"name": "Watch", "components": [{"class": "ActiveWatcher"}]}
    ]})");
    auto& sw = t.component<ActiveSwitch>("Switch");
    auto& watch = t.component<ActiveWatcher>("Watch");
    sw.target = "Root";
    watch.watched = "Root/Leaf";
    t.step(); // first runs
    watch.seen.clear();
    sw.plan = {0, -1, 1, -1};
    t.step(4);
    EXPECT_EQ(watch.seen, (std::vector<bool>{false, false, true, true}));
}

// --- casts behind find<T> ------------------------------------------------------------------

struct Tagged {
    virtual ~Tagged() = default;
    int tag = 0;
};

/// A component that is also a Tagged, the Tagged part after the Component part (a cast moves
/// the pointer).
class TaggedProbe : public CoreProbe, public Tagged {
    IRONROAD_CLASS(TaggedProbe, CoreProbe)
};

class OtherTagged : public Component, public Tagged {
    IRONROAD_CLASS(OtherTagged, Component)
};

TEST_F(RememberedLookups, FindGivesWhatTheRuntimeCastGivesForEveryClassAgain) {
    engine::registerClass<TaggedProbe>();
    engine::registerClass<OtherTagged>();
    t.loadInline(R"({"objects": [
        {"name": "P", "components": [{"class": "CoreProbe"}, {"class": "TaggedProbe"}]},
        {"name": "Q", "components": [{"class": "OtherTagged"}, {"class": "TaggedProbe"}]},
        {"name": "R", "components": [{"class": "CoreProbe"}]}
    ]})");
    for (int round = 0; round < 3; ++round) { // the first round asks the runtime, later ones remember
        for (const char* name : {"P", "Q", "R"}) {
            SceneObject& o = t.object(name);
            Tagged* expected = nullptr;
            CoreProbe* expectedProbe = nullptr;
            for (auto& c : o.components()) {
                if (!expected) expected = dynamic_cast<Tagged*>(c.get());
                if (!expectedProbe) expectedProbe = dynamic_cast<CoreProbe*>(c.get());
            }
            EXPECT_EQ(o.find<Tagged>(), expected) << name;
            EXPECT_EQ(o.find<CoreProbe>(), expectedProbe) << name;
            EXPECT_EQ(o.find<OtherTagged>() != nullptr, std::string(name) == "Q") << name;
            std::vector<Tagged*> all;
            o.findAll<Tagged>(all);
            EXPECT_EQ(all.size(), std::string(name) == "R" ? 0u : (std::string(name) == "Q" ? 2u : 1u)) << name;
            for (Tagged* tg : all) tg->tag = round; // the pointers are usable as Tagged
        }
    }
    EXPECT_EQ(t.object("Q").find<Tagged>()->tag, 2);
}

// --- World::module<M> ----------------------------------------------------------------------

class ModuleA : public WorldModule {};
class ModuleB : public WorldModule {};

TEST_F(RememberedLookups, ModuleLookupSeesModulesAddedAfterAMiss) {
    EXPECT_EQ(t->module<ModuleA>(), nullptr);
    EXPECT_EQ(t->module<ModuleA>(), nullptr); // the remembered miss
    ModuleA& a = t->addModule(std::make_unique<ModuleA>());
    EXPECT_EQ(t->module<ModuleA>(), &a);
    EXPECT_EQ(t->module<ModuleB>(), nullptr);
    ModuleB& b = t->addModule(std::make_unique<ModuleB>());
    EXPECT_EQ(t->module<ModuleB>(), &b);
    EXPECT_EQ(t->module<WorldModule>(), static_cast<WorldModule*>(&a)); // the first that is one
}

} // namespace

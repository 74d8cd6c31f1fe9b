// Destroyed template copies are handed out again by the next spawn of the same template: a
// reused copy must be indistinguishable from a fresh one (values, steps, Refs), and the pools
// stay bounded and end with the scene.

#include "AllocationCount.h"
#include "CoreFixtures.h"

#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <set>

using namespace engine;
using coretest::CoreHolder;
using coretest::CoreProbe;

namespace {

// A component that starts a routine and counts its turns (run-time state, not a field).
class PoolTicker : public Component {
    IRONROAD_CLASS(PoolTicker, Component)
public:
    int turns = 0;
    bool hit = false; // set by play, never authored: a reused copy must start without it

protected:
    void onFirstRun() override { startRoutine(run()); }

private:
    Routine run() {
        for (;;) {
            co_await nextFrame();
            ++turns;
        }
    }
};

constexpr const char* kShot = R"({"name": "Shot", "tag": "Bullet", "layer": 2, "position": [0, 9, 0],
    "components": [
        {"class": "CoreHolder", "count": 3, "text": "a text longer than the small-string buffer",
         "numbers": [1, 2, 3], "mood": "Angry", "target": {"ref": "Glow"}, "probe": {"ref": "Glow"}},
        {"class": "PoolTicker"}],
    "children": [
        {"name": "Glow", "position": [0, 1, 0], "rotation": [10, 37, 5], "scale": 0.5, "components": [{"class": "CoreProbe", "label": "glow"}]},
        {"name": "Trail", "active": false, "components": [{"class": "CoreProbe", "label": "trail", "enabled": false}]}]})";

// Without the probes, whose journal grows: for counting allocations.
constexpr const char* kQuiet = R"({"name": "Quiet", "components": [
        {"class": "CoreHolder", "text": "a text longer than the small-string buffer", "numbers": [1, 2, 3], "target": {"ref": "Kid"}},
        {"class": "PoolTicker"}], "children": [{"name": "Kid", "components": [{"class": "PoolTicker"}]}]})";

class TemplatePool : public ::testing::Test {
protected:
    void SetUp() override {
        coretest::registerFixtures();
        engine::registerClass<PoolTicker>();
        coretest::journal().clear();
        t.writeFile("templates/shot.json", kShot);
        tmpl = t->assets().loadTemplate("templates/shot.json");
    }
    /// Spawns, runs a frame, destroys and runs the frame the destroy is done in.
    SceneObject& spawnAndDestroy() {
        SceneObject& o = t->spawn(*tmpl);
        t.step();
        t->destroy(o);
        t.step();
        return o;
    }
    TestWorld t;
    std::shared_ptr<const Template> tmpl;
};

// Everything a copy is made of, as text, so two copies compare field by field.
std::string describe(const SceneObject& o) {
    std::string s = o.name() + "|" + o.tag() + "|" + std::to_string(o.layer()) + "|" + (o.activeSelf() ? "on" : "off");
    const Transform& tr = o.transform();
    for (float v : {tr.localPosition().x, tr.localPosition().y, tr.localPosition().z, tr.localRotation().w, tr.localRotation().x,
                    tr.localScale().x, tr.localScale().y})
        s += "|" + std::to_string(v);
    for (auto& c : o.components()) {
        s += "|" + c->classInfo().name() + (c->enabled() ? "+" : "-");
        if (auto* h = dynamic_cast<const CoreHolder*>(c.get())) {
            s += ":" + std::to_string(h->count) + "," + h->text + "," + std::to_string(int(h->mood)) + ",";
            for (int n : h->numbers) s += std::to_string(n) + ";";
            s += h->target.get() ? h->target->name() : "null";
            s += h->probe.get() ? ("," + h->probe->object().name()) : ",null";
        }
        if (auto* p = dynamic_cast<const CoreProbe*>(c.get())) s += ":" + p->label + "," + std::to_string(p->frames);
        if (auto* k = dynamic_cast<const PoolTicker*>(c.get())) s += ":" + std::to_string(k->turns) + (k->hit ? ",hit" : "");
    }
    for (std::size_t i = 0; i < o.transform().childCount(); ++i) s += "\n  " + describe(o.transform().child(i).object());
    return s;
}

TEST_F(TemplatePool, AReusedCopyIsAFreshCopyFieldByFieldAndStepByStep) {
    SceneObject& fresh = t->spawn(*tmpl, {1, 2, 3}, Quat(1, 0, 0, 0));
    const std::string freshLook = describe(fresh);
    t.step(3);
    // Change everything play can change, then destroy it.
    fresh.setName("Renamed");
    fresh.setTag("Other");
    fresh.setLayer(7);
    CoreHolder& h = *fresh.find<CoreHolder>();
    h.count = 99;
    h.text = "x";
    h.numbers = {7};
    h.target = {};
    fresh.find<PoolTicker>()->hit = true;
    fresh.transform().child(0).object().transform().setLocalPosition({5, 5, 5});
    fresh.transform().child(1).object().setActive(true);
    fresh.transform().child(0).object().find<CoreProbe>()->setEnabled(false);
    EXPECT_GT(fresh.find<PoolTicker>()->turns, 0);
    SceneObject* old = &fresh;
    Ref<SceneObject> oldRef = fresh.ref();
    Ref<CoreProbe> oldGlow = fresh.transform().child(0).object().find<CoreProbe>()->ref<CoreProbe>();
    t->destroy(fresh);
    t.step();
    EXPECT_FALSE(oldRef);
    const std::size_t routinesBefore = t->routineCount();

    // A fresh spawn's steps, for comparison: the same template in a second world.
    TestWorld other;
    other.writeFile("templates/shot.json", kShot);
    auto otherTmpl = other->assets().loadTemplate("templates/shot.json");
    coretest::journal().clear();
    SceneObject& reference = other->spawn(*otherTmpl, {1, 2, 3}, Quat(1, 0, 0, 0));
    other.step(2);
    other->destroy(reference);
    other.step();
    const auto freshSteps = coretest::journal();

    coretest::journal().clear();
    SceneObject& reused = t->spawn(*tmpl, {1, 2, 3}, Quat(1, 0, 0, 0));
    EXPECT_EQ(&reused, old); // the same memory, handed out again
    EXPECT_GT(reused.generation(), 0u);
    EXPECT_EQ(describe(reused), freshLook);
    EXPECT_EQ(reused.transform().position(), Vec3(1, 2, 3));
    EXPECT_NEAR(reused.transform().child(0).object().transform().position().y, 3, 1e-5);
    // References inside the template point into the reused copy.
    EXPECT_EQ(reused.find<CoreHolder>()->target.get(), &reused.transform().child(0).object());
    // Handles to the old copy stay null although the memory lives again.
    EXPECT_FALSE(oldRef);
    EXPECT_EQ(oldRef.get(), nullptr);
    EXPECT_FALSE(oldGlow);
    EXPECT_TRUE(reused.ref());
    EXPECT_FALSE(oldRef == reused.ref());
    t.step(2);
    t->destroy(reused);
    t.step();
    EXPECT_EQ(coretest::journal(), freshSteps);
    EXPECT_EQ(t->routineCount(), routinesBefore); // its routine stopped with it
}

TEST_F(TemplatePool, ADelayedDestroyOfTheOldCopyLeavesTheReusedOneAlone) {
    SceneObject& o = t->spawn(*tmpl);
    t.step();
    t->destroy(o, 0.5); // due later
    t->destroy(o);      // but gone at the end of this frame
    t.step();
    SceneObject& again = t->spawn(*tmpl);
    ASSERT_EQ(&again, &o);
    t.step(40); // past the old delay
    EXPECT_FALSE(again.destroyed());
    EXPECT_TRUE(again.ref());
}

TEST_F(TemplatePool, CopiesThatChangedShapeOrAreStillHeldAreNotReused) {
    SceneObject& grown = t->spawn(*tmpl);
    t->createObject("Extra", &grown.transform()); // an extra child: no longer the template's shape
    t.step();
    t->destroy(grown);
    t.step();
    EXPECT_EQ(t->spawn(*tmpl).generation(), 0u);

    SceneObject& held = t->spawn(*tmpl);
    t.step();
    std::shared_ptr<Component> keep = held.find<CoreHolder>()->shared_from_this(); // someone still owns a part
    t->destroy(held);
    t.step();
    EXPECT_EQ(t->spawn(*tmpl).generation(), 0u);
    EXPECT_TRUE(keep->destroyed());
}

TEST_F(TemplatePool, ThePoolIsBoundedAndOutlivesASceneLoad) {
    std::vector<SceneObject*> many;
    for (int i = 0; i < 80; ++i) many.push_back(&t->spawn(*tmpl));
    t.step();
    for (SceneObject* o : many) t->destroy(*o);
    t.step();
    int reused = 0;
    for (int i = 0; i < 80; ++i) reused += t->spawn(*tmpl).generation() > 0;
    EXPECT_EQ(reused, 80);                       // past kMaxFreeCopies: as many wait as were live at once
    EXPECT_EQ(t->spawn(*tmpl).generation(), 0u); // and no more

    t->spawn(*tmpl); // still live when the scene goes
    spawnAndDestroy();
    t.loadInline(R"({"objects": []})");
    SceneObject& next = t->spawn(*tmpl); // the next scene's first spawn takes a waiting copy
    EXPECT_GT(next.generation(), 0u);
    t.step();
    EXPECT_TRUE(next.ref());
    EXPECT_EQ(t->roots().size(), 1u);
}

TEST_F(TemplatePool, SpawnAndDestroyAllocateNothingOnceWarm) {
    if (!coretest::allocationsCounted()) GTEST_SKIP() << "allocation counting is off under AddressSanitizer";
    t.writeFile("templates/quiet.json", kQuiet);
    tmpl = t->assets().loadTemplate("templates/quiet.json");
    for (int i = 0; i < 3; ++i) spawnAndDestroy();
    long allocations = 0;
    {
        coretest::AllocationCount count;
        for (int i = 0; i < 20; ++i) {
            SceneObject& o = t->spawn(*tmpl, {float(i), 0, 0}, Quat(1, 0, 0, 0));
            t.step();
            t->destroy(o);
            t.step();
        }
        allocations = count.count();
    }
    EXPECT_EQ(allocations, 0);
}

// The road copies its newest layout, a live copy of a template: with a copy of that template
// waiting, the copy is made from it, and must be what the copy built object by object is.
TEST_F(TemplatePool, ACopyOfALiveCopyFromAWaitingCopyIsTheCopyBuiltTheLongWay) {
    auto makeLive = [](TestWorld& w, const Template& tm) -> SceneObject& {
        SceneObject& live = w->spawn(tm, {0, 0, 0}, Quat(1, 0, 0, 0));
        w.step(2);
        CoreHolder& h = *live.find<CoreHolder>();
        h.count = 42;
        h.numbers = {9, 8};
        live.find<PoolTicker>()->hit = true; // not a field: a copy starts without it
        live.transform().child(0).object().transform().setLocalPosition({4, 0, 0});
        live.transform().child(1).object().setActive(true);
        return live;
    };
    TestWorld other;
    other.writeFile("templates/shot.json", kShot);
    auto otherTmpl = other->assets().loadTemplate("templates/shot.json");
    SceneObject& otherLive = makeLive(other, *otherTmpl);
    coretest::journal().clear();
    SceneObject& longWay = other->spawn(otherLive, {0, 0, 120}, Quat(1, 0, 0, 0));
    other.step(2);
    const auto longWaySteps = coretest::journal();

    SceneObject& live = makeLive(t, *tmpl);
    t->reserveCopies(*tmpl, 1);
    coretest::journal().clear();
    SceneObject* copy = &t->spawn(live, {0, 0, 120}, Quat(1, 0, 0, 0));
    t.step(2);
    EXPECT_EQ(describe(*copy), describe(longWay));
    // Bit for bit: the authored turn is a little off unit length, and a copy normalizes it again.
    EXPECT_EQ(copy->transform().child(0).object().transform().localRotation(),
              longWay.transform().child(0).object().transform().localRotation());
    EXPECT_EQ(copy->find<CoreHolder>()->target.get(), &copy->transform().child(0).object()); // remapped into the copy
    EXPECT_EQ(coretest::journal(), longWaySteps);

    // A live copy no longer shaped like its template is copied the long way, extra child and all.
    t->createObject("Extra", &live.transform());
    t->reserveCopies(*tmpl, 1);
    SceneObject& grown = t->spawn(live, {0, 0, 240}, Quat(1, 0, 0, 0));
    EXPECT_EQ(grown.transform().childCount(), 3u);
    EXPECT_EQ(grown.find<CoreHolder>()->count, 42);
}

TEST_F(TemplatePool, UnloadedAndReservedCopiesWaitAndRefillsFollowTheBusiestLevel) {
    t->spawn(*tmpl); // alive when the scene goes
    t.step();
    t.loadInline(R"({"objects": []})");
    EXPECT_GT(t->spawn(*tmpl).generation(), 0u); // it came back to the pool

    if (!coretest::allocationsCounted()) GTEST_SKIP() << "allocation counting is off under AddressSanitizer";
    // The world's own lists and routine frames grown first, for 8 live copies at once, by copies
    // of another template of the same make.
    t.writeFile("templates/warm.json", kQuiet);
    auto warm = t->assets().loadTemplate("templates/warm.json");
    for (int round = 0; round < 2; ++round) {
        std::vector<SceneObject*> live;
        for (int i = 0; i < 8; ++i) live.push_back(&t->spawn(*warm));
        t.step(2);
        for (SceneObject* o : live) t->destroy(*o);
        t.step();
    }
    t.writeFile("templates/quiet.json", kQuiet);
    tmpl = t->assets().loadTemplate("templates/quiet.json");
    auto spawnsAllocate = [&](int n) {
        coretest::AllocationCount count;
        for (int i = 0; i < n; ++i) t->spawn(*tmpl);
        t.step();
        return count.count();
    };
    t->reserveCopies(*tmpl, 3);
    EXPECT_EQ(spawnsAllocate(3), 0);
    // A copy of a live copy takes a waiting one too (once its own lists are warm).
    SceneObject& live = t->spawn(*tmpl);
    t.step();
    t->reserveCopies(*tmpl, 1);
    t->destroy(t->spawn(live, {0, 0, 120}, Quat(1, 0, 0, 0)));
    t.step();
    {
        coretest::AllocationCount count;
        t->spawn(live, {0, 0, 120}, Quat(1, 0, 0, 0));
        t.step();
        EXPECT_EQ(count.count(), 0);
    }
    // This level had 5 out at once; the refill builds a quarter and one more: 7 wait.
    // (The unloaded copies came back; the scene's list of roots keeps its room.)
    t.loadInline(R"({"objects": []})");
    t->refillPools();
    EXPECT_EQ(spawnsAllocate(7), 0);
    EXPECT_GT(spawnsAllocate(1), 0);
}

TEST_F(TemplatePool, CopiesReservedOverFramesAreBuiltOneAFrameAfterTheAskingOne) {
    if (!coretest::allocationsCounted()) GTEST_SKIP() << "allocation counting is off under AddressSanitizer";
    for (int round = 0; round < 2; ++round) { // the world's own lists warm, for 4 copies at once
        SceneObject* live[4];
        for (auto*& o : live) o = &t->spawn(*tmpl);
        t.step(2);
        for (SceneObject* o : live) t->destroy(*o);
        t.step();
    }
    t.writeFile("templates/quiet.json", kQuiet);
    tmpl = t->assets().loadTemplate("templates/quiet.json");
    t->reserveCopiesOverFrames(*tmpl, 3);
    std::vector<long> perFrame;
    for (int i = 0; i < 6; ++i) {
        coretest::AllocationCount count;
        t.step();
        perFrame.push_back(count.count());
    }
    // The pristine copy, then three copies, one a frame; then nothing more.
    for (int i = 0; i < 4; ++i) EXPECT_GT(perFrame[static_cast<std::size_t>(i)], 0) << "frame " << i;
    EXPECT_EQ(perFrame[4], 0);
    EXPECT_EQ(perFrame[5], 0);
    coretest::AllocationCount count;
    SceneObject* copies[3];
    for (auto*& c : copies) c = &t->spawn(*tmpl);
    EXPECT_EQ(count.count(), 0);
    EXPECT_EQ(copies[2]->find<CoreHolder>()->target.get(), &copies[2]->transform().child(0).object());
}

} // namespace

// Scenes and templates built off to the side for --validate: what the scene builder makes, with
// where each object is authored, and the list of checks that reads it.

#include "CoreFixtures.h"

#include "engine/DetachedTree.h"
#include "engine/validation/SceneCheck.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace engine;
using coretest::CoreHolder;
using coretest::CoreProbe;

namespace {

// Each test starts with a fresh TestWorld whose assets hold one template: a Box with a CoreProbe
// and a Lid whose CoreHolder refers back to that Box.
class Detached : public ::testing::Test {
protected:
    void SetUp() override {
        coretest::registerFixtures();
        t.writeFile("templates/box.json", R"({"name": "Box", "components": [{"class": "CoreProbe"}],
                                              "children": [{"name": "Lid", "components": [
                                                  {"class": "CoreHolder", "target": {"ref": ""}, "probe": {"ref": "Box"}}]}]})");
        // The journal lives outside the fixture, so entries left by an earlier test would fail the
        // checks that it is empty.
        coretest::journal().clear();
    }
    // Places the box under another name and switched off, so that a test can tell an object's name
    // in the scene from the path it is authored under.
    DetachedTree scene() {
        return DetachedTree::fromScene(t.world(), nlohmann::json::parse(R"({"objects": [
            {"name": "Root", "components": [{"class": "CoreProbe"}],
             "children": [{"template": "templates/box.json", "name": "Placed", "active": false}]}]})"),
                                       "scenes/s.json");
    }
    TestWorld t;
};

TEST_F(Detached, ASceneIsBuiltWithItsFieldsAndReferencesButRunsNothingAndNamesWhereEachObjectIsAuthored) {
    DetachedTree tree = scene();
    EXPECT_TRUE(coretest::journal().empty()) << "no component step ran";
    EXPECT_EQ(t->findObject("Root"), nullptr) << "nothing is in the world";
    ASSERT_EQ(tree.roots().size(), 1u);
    const SceneObject& root = *tree.roots().front();
    const SceneObject& placed = root.transform().child(0).object();
    const SceneObject& lid = placed.transform().child(0).object();
    EXPECT_EQ(placed.name(), "Placed");
    EXPECT_FALSE(placed.activeSelf());
    // Both references were written against the template's own root, as "" and "Box", and must
    // still land on the placed copy although it is now called Placed.
    const CoreHolder& holder = *lid.find<CoreHolder>();
    EXPECT_EQ(holder.target.get(), &placed);
    EXPECT_EQ(holder.probe.get(), placed.find<CoreProbe>());

    struct Case {
        const SceneObject* object;
        const char* file;
        const char* path;
    };
    // A placed template's objects are named inside its own file, under its own root name.
    for (const Case& c :
         {Case{&root, "scenes/s.json", "Root"}, Case{&placed, "templates/box.json", "Box"}, Case{&lid, "templates/box.json", "Box/Lid"}}) {
        const ObjectOrigin* o = tree.originOf(*c.object);
        ASSERT_NE(o, nullptr) << c.path;
        EXPECT_EQ(o->file, c.file);
        EXPECT_EQ(o->path, c.path);
    }
    // An object loaded live into the same world is not one of the tree's own, so its lookup gives
    // null.
    t.loadInline(R"({"objects": [{"name": "Live"}]})");
    EXPECT_EQ(tree.originOf(t.object("Live")), nullptr);
}

TEST_F(Detached, AFaultIsTheLoadErrorOfTheLoad) {
    // One faulty scene goes through both the detached builder and the real load, under the same
    // file name so that the two messages can match word for word.
    const auto bad =
        nlohmann::json::parse(R"({"objects": [{"name": "A", "components": [{"class": "CoreHolder", "target": {"ref": "Nope"}}]}]})");
    std::string built, loaded;
    try {
        DetachedTree::fromScene(t.world(), bad, "scenes/bad.json");
    } catch (const LoadError& e) {
        built = e.what();
    }
    try {
        t->loadScene(bad, "scenes/bad.json");
    } catch (const LoadError& e) {
        loaded = e.what();
    }
    // Without this check two empty strings would also compare equal, and a build that throws
    // nothing could pass.
    EXPECT_FALSE(built.empty());
    EXPECT_EQ(built, loaded);
}

TEST_F(Detached, ChecksReportEachLineOnceAndOneThatThrowsStopsNoOther) {
    DetachedTree tree = scene();
    std::vector<std::string> faults;
    SceneCheck check(t.world(), tree, faults);
    const SceneObject& lid = tree.roots().front()->transform().child(0).object().transform().child(0).object();
    ValidatorList list;
    // The same object with the same text yields one line. The Lid is named Box/Lid in its
    // template's file, not Root/Placed/Lid in the scene.
    list.add("twice", [&](SceneCheck& s) {
        s.fault(lid, "odd");
        s.fault(lid, "odd");
    });
    // The exception becomes a scene fault that carries the check's name, and the run goes on to
    // the next check in the list.
    list.add("throws", [](SceneCheck&) { throw std::runtime_error("boom"); });
    list.add("template", [&](SceneCheck& s) {
        const SceneObject& box = s.build(*t->assets().loadTemplate("templates/box.json"));
        EXPECT_EQ(&box, &s.build(*t->assets().loadTemplate("templates/box.json"))) << "built once per check";
        s.fault(box, "built");
        s.sceneFault("seen");
    });
    list.run(check);
    EXPECT_EQ(faults, (std::vector<std::string>{"templates/box.json: object 'Box/Lid': odd", "scenes/s.json: check 'throws' stopped: boom",
                                                "templates/box.json: object 'Box': built", "scenes/s.json: seen"}));
    EXPECT_TRUE(coretest::journal().empty());
}

} // namespace

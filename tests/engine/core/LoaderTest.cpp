#include "CoreFixtures.h"

#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

using namespace engine;
using coretest::CoreHolder;
using coretest::CoreProbe;

namespace {

class Loader : public ::testing::Test {
protected:
    void SetUp() override {
        coretest::registerFixtures();
        t.writeFile("templates/box.json", R"({"name": "Box", "position": [1, 2, 3], "components": [{"class": "CoreProbe"}],
                                              "children": [{"name": "Lid", "components": [
                                                  {"class": "CoreHolder", "target": {"ref": ""}, "probe": {"ref": "Box"}}]}]})");
        t.writeFile("layers.json", R"({"layers": ["Default", "TransparentFX", "Enemy"]})");
    }
    TestWorld t;
};

TEST_F(Loader, ReadsEveryKindOfAuthoredValue) {
    t.loadInline(R"({"objects": [
        {"name": "Root", "tag": "Player", "layer": "Enemy", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": 2,
         "components": [{"class": "CoreHolder", "count": 3, "speed": 2.5, "text": "hi", "flag": true, "mood": "Angry",
                         "offset": [1, 0, -1], "numbers": [4, 5], "target": {"ref": "Root/Kid"},
                         "probe": {"ref": "Root/Kid", "component": "CoreProbe"}, "prefab": {"template": "templates/box.json"},
                         "secret": 7}],
         "children": [{"name": "Kid", "layer": 2, "active": false, "components": [{"class": "CoreProbe", "enabled": false}]}]}]})");
    SceneObject& root = t.object("Root");
    EXPECT_EQ(root.tag(), "Player");
    EXPECT_EQ(root.layer(), 2);
    EXPECT_FLOAT_EQ(root.transform().localScale().y, 2);
    EXPECT_NEAR(root.transform().localEuler().y, 90, 1e-3);
    CoreHolder& h = t.component<CoreHolder>("Root");
    EXPECT_EQ(h.count, 3);
    EXPECT_FLOAT_EQ(h.speed, 2.5f);
    EXPECT_EQ(h.text, "hi");
    EXPECT_TRUE(h.flag);
    EXPECT_EQ(h.mood, coretest::Mood::Angry);
    EXPECT_EQ(h.offset, Vec3(1, 0, -1));
    EXPECT_EQ(h.numbers, (std::vector<int>{4, 5}));
    EXPECT_EQ(h.secretValue(), 7);
    SceneObject& kid = t.object("Root/Kid");
    EXPECT_EQ(h.target.get(), &kid);
    EXPECT_EQ(h.probe.get(), kid.find<CoreProbe>());
    EXPECT_FALSE(kid.activeSelf());
    EXPECT_FALSE(kid.find<CoreProbe>()->enabled());
    ASSERT_NE(h.prefab, nullptr);
    EXPECT_EQ(h.prefab->name(), "Box");
}

TEST_F(Loader, PlacesTemplatesWithOverridesAndResolvesTheirReferencesInside) {
    t.loadInline(R"({"objects": [{"name": "Level", "children": [
        {"template": "templates/box.json", "name": "Crate", "tag": "Loot", "position": [5, 0, 0], "active": false},
        {"template": "templates/box.json"}]}]})");
    SceneObject& crate = t.object("Level/Crate");
    EXPECT_EQ(crate.tag(), "Loot");
    EXPECT_FALSE(crate.activeSelf());
    EXPECT_EQ(crate.transform().position(), Vec3(5, 0, 0));
    SceneObject& box = t.object("Level/Box");
    EXPECT_EQ(box.transform().position(), Vec3(1, 2, 3));
    CoreHolder& lid = t.component<CoreHolder>("Level/Box/Lid");
    EXPECT_EQ(lid.target.get(), &box);  // "" names the template root
    EXPECT_EQ(lid.probe.get(), box.find<CoreProbe>());
    EXPECT_EQ(t.component<CoreHolder>("Level/Crate/Lid").target.get(), &crate);
}

TEST_F(Loader, ResourcesAreLoadedByNameThroughTheirClass) {
    t.writeFile("resources/Missing.json", R"({"name": "x"})");
    EXPECT_THROW(t->assets().loadResource("Missing"), LoadError);
    t.writeFile("resources/Pool/A.json", R"({"class": "Resource"})");
    t.writeFile("resources/Pool/Sub/B.json", R"({"class": "Resource"})");
    auto all = t->assets().loadAllResources("Pool");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->resourceName(), "Pool/A");
    EXPECT_EQ(all[1]->resourceName(), "Pool/Sub/B");
    EXPECT_EQ(t->assets().loadResource("Pool/A"), all[0]);  // one instance per name
}

struct BadCase {
    const char* what;
    const char* scene;
    std::vector<std::string> parts;  // fragments the one-line message must hold
};

TEST_F(Loader, BadFilesFailWithOneLineNamingFileObjectAndFieldAndLeaveTheSceneAsItWas) {
    t.writeFile("templates/broken.json", R"({"name": "B", "components": [{"class": "CoreProbe", "label": 5}]})");
    t.writeFile("templates/self.json", R"({"name": "S", "children": [{"template": "templates/self.json"}]})");
    const BadCase cases[] = {
        {"invalid JSON", "{\"objects\": [", {"bad.json", "valid JSON"}},
        {"no object list", R"({"things": []})", {"bad.json", "field 'objects'", "an array of objects"}},
        {"unknown class", R"({"objects": [{"name": "A", "components": [{"class": "Nope"}]}]})",
         {"bad.json", "object 'A'", "components[0].class", "unknown 'Nope'"}},
        {"abstract class", R"({"objects": [{"name": "A", "components": [{"class": "CoreAbstractPart"}]}]})",
         {"object 'A'", "abstract"}},
        {"unknown field", R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"class": "CoreHolder", "cuont": 1}]}]}]})",
         {"object 'A/B'", "field 'CoreHolder.cuont'", "a field of CoreHolder", "count"}},
        {"wrong value type", R"({"objects": [{"name": "A", "components": [{"class": "CoreHolder", "count": "three"}]}]})",
         {"field 'CoreHolder.count'", "a whole number"}},
        {"not a whole number", R"({"objects": [{"name": "A", "components": [{"class": "CoreHolder", "count": 2.5}]}]})",
         {"field 'CoreHolder.count'", "a whole number"}},
        {"bad array element", R"({"objects": [{"name": "A", "components": [{"class": "CoreHolder", "numbers": [1, "x"]}]}]})",
         {"field 'CoreHolder.numbers[1]'", "a whole number"}},
        {"unknown enum name", R"({"objects": [{"name": "A", "components": [{"class": "CoreHolder", "mood": "Sad"}]}]})",
         {"field 'CoreHolder.mood'", "Calm, Angry"}},
        {"dangling reference", R"({"objects": [{"name": "A", "components": [{"class": "CoreHolder", "target": {"ref": "A/Ghost"}}]}]})",
         {"object 'A'", "field 'CoreHolder.target'", "nothing at 'A/Ghost'"}},
        {"reference to a missing component", R"({"objects": [{"name": "A", "components": [{"class": "CoreHolder", "probe": {"ref": "A"}}]}]})",
         {"field 'CoreHolder.probe'", "a CoreProbe on 'A'"}},
        {"bad vector", R"({"objects": [{"name": "A", "position": [1, 2]}]})", {"object 'A'", "field 'position'", "3 numbers"}},
        {"unknown object key", R"({"objects": [{"name": "A", "postion": [1, 2, 3]}]})", {"field 'postion'", "one of name"}},
        {"unknown layer name", R"({"objects": [{"name": "A", "layer": "Water"}]})", {"field 'layer'", "unknown 'Water'"}},
        {"layer out of range", R"({"objects": [{"name": "A", "layer": 40}]})", {"field 'layer'", "from 0 to 31"}},
        {"missing template", R"({"objects": [{"template": "templates/none.json"}]})", {"bad.json", "templates/none.json", "not found"}},
        {"fault inside a template", R"({"objects": [{"template": "templates/broken.json"}]})",
         {"templates/broken.json", "object 'B'", "field 'CoreProbe.label'", "a string"}},
        {"template field naming a broken template",
         R"({"objects": [{"name": "A", "components": [{"class": "CoreHolder", "prefab": {"template": "templates/broken.json"}}]}]})",
         {"templates/broken.json", "field 'CoreProbe.label'"}},
        {"template placing itself", R"({"objects": [{"template": "templates/self.json"}]})", {"templates/self.json", "does not place itself"}},
        {"missing resource", R"({"objects": [{"name": "A", "components": [{"class": "CoreHolder", "prefab": {"resource": "X"}}]}]})",
         {"field 'CoreHolder.prefab'", "a template"}},
    };
    t.loadInline(R"({"objects": [{"name": "Old", "components": [{"class": "CoreProbe"}]}]})");
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        t.writeFile("bad.json", c.scene);
        std::string message;
        try {
            t->assets().clearCache();
            t->loadScene(t->assets().json("bad.json"), "bad.json");
        } catch (const LoadError& e) {
            message = e.what();
        }
        EXPECT_FALSE(message.empty());
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        for (auto& part : c.parts) EXPECT_NE(message.find(part), std::string::npos) << "'" << part << "' not in: " << message;
        // The running scene is untouched.
        ASSERT_EQ(t->roots().size(), 1u);
        EXPECT_EQ(t->roots()[0]->name(), "Old");
    }
}

TEST_F(Loader, CheckSceneIsADryRun) {
    t.loadInline(R"({"objects": [{"name": "Old"}]})");
    coretest::journal().clear();
    t->checkScene(nlohmann::json::parse(R"({"objects": [{"name": "New", "components": [{"class": "CoreProbe"}]}]})"), "check.json");
    EXPECT_TRUE(coretest::journal().empty());
    EXPECT_EQ(t->findObject("New"), nullptr);
    EXPECT_THROW(t->checkScene(nlohmann::json::parse(R"({"objects": [{"components": [{"class": "Nope"}]}]})"), "check.json"),
                 LoadError);
}

TEST_F(Loader, SceneIndexOutOfRangeNamesTheList) {
    t.writeSceneList({"scenes/a.json"});
    try {
        t->loadScene(3);
        FAIL();
    } catch (const LoadError& e) {
        EXPECT_NE(std::string(e.what()).find("scenes.json"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("asked for 3"), std::string::npos);
    }
}

} // namespace

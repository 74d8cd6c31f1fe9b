/*
 * Checks how scene, template and resource files become objects, and how bad ones are refused. A
 * typical test writes files into a TestWorld's assets folder, loads them through the world or its
 * Assets, and then reads either the objects made or the text of the LoadError. Both tables of bad
 * files ask for a single-line message that holds the listed fragments, and the first also checks
 * that the running scene stays in place. Assets remembers what it has read, so the loops over
 * these tables clear its cache before they reuse a file name. The last test covers the escaping of
 * control characters in text.
 */
#include "CoreFixtures.h"

#include "engine/FileRead.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace engine;
using coretest::CoreHolder;
using coretest::CoreProbe;

namespace {

// Each test of this fixture has the box template, a Box with a probe and a Lid that refers back to
// it, and a layer list in which Enemy has index 2.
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
    // The name Enemy is looked up in layers.json and gives index 2, the same layer that Kid asks
    // for by number.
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
    // Root is written before its child in the file, so this reference can only be bound once the
    // child exists. That Kid is inactive and its probe disabled does not hinder it.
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
    // Level is given no position of its own, so the world position equals the one authored on the
    // placement, which replaces the template's [1, 2, 3].
    EXPECT_EQ(crate.transform().position(), Vec3(5, 0, 0));
    SceneObject& box = t.object("Level/Box");
    EXPECT_EQ(box.transform().position(), Vec3(1, 2, 3));
    CoreHolder& lid = t.component<CoreHolder>("Level/Box/Lid");
    EXPECT_EQ(lid.target.get(), &box); // "" names the template root
    EXPECT_EQ(lid.probe.get(), box.find<CoreProbe>());
    // A placed copy binds the references to its own objects, so the Lid of Crate finds Crate
    // although the template calls its root Box.
    EXPECT_EQ(t.component<CoreHolder>("Level/Crate/Lid").target.get(), &crate);
}

TEST_F(Loader, ResourcesAreLoadedByNameThroughTheirClass) {
    t.writeFile("resources/Missing.json", R"({"name": "x"})");
    // The file exists but names no class, so there is nothing to make the resource from.
    EXPECT_THROW(t->assets().loadResource("Missing"), LoadError);
    t.writeFile("resources/Pool/A.json", R"({"class": "Resource"})");
    t.writeFile("resources/Pool/Sub/B.json", R"({"class": "Resource"})");
    // Subfolders are included, and a resource's name is its path below resources without the
    // extension.
    auto all = t->assets().loadAllResources("Pool");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->resourceName(), "Pool/A");
    EXPECT_EQ(all[1]->resourceName(), "Pool/Sub/B");
    EXPECT_EQ(t->assets().loadResource("Pool/A"), all[0]); // one instance per name
}

// The scene is kept as raw text rather than parsed JSON, so that a case can hold text the parser
// refuses.
struct BadCase {
    const char* what;
    std::string scene;
    std::vector<std::string> parts; // fragments the one-line message must hold
};

/// `levels` levels of objects, the top one named `name` and the others "N"; `inner` goes into
/// the children of the deepest.
std::string chain(int levels, const std::string& name = "N", const std::string& inner = "") {
    std::string s;
    // Opens an object and its children array per level and leaves both open for the second loop to
    // close. For example, chain(2, "T") gives T with one child N whose children array is empty.
    for (int i = 0; i < levels; ++i) s += "{\"name\": \"" + std::string(i == 0 ? name : "N") + "\", \"children\": [";
    s += inner;
    for (int i = 0; i < levels; ++i) s += "]}";
    return s;
}

/// The path of the deepest object of chain(levels, name).
std::string chainPath(int levels, const std::string& name = "N") {
    // Level 1 is the name itself, so chainPath(3, "Top") gives Top/N/N.
    std::string s = name;
    for (int i = 1; i < levels; ++i) s += "/N";
    return s;
}

TEST_F(Loader, BadFilesFailWithOneLineNamingFileObjectAndFieldAndLeaveTheSceneAsItWas) {
    t.writeFile("templates/broken.json", R"({"name": "B", "components": [{"class": "CoreProbe", "label": 5}]})");
    t.writeFile("templates/self.json", R"({"name": "S", "children": [{"template": "templates/self.json"}]})");
    // 200 levels alone, 299 once placed 100 levels down.
    t.writeFile("templates/tower.json", chain(200, "Tower"));
    // The 99 levels of the chain put the tower's root at level 100 and its last object at 299. The
    // tower's own level k lies at 99 + k, so the first one past 256 is its level 158, which the
    // case below writes as kMaxObjectDepth - 98.
    const std::string towerInDeep = "{\"objects\": [" + chain(99, "N", R"({"template": "templates/tower.json"})") + "]}";
    std::filesystem::create_directories(t.assetsDir() / "templates/folder.json");
    // A read of /dev/zero never ends, so the link must be refused by its file type before its
    // content is read.
    std::filesystem::create_symlink("/dev/zero", t.assetsDir() / "templates/zero.json");
    // Fragments are matched as plain substrings. Paths appear in reduced form:
    // templates/../../x.json is reported as ../x.json, since the first pair of dots only undoes
    // the templates folder. The misspelt keys cuont and postion must stay as they are, because the
    // message has to quote them.
    const BadCase cases[] = {
        {"invalid JSON", "{\"objects\": [", {"bad.json", "valid JSON"}},
        {"no object list", R"({"things": []})", {"bad.json", "field 'objects'", "an array of objects"}},
        {"unknown class",
         R"({"objects": [{"name": "A", "components": [{"class": "Nope"}]}]})",
         {"bad.json", "object 'A'", "components[0].class", "unknown 'Nope'"}},
        {"abstract class", R"({"objects": [{"name": "A", "components": [{"class": "CoreAbstractPart"}]}]})", {"object 'A'", "abstract"}},
        {"unknown field",
         R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"class": "CoreHolder", "cuont": 1}]}]}]})",
         {"object 'A/B'", "field 'CoreHolder.cuont'", "a field of CoreHolder", "count"}},
        {"wrong value type",
         R"({"objects": [{"name": "A", "components": [{"class": "CoreHolder", "count": "three"}]}]})",
         {"field 'CoreHolder.count'", "a whole number"}},
        {"not a whole number",
         R"({"objects": [{"name": "A", "components": [{"class": "CoreHolder", "count": 2.5}]}]})",
         {"field 'CoreHolder.count'", "a whole number"}},
        {"bad array element",
         R"({"objects": [{"name": "A", "components": [{"class": "CoreHolder", "numbers": [1, "x"]}]}]})",
         {"field 'CoreHolder.numbers[1]'", "a whole number"}},
        {"unknown enum name",
         R"({"objects": [{"name": "A", "components": [{"class": "CoreHolder", "mood": "Sad"}]}]})",
         {"field 'CoreHolder.mood'", "Calm, Angry"}},
        {"dangling reference",
         R"({"objects": [{"name": "A", "components": [{"class": "CoreHolder", "target": {"ref": "A/Ghost"}}]}]})",
         {"object 'A'", "field 'CoreHolder.target'", "nothing at 'A/Ghost'"}},
        {"reference to a missing component",
         R"({"objects": [{"name": "A", "components": [{"class": "CoreHolder", "probe": {"ref": "A"}}]}]})",
         {"field 'CoreHolder.probe'", "a CoreProbe on 'A'"}},
        {"bad vector", R"({"objects": [{"name": "A", "position": [1, 2]}]})", {"object 'A'", "field 'position'", "3 numbers"}},
        {"unknown object key", R"({"objects": [{"name": "A", "postion": [1, 2, 3]}]})", {"field 'postion'", "one of name"}},
        {"unknown layer name", R"({"objects": [{"name": "A", "layer": "Water"}]})", {"field 'layer'", "unknown 'Water'"}},
        {"layer out of range", R"({"objects": [{"name": "A", "layer": 40}]})", {"field 'layer'", "from 0 to 31"}},
        {"missing template", R"({"objects": [{"template": "templates/none.json"}]})", {"bad.json", "templates/none.json", "not found"}},
        {"fault inside a template",
         R"({"objects": [{"template": "templates/broken.json"}]})",
         {"templates/broken.json", "object 'B'", "field 'CoreProbe.label'", "a string"}},
        {"template field naming a broken template",
         R"({"objects": [{"name": "A", "components": [{"class": "CoreHolder", "prefab": {"template": "templates/broken.json"}}]}]})",
         {"templates/broken.json", "field 'CoreProbe.label'"}},
        {"template placing itself",
         R"({"objects": [{"template": "templates/self.json"}]})",
         {"templates/self.json", "does not place itself"}},
        {"objects nested past the limit",
         "{\"objects\": [" + chain(kMaxObjectDepth + 1, "Top") + "]}",
         {"bad.json", "object '" + chainPath(kMaxObjectDepth + 1, "Top") + "'", "nested at most 256 levels"}},
        {"a template placed past the limit",
         towerInDeep,
         {"templates/tower.json", "object '" + chainPath(kMaxObjectDepth - 98, "Tower") + "'", "nested at most 256 levels"}},
        {"JSON too deep for the parser",
         std::string(30000, '[') + std::string(30000, ']'),
         {"bad.json", "JSON nested at most 1024", "line 1"}},
        {"template that is a folder",
         R"({"objects": [{"template": "templates/folder.json"}]})",
         {"bad.json", "field 'template'", "templates/folder.json", "a folder"}},
        {"template linked to a device",
         R"({"objects": [{"name": "A", "components": [{"class": "CoreHolder", "prefab": {"template": "templates/zero.json"}}]}]})",
         {"bad.json", "object 'A'", "CoreHolder.prefab", "templates/zero.json", "not a regular file"}},
        {"template outside the assets folder",
         R"({"objects": [{"template": "/etc/passwd"}]})",
         {"bad.json", "/etc/passwd", "outside the assets folder"}},
        {"template above the assets folder",
         R"({"objects": [{"template": "templates/../../x.json"}]})",
         {"'../x.json'", "outside the assets folder"}},
        {"missing resource",
         R"({"objects": [{"name": "A", "components": [{"class": "CoreHolder", "prefab": {"resource": "X"}}]}]})",
         {"field 'CoreHolder.prefab'", "a template"}},
    };
    // Loaded once before the loop, so each later case also shows that the failures before it left
    // this scene alone.
    t.loadInline(R"({"objects": [{"name": "Old", "components": [{"class": "CoreProbe"}]}]})");
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        t.writeFile("bad.json", c.scene);
        std::string message;
        try {
            // bad.json is rewritten for each case; with an earlier parse still cached, the loop
            // would test old text.
            t->assets().clearCache();
            // The file is parsed inside the try as well, because text that is not valid JSON
            // already throws from json(), before loadScene is called.
            t->loadScene(t->assets().json("bad.json"), "bad.json");
        } catch (const LoadError& e) {
            message = e.what();
        }
        // The message stays empty when nothing was thrown, which counts as a failure.
        EXPECT_FALSE(message.empty());
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        for (auto& part : c.parts) EXPECT_NE(message.find(part), std::string::npos) << "'" << part << "' not in: " << message;
        // The running scene is untouched.
        ASSERT_EQ(t->roots().size(), 1u);
        EXPECT_EQ(t->roots()[0]->name(), "Old");
    }
}

TEST_F(Loader, ObjectsNestedToTheLimitLoadRunAndSpawn) {
    t.writeFile("templates/tall.json", chain(kMaxObjectDepth, "Tall"));
    t.loadInline("{\"objects\": [" + chain(kMaxObjectDepth, "Top") + "]}");
    t.step(2);
    // The deepest object is found by its full path, which shows that exactly kMaxObjectDepth
    // levels are accepted; one more is refused in the test above.
    EXPECT_EQ(t.object(chainPath(kMaxObjectDepth, "Top")).name(), "N");
    SceneObject& tall = t->spawn(*t->assets().loadTemplate("templates/tall.json"));
    // The search starts below the tall root, so substr(5) drops the leading "Tall/" from the path.
    EXPECT_NE(tall.transform().find(chainPath(kMaxObjectDepth, "Tall").substr(5)), nullptr);
}

TEST_F(Loader, DataFilesAreReadOnlyWhenTheyAreRegularFilesOfAtMost64MiB) {
    struct Case {
        const char* what;
        std::function<void()> prepare; // makes scenes/s.json or scenes.json
        std::vector<std::string> parts;
    };
    const std::filesystem::path scene = t.assetsDir() / "scenes/s.json";
    // The kind of file must be settled before it is opened for reading: opening a pipe that has no
    // writer can block, and reading /dev/zero would never end.
    const Case cases[] = {
        {"a folder", [&] { std::filesystem::create_directories(scene); }, {"scenes/s.json", "a folder"}},
        {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", scene); }, {"scenes/s.json", "not a regular file"}},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(scene.c_str(), 0600), 0); }, {"scenes/s.json", "not a regular file"}},
        {"a file past the size limit",
         [&] {
             t.writeFile("scenes/s.json", "{}");
             std::filesystem::resize_file(scene, kMaxReadFileBytes + 1); // sparse: costs no disk
         },
         {"scenes/s.json", "larger than 64 MiB"}},
        {"an empty scene list",
         [&] { t.writeFile("scenes.json", R"({"scenes": []})"); },
         {"scenes.json", "field 'scenes'", "at least one"}},
        {"a link to a scene outside the assets folder",
         [&] { std::filesystem::create_symlink(t.writeFile("../outside.json", R"({"objects": []})"), scene); },
         {"scenes/s.json", "outside the assets folder (a link to "}},
        {"a layer list that is a folder", // not taken for a missing list (the default layers)
         [&] {
             t.writeFile("scenes/s.json", R"({"objects": [{"name": "A", "layer": "Enemy"}]})");
             std::filesystem::remove(t.assetsDir() / "layers.json");
             // The loop does not put the layers file back; this case comes last, so no later one
             // misses it.
             std::filesystem::create_directories(t.assetsDir() / "layers.json");
         },
         {"layers.json", "a folder"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes whatever the case before left here, be it a folder, pipe, link or file. A link
        // is removed itself and its target is left alone.
        std::filesystem::remove_all(scene);
        t->assets().clearCache();
        // Written before prepare() runs, because one case replaces scenes.json with an empty list.
        t.writeSceneList({"scenes/s.json"});
        c.prepare();
        std::string message;
        try {
            t->loadScene(0);
        } catch (const LoadError& e) {
            message = e.what();
        }
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        // An empty message fails here too, so a load that does not throw is caught without a
        // separate check.
        for (auto& part : c.parts) EXPECT_NE(message.find(part), std::string::npos) << "'" << part << "' not in: " << message;
    }
}

TEST_F(Loader, AFileFoundReadableIsLookedAtAgainOnlyAfterTheCacheIsCleared) {
    Assets& assets = t->assets();
    t.writeFile("templates/box.json", R"({"name": "Box"})");
    // An empty string means the file can be read; otherwise the text gives the reason.
    EXPECT_EQ(assets.unreadable("templates/box.json"), "");
    // Swapped for a link that leads outside: the cached answer stands (the parsed template is
    // cached too), and a cleared cache looks at the file again.
    std::filesystem::remove(t.assetsDir() / "templates/box.json");
    std::filesystem::create_symlink(t.writeFile("../box.json", R"({"name": "Box"})"), t.assetsDir() / "templates/box.json");
    EXPECT_EQ(assets.unreadable("templates/box.json"), "");
    assets.clearCache();
    EXPECT_NE(assets.unreadable("templates/box.json").find("outside the assets folder (a link to "), std::string::npos);
    // What was not readable is never remembered: once the file is there, it is.
    EXPECT_EQ(assets.unreadable("templates/later.json"), "not found");
    t.writeFile("templates/later.json", "{}");
    EXPECT_EQ(assets.unreadable("templates/later.json"), "");
}

TEST_F(Loader, CheckSceneIsADryRun) {
    t.loadInline(R"({"objects": [{"name": "Old"}]})");
    // SetUp does not clear the journal in this fixture, so lines left by earlier tests must go
    // before the check below.
    coretest::journal().clear();
    t->checkScene(nlohmann::json::parse(R"({"objects": [{"name": "New", "components": [{"class": "CoreProbe"}]}]})"), "check.json");
    EXPECT_TRUE(coretest::journal().empty());
    EXPECT_EQ(t->findObject("New"), nullptr);
    // A fault still throws, as it does in a real load.
    EXPECT_THROW(t->checkScene(nlohmann::json::parse(R"({"objects": [{"components": [{"class": "Nope"}]}]})"), "check.json"), LoadError);
}

TEST_F(Loader, SceneIndexOutOfRangeNamesTheList) {
    // The list has one entry, so index 3 is out of range, and the message must name both the list
    // file and the index asked for.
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

TEST(EscapeControl, OutsideTextCannotForgeLinesOrSendEscapes) {
    struct Case {
        std::string in, out;
    };
    // The byte that starts a terminal escape sequence comes out as the visible text \x1b, so a
    // terminal prints it instead of obeying it. A backslash in the input is doubled, which keeps a
    // typed \n apart from an escaped line break. The two UTF-8 bytes of the accented letter pass
    // through unchanged. The zero byte is appended on its own, and its place in the string
    // survives because std::string keeps its length separately.
    const Case cases[] = {
        {"plain text, 1.5 /path", "plain text, 1.5 /path"},
        {"a\nb\r\tc", "a\\nb\\r\\tc"},
        {std::string("\x1b[2J\x07\x7f", 6) + std::string(1, '\0'), "\\x1b[2J\\x07\\x7f\\x00"},
        {"back\\slash", "back\\\\slash"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const Case& c : cases) EXPECT_EQ(escapeControl(c.in), c.out) << c.in;
}

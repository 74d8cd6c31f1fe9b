/*
 * Builds scene JSON by joining strings and runs it in the test world. The object helpers produce
 * fragments that nest into each other and then into the scene text, which is written to disk as
 * the only listed scene and loaded from there. Nothing checks the joined text here, so a misplaced
 * comma shows up only at load. Static framework tables outlive a single test, so they are reset
 * both before and after it.
 */
#include "FrameworkFixture.h"

#include "framework/ui/UIManager.h"

namespace fwtest {

// The object is named after its type, so "Menu" gives "MenuState" and its children are reached by
// paths such as "MenuState/Probe1".
std::string state(const std::string& type, const std::string& fields, const std::string& children) {
    return R"({"name": ")" + type + R"(State", "components": [{"class": "GameStateSetuper", "type": ")" + type + "\"" +
           (fields.empty() ? "" : ", " + fields) + R"(}], "children": [)" + children + "]}";
}

// Without a name the object takes its class name; pass one to tell apart two children of the same
// class.
std::string sys(const std::string& cls, const std::string& fields, const std::string& name) {
    return R"({"name": ")" + (name.empty() ? cls : name) + R"(", "components": [{"class": ")" + cls + "\"" +
           (fields.empty() ? "" : ", " + fields) + "}]}";
}

// The panel starts inactive, so finding it active later shows that the screen was opened.
std::string screen(const std::string& name, const std::string& type, const std::string& cls, const std::string& fields) {
    return R"({"name": ")" + name + R"(", "components": [{"class": ")" + cls + R"(", "type": ")" + type +
           R"(", "getScreenFromChild": true)" + (fields.empty() ? "" : ", " + fields) +
           R"(}], "children": [{"name": "Panel", "active": false}]})";
}

// The probe classes are registered and the resource files written before a test loads a scene that
// names them.
void FrameworkTest::SetUp() {
    registerProbes();
    Vantrel::Bootstrap::ResetRegistry();
    Vantrel::UIManager::ResetTables();
    journal().clear();
    t.writeFile("resources/TestConfig.json", R"({"class": "GameConfig"})");
    t.writeFile("resources/OtherConfig.json", R"({"class": "GameConfig"})");
    t.writeFile("resources/Red.json", R"({"class": "Texture", "width": 2, "height": 2, "color": [1, 0, 0, 1]})");
}

void FrameworkTest::TearDown() {
    // The scene's objects go first, while the static tables are still in place.
    t.world().clear();
    Vantrel::Bootstrap::ResetRegistry();
    Vantrel::UIManager::ResetTables();
}

// `installerFields` must not be empty, because a comma always precedes it; `objects` may be.
std::string FrameworkTest::scene(const std::string& objects, const std::string& installerFields) {
    return R"({"objects": [
      {"name": "Framework", "components": [
        {"class": "Bootstrap", "config": {"resource": "TestConfig"}},
        {"class": "GameStateInstaller", )" +
           installerFields + R"(},
        {"class": "InjectionsInstaller"},
        {"class": "PlayerDataInstaller"},
        {"class": "UIManager", "backgroundScreen": {"ref": "Background", "component": "Image"}}]},
      {"name": "Background", "components": [{"class": "Image"}]})" +
           (objects.empty() ? "" : ",\n" + objects) + "]}";
}

void FrameworkTest::load(const std::string& sceneText) {
    t.writeFile("scenes/test.json", sceneText);
    t.writeSceneList({"scenes/test.json"});
    t->loadScene(0);
}

void FrameworkTest::start(const std::string& sceneText) {
    load(sceneText);
    step();
}

} // namespace fwtest

// --validate on the game's own data: the shipped assets have no fault, and a copy of them with
// one configuration fault per case names that fault with its file and object.

#include "tests/support/RunGame.h"
#include "app/Types.h"
#include "app/Validation.h"
#include "engine/World.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

using ironroad::testing::quote;

using ironroad::testing::slurp;

/// The object at "A/B/C" of a scene ({"objects": [...]}) or a template (one object, the path
/// starting below its root); throws when absent so a stale case fails loudly.
json& objectAt(json& file, const std::string& path) {
    // A scene has no single root, so `at` starts null and the first name is looked up among the
    // root objects. A template starts at its own root, so the first name is looked up among that
    // root's children.
    json* list = file.contains("objects") ? &file["objects"] : nullptr;
    json* at = list ? nullptr : &file;
    std::istringstream parts(path);
    for (std::string name; std::getline(parts, name, '/');) {
        // On a mutable tree, [] adds a null "children" where there is none. Looping over null
        // finds nothing, so a path that runs below a leaf ends in the throw.
        json* kids = at ? &(*at)["children"] : list;
        json* next = nullptr;
        // The loop doesn't stop at a match, so among siblings of one name the last is taken.
        for (json& o : *kids)
            if (o.value("name", "") == name) next = &o;
        if (!next) throw std::runtime_error("no object '" + path + "' in the test data");
        at = next;
    }
    return *at;
}

// Returns a reference into the tree, so a case can change the component in place. An object
// without components throws like one that lacks the class, and of several of one class the first
// is returned.
json& componentOf(json& object, const std::string& cls) {
    for (json& c : object["components"])
        if (c.value("class", "") == cls) return c;
    throw std::runtime_error("no " + cls + " on '" + object.value("name", "?") + "'");
}

// Looks at direct children only; a deeper object is removed by passing its parent, found with
// objectAt.
void removeChild(json& parent, const std::string& name) {
    auto& kids = parent["children"];
    for (auto it = kids.begin(); it != kids.end(); ++it)
        if (it->value("name", "") == name) {
            // Erasing invalidates the iterator, so the function returns at once instead of
            // stepping on.
            kids.erase(it);
            return;
        }
    throw std::runtime_error("no child '" + name + "'");
}

// Removes the first component of the class and leaves any further ones. Like the other helpers it
// throws when there is nothing to remove, so a case can't go on with unchanged data.
void removeComponent(json& object, const std::string& cls) {
    auto& comps = object["components"];
    for (auto it = comps.begin(); it != comps.end(); ++it)
        if (it->value("class", "") == cls) {
            comps.erase(it);
            return;
        }
    throw std::runtime_error("no " + cls);
}

// Root objects sit in the scene's "objects" and not in a "children" list, so removeChild can't
// reach them.
void removeRoot(json& scene, const std::string& name) {
    auto& objects = scene["objects"];
    for (auto it = objects.begin(); it != objects.end(); ++it)
        if (it->value("name", "") == name) {
            objects.erase(it);
            return;
        }
    throw std::runtime_error("no root '" + name + "'");
}

/// A private copy of the shipped game data.
class GameDataCopy {
public:
    explicit GameDataCopy(const std::string& tag) {
        // The process id keeps test processes running side by side apart, and the tag keeps apart
        // copies that are alive together in one process.
        root_ = fs::temp_directory_path() / ("ironroad_validate_" + std::to_string(::getpid()) + "_" + tag);
        // Clears what an interrupted run with the same id may have left: fs::copy without an
        // overwrite option fails on files that already exist.
        fs::remove_all(root_);
        fs::copy(IRONROAD_DEFAULT_ASSETS, root_, fs::copy_options::recursive);
    }
    ~GameDataCopy() { fs::remove_all(root_); }
    const fs::path& root() const { return root_; }

    // Reads the whole file, changes the tree in memory and writes it back. If `change` throws, the
    // file is still as it was, because it is opened for writing only afterwards.
    void edit(const std::string& file, const std::function<void(json&)>& change) {
        json j = json::parse(slurp(root_ / file));
        change(j);
        // The unnamed stream closes at the end of the statement, so the new text is on disk before
        // faults() or the executable reads it.
        std::ofstream(root_ / file) << j.dump(1);
    }

    /// What --validate finds in the scenes (their build faults and the validators' findings).
    std::vector<std::string> faults() const {
        ironroad::registerAllTypes();
        engine::WorldConfig config;
        config.assetsDir = root_;
        // A new world per call, so the result reflects the files as they are now and nothing is
        // carried over from an earlier call. Types are registered before it is made.
        engine::World world(config);
        std::vector<std::string> out;
        ironroad::checkScenes(world, out);
        return out;
    }

private:
    fs::path root_;
};

// Gives failure messages one indented line per fault, and "(none)" for an empty list, so that an
// empty report can be told from a missing one.
std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += "  " + l + "\n";
    return s.empty() ? "  (none)\n" : s;
}

/// The exit code; `out` gets both streams, `err` (when given) the error stream alone.
int runValidate(const fs::path& assets, std::string& out, std::string* err = nullptr) {
    const auto r = ironroad::testing::runGame(
        {"--validate", "--assets", assets.string(), "--data-dir", (fs::temp_directory_path() / "ironroad_validate_data").string()});
    // The error stream follows the whole of standard output, not in the order of printing. The
    // tests search `out` for fragments, so they needn't know which stream carried one.
    out = r.out + r.err;
    if (err) *err = r.err;
    return r.code;
}

// The file a case edits isn't always the one it expects in the report: removing a camera from the
// truck is reported against the scene, where the cameras are counted.
const char* const kScene = "scenes/main.json";
const char* const kTruck = "templates/truck.json";

} // namespace

TEST(ValidateGameData, TheShippedDataHasNoFault) {
    std::string out;
    EXPECT_EQ(runValidate(IRONROAD_DEFAULT_ASSETS, out), 0) << out;
    EXPECT_NE(out.find("no faults"), std::string::npos) << out;

    // The same data through the in-process checks that the cases below use. They count every
    // reported line, so an untouched copy has to report none.
    GameDataCopy copy("shipped");
    EXPECT_TRUE(copy.faults().empty()) << joined(copy.faults());
}

// Every case breaks one thing; the checks must name it on one line with its file and object,
// and report nothing else.
TEST(ValidateGameData, EachConfigurationFaultIsNamedWithItsFileAndObject) {
    struct Case {
        const char* name;
        const char* file;
        // Gets the root of the parsed file: the whole scene for kScene, the template's root object
        // otherwise.
        std::function<void(json&)> change;
        std::vector<std::string> expected; // fragments of one reported line
        // Counts every line reported, not just the matching one, so a side effect of the change
        // has to be declared here.
        std::size_t count = 1;             // lines in all
    };
    const std::vector<Case> cases = {
        {"layout without an end point",
         "templates/levels/level_02_prairie.json",
         [](json& j) { removeChild(j, "PointEndLevel"); },
         {"templates/levels/level_02_prairie.json", "'Level02Prairie'", "PointEndLevel"}},
        {"no spawn point tagged Player",
         "templates/levels/level_01_desert.json",
         [](json& j) { componentOf(objectAt(j, "SpawnPoint"), "SpawnPointComponent")["tagObject"] = "Enemy"; },
         {"templates/levels/level_01_desert.json", "SpawnPointComponent", "\"Player\""}},
        {"enemy without HealthEmpity on its root",
         "templates/enemy_tanker.json",
         [](json& j) { removeComponent(j, "HealthEmpity"); },
         {"templates/enemy_tanker.json", "'EnemyTanker'", "no HealthEmpity"}},
        {"main enemy without a muzzle",
         "templates/enemy_halftrack.json",
         [](json& j) { removeChild(j, "SpawnBullet"); },
         {"templates/enemy_halftrack.json", "'EnemyHalftrack'", "SpawnBullet"}},
        {"fewer than three cameras", kTruck, [](json& j) { removeChild(j, "CamAttack"); }, {kScene, "virtual camera"}},
        {"two cameras of one priority",
         kTruck,
         [](json& j) { componentOf(objectAt(j, "CamFight"), "VirtualCamera")["priority"] = 30; },
         {"priority 30", "CamStart"}},
        {"a framing camera whose bounds are crossed",
         kTruck,
         [](json& j) { componentOf(objectAt(j, "CamFight"), "VirtualCamera")["minFieldOfView"] = 80; },
         {"'Truck/CamFight'", "minFieldOfView"}},
        {"edge arrows without their eight pictures",
         kScene,
         [](json& j) { componentOf(objectAt(j, "Game/TargetMarkersSystem"), "TargetMarkersSystem")["arrowPictures"].erase(0); },
         {kScene, "'Game/TargetMarkersSystem'", "7 picture(s)"}},
        {"two setup objects of one state",
         kScene,
         [](json& j) { componentOf(objectAt(j, "Loading"), "GameStateSetuper")["type"] = "Finish"; },
         {kScene, "'Loading'", "Finish is already used"}},
        {"two systems of one class",
         kScene,
         [](json& j) {
             // json::array keeps the single component in a list; a bare brace list of name and
             // value pairs would become an object.
             objectAt(j, "Finish")["children"].push_back(
                 {{"name", "ExtraMovement"}, {"components", json::array({{{"class", "MovementEmpitySystem"}}})}});
         },
         {kScene, "'Finish/ExtraMovement'", "second system of this class"}},
        {"a system that is not a state's",
         kScene,
         [](json& j) {
             // Copied by value first, because removeChild destroys the original. Moving it instead
             // of adding a second one keeps the class unique, so the duplicate-system fault above
             // isn't reported as well.
             json system = objectAt(j, "Menu/RandomSkinEnemySystem");
             removeChild(objectAt(j, "Menu"), "RandomSkinEnemySystem");
             objectAt(j, "Menu/LevelSpawnSystem")["children"].push_back(system);
         },
         {kScene, "'Menu/LevelSpawnSystem/RandomSkinEnemySystem'", "never runs"}},
        {"a first state without a setup object",
         kScene,
         [](json& j) { componentOf(objectAt(j, "Bootstrap"), "GameStateInstaller")["firstGameState"] = "Result"; },
         {kScene, "'Bootstrap'", "firstGameState", "Result"}},
        {"a sub-state without a setup object",
         kScene,
         [](json& j) {
             // One reference serves both changes, so the flag and the list land on the same
             // component.
             json& setup = componentOf(objectAt(j, "Game"), "GameStateSetuper");
             setup["useAdditionalStates"] = true;
             setup["additionalStatesInTheEnd"] = {"CurrencyShared"};
         },
         {kScene, "'Game'", "additionalStatesInTheEnd", "CurrencyShared"}},
        {"useArray with an empty start-up order",
         kScene,
         [](json& j) { componentOf(objectAt(j, "Bootstrap"), "GameStateInstaller")["useArray"] = true; },
         {kScene, "gameStatesOrder", "empty"}},
        {"no level layouts",
         kScene,
         [](json& j) { componentOf(objectAt(j, "Menu/LevelSpawnSystem"), "LevelSpawnSystem")["PrefabLevel"] = json::array(); },
         {kScene, "'Menu/LevelSpawnSystem'", "PrefabLevel", "empty"}},
        {"no main-enemy looks",
         kScene,
         [](json& j) { componentOf(objectAt(j, "Menu/RandomSkinEnemySystem"), "RandomSkinEnemySystem")["PrefabsEnemy"] = json::array(); },
         {kScene, "PrefabsEnemy", "empty"}},
        {"no GAComponent", kScene, [](json& j) { removeRoot(j, "GameAnalytics"); }, {kScene, "no GAComponent"}},
        {"no ShootEmpitySystem",
         kScene,
         [](json& j) { removeChild(objectAt(j, "Game"), "ShootEmpitySystem"); },
         {kScene, "no ShootEmpitySystem"}},
        {"truck without its aiming plane",
         kTruck,
         [](json& j) { removeChild(j, "ColliderRayShoot"); },
         {kTruck, "'Truck'", "ColliderRayShoot"}},
        {"no muzzle on the Player object",
         kTruck,
         [](json& j) { removeChild(objectAt(j, "Car/Turret"), "SpawnBullet"); },
         {kTruck, "'Truck/Car/Turret'", "SpawnBullet"},
         2}, // the muzzle flash sits on the muzzle, so it goes too
        {"truck without a rigid body", kTruck, [](json& j) { removeComponent(j, "RigidBody"); }, {kTruck, "'Truck'", "RigidBody"}},
        {"a swerve pose rolled below zero",
         kTruck,
         [](json& j) {
             // The third number is the roll; only its sign is at fault here.
             componentOf(j, "Animator")["states"][0]["rotation"] = {0, 14, -9};
         },
         {kTruck, "'Truck'", "negative roll"}},
        {"a bullet marked as the enemy's",
         "templates/bullet.json",
         [](json& j) { componentOf(j, "BulletTriigerComponent")["isPlayerBullet"] = false; },
         {"templates/bullet.json", "isPlayerBullet", "true"}},
        {"a result panel authored on",
         kScene,
         [](json& j) { objectAt(j, "Canvas/FinishScreen/Panel/Victory")["active"] = true; },
         {kScene, "'Canvas/FinishScreen/Panel/Victory'", "authored off"}},
        {"no restart button",
         kScene,
         [](json& j) { componentOf(objectAt(j, "Canvas/FinishScreen/Panel/RestartButton"), "Button")["method"] = "Restart"; },
         {kScene, "RestartGame"}},
        {"objects nested past the limit",
         kTruck,
         [](json& j) {
             // Starts with one N and wraps it 299 times, so 300 levels hang below Truck, well past
             // 256. Moving the chain into its new parent avoids copying it at every turn.
             json deep = {{"name", "N"}};
             for (int i = 1; i < 300; ++i) deep = {{"name", "N"}, {"children", json::array({std::move(deep)})}};
             j["children"].push_back(std::move(deep));
         },
         {kTruck, "object 'Truck/N/N/", "nested at most 256 levels"}},
        {"a layout without par times",
         "templates/levels/level_04_night.json",
         [](json& j) { componentOf(j, "LevelDATACompoent").erase("parTimes"); },
         {"templates/levels/level_04_night.json", "'Level04Night'", "parTimes", "found 0"}},
        {"par times out of order",
         "templates/levels/level_04_night.json",
         [](json& j) {
             // The first time has to be the shorter one, so 60 before 40 breaks the order while
             // both stay positive.
             componentOf(j, "LevelDATACompoent")["parTimes"] = {60, 40};
         },
         {"'Level04Night'", "parTimes", "three-star time must be shorter"}},
        {"a par time of no seconds",
         "templates/levels/level_04_night.json",
         [](json& j) {
             // 0 is still less than 40, so the order holds and only the check for positive times
             // reports.
             componentOf(j, "LevelDATACompoent")["parTimes"] = {0, 40};
         },
         {"'Level04Night'", "parTimes", "positive"}},
        // A peak lifted off the land: it hangs in the air.
        {"a prop that floats",
         "templates/levels/level_05_snow.json",
         [](json& j) {
             // Changes the height alone; the peak stays over the same spot of land.
             json& peak = objectAt(j, "Props/Peak0");
             peak["position"][1] = 100;
         },
         {"templates/levels/level_05_snow.json", "'Level05Snow/Props/Peak0'", "floats"}},
        {"a prop beyond the ground",
         "templates/levels/level_07_forest.json",
         [](json& j) {
             // Far out along x there is no ground to measure a height against, so this is reported
             // as missing ground and not as floating.
             objectAt(j, "Props/Tree0")["position"] = {5000, 0, 0};
         },
         {"'Level07Forest/Props/Tree0'", "nothing is drawn under"}},
        {"an armour piece without its bone",
         "templates/parts/armour_plate_2x2.json",
         [](json& j) { componentOf(j, "DataBronyaComponent").erase("ParrentBone"); },
         {"templates/parts/armour_plate_2x2.json", "ParrentBone"}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so faults don't add up. The tag can be the same throughout
        // because the copy is deleted at the end of each turn, before the next is made.
        GameDataCopy copy(std::string("case"));
        copy.edit(c.file, c.change);
        const auto faults = copy.faults();
        bool named = false;
        for (const auto& line : faults) {
            // All fragments must be on the same line: a file named on one line and its object on
            // another doesn't count as named.
            bool all = true;
            for (const auto& part : c.expected) all = all && line.find(part) != std::string::npos;
            named = named || all;
        }
        EXPECT_TRUE(named) << "no line holds every expected part; reported:\n" << joined(faults);
        // Together with the check above this shows that the fault is found and that nothing else
        // is reported; either could hold without the other.
        EXPECT_EQ(faults.size(), c.count) << "reported:\n" << joined(faults);
    }
}

// The cases above call the checks in process; this one covers the exit code and the printed text,
// with one fault standing for the rest.
TEST(ValidateGameData, TheExecutableExitsOneAndPrintsTheFault) {
    GameDataCopy copy("run");
    copy.edit("templates/levels/level_03_canyon.json", [](json& j) { removeChild(j, "PointEndLevel"); });
    std::string out;
    EXPECT_EQ(runValidate(copy.root(), out), 1) << out;
    EXPECT_EQ(out.find("no faults"), std::string::npos) << out;
    // Matches the file, the object and the message as one piece, so the layout of a printed fault
    // is checked too.
    EXPECT_NE(out.find("templates/levels/level_03_canyon.json: object 'Level03Canyon': no direct child \"PointEndLevel\""),
              std::string::npos)
        << out;
}

// A sound missing from a template that many files name (the hit effect), and a fault of the
// tanker's own after the field that names that template: each is printed once, on the error
// stream, and the shared one does not stand in for the tanker's.
TEST(ValidateGameData, ANamedTemplatesFaultIsPrintedOnceAndHidesNoOtherFault) {
    GameDataCopy copy("nested");
    fs::remove(copy.root() / "sounds/hit.ogg");
    // A string where a number belongs, which makes this a fault of the field itself and not of a
    // file it names.
    copy.edit("templates/enemy_tanker.json", [](json& j) { componentOf(j, "Animator")["restBlendTime"] = "slow"; });
    std::string out, err;
    EXPECT_EQ(runValidate(copy.root(), out, &err), 1) << out;
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string l; std::getline(in, l);)
        if (!l.empty() && l[0] != '[') lines.push_back(l); // leaves out log lines
    // Counts lines, not occurrences, so a fault printed twice gives 2 and fails the checks for
    // exactly 1.
    auto count = [&](const std::string& part) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    EXPECT_EQ(count("templates/effect_hit.json: object 'HitSpark': field 'SoundPlayer.sound':"), 1) << err;
    EXPECT_EQ(count("templates/enemy_tanker.json: object 'EnemyTanker': field 'Animator.restBlendTime':"), 1) << err;
    // back() on an empty vector is undefined, so the test stops here if nothing was printed.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "--validate: 2 faults") << err;
    // Two faults and the closing summary make three; a repeat of the shared fault, or any further
    // unbracketed line, would make it four.
    EXPECT_EQ(lines.size(), 3u) << err;
}

#include "app/Validation.h"

#include "engine/DetachedTree.h"
#include "engine/World.h"
#include "engine/validation/SceneCheck.h"
#include "framework/validation/FrameworkValidators.h"
#include "game/validation/GameValidators.h"

#include <algorithm>
#include <unordered_set>

namespace ironroad {
namespace {

/// The scenes of scenes.json that build; the first fault of each one that does not.
std::vector<engine::DetachedTree> buildScenes(engine::World& world, std::vector<std::string>& faults,
                                              const std::unordered_set<std::string>* checkedAlone) {
    std::vector<engine::DetachedTree> built;
    try {
        for (const std::string& file : world.assets().sceneList()) {
            try {
                built.push_back(engine::DetachedTree::fromScene(world, file, checkedAlone));
            } catch (const std::exception& e) {
                faults.emplace_back(e.what());
            }
        }
    } catch (const std::exception& e) {
        faults.emplace_back(e.what()); // scenes.json itself
    }
    return built;
}

// A listed file that cannot be read at all, already named with its reason by a fault of a
// scene that uses it: one line per fault, as play gives.
bool reportedUnreadable(const engine::Assets& assets, const std::string& file, const std::vector<std::string>& faults) {
    const std::string why = assets.unreadable(file);
    if (why.empty()) return false;
    const std::string named = "'" + file + "': " + why;
    return std::any_of(faults.begin(), faults.end(), [&](const std::string& f) { return f.find(named) != std::string::npos; });
}

// Templates are checked as they are used: placed in a scene of their own. The templates a field
// names are each checked here on their own, so a fault of theirs never hides the naming file's.
void checkTemplateFiles(engine::World& world, const std::unordered_set<std::string>& checkedAlone, std::vector<std::string>& faults) {
    for (const std::string& file : world.assets().jsonFilesUnder("templates")) {
        if (reportedUnreadable(world.assets(), file, faults)) continue;
        nlohmann::json scene = {{"objects", nlohmann::json::array({{{"template", file}}})}};
        try {
            engine::DetachedTree::fromScene(world, scene, file, &checkedAlone);
        } catch (const std::exception& e) {
            faults.emplace_back(e.what());
        }
    }
}

void checkResourceFiles(engine::World& world, std::vector<std::string>& faults) {
    for (const std::string& file : world.assets().jsonFilesUnder("resources")) {
        if (reportedUnreadable(world.assets(), file, faults)) continue;
        std::string name = file.substr(std::string("resources/").size());
        name.resize(name.size() - std::string(".json").size());
        try {
            world.assets().loadResource(name);
        } catch (const std::exception& e) {
            faults.emplace_back(e.what());
        }
    }
}

void runValidators(engine::World& world, const std::vector<engine::DetachedTree>& scenes, std::vector<std::string>& faults) {
    for (const engine::DetachedTree& scene : scenes) {
        engine::SceneCheck check(world, scene, faults);
        validators().run(check);
    }
}

} // namespace

const engine::ValidatorList& validators() {
    // Built on the first call and shared by every later one; initialisation of a local static runs
    // once even if threads race to it.
    static const engine::ValidatorList list = [] {
        engine::ValidatorList l;
        Vantrel::addFrameworkValidators(l);
        addGameValidators(l);
        return l;
    }();
    return list;
}

std::vector<std::string> validateAll(engine::World& world) {
    std::vector<std::string> faults;
    std::unordered_set<std::string> checkedAlone;
    for (const std::string& file : world.assets().jsonFilesUnder("templates")) checkedAlone.insert(file);
    const auto scenes = buildScenes(world, faults, &checkedAlone);
    checkTemplateFiles(world, checkedAlone, faults);
    checkResourceFiles(world, faults);
    runValidators(world, scenes, faults);
    return onceEach(std::move(faults));
}

std::vector<std::string> onceEach(std::vector<std::string> faults) {
    std::unordered_set<std::string> seen;
    std::vector<std::string> kept;
    for (std::string& f : faults)
        if (seen.insert(f).second) kept.push_back(std::move(f));
    return kept;
}

void checkScenes(engine::World& world, std::vector<std::string>& faults) {
    const auto scenes = buildScenes(world, faults, nullptr);
    runValidators(world, scenes, faults);
}

} // namespace ironroad

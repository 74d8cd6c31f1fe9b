#include "app/Validation.h"

#include "engine/DetachedTree.h"
#include "engine/World.h"
#include "engine/validation/SceneCheck.h"
#include "framework/validation/FrameworkValidators.h"
#include "game/validation/GameValidators.h"

#include <algorithm>

namespace ironroad {
namespace {

/// The scenes of scenes.json that build; the first fault of each one that does not.
std::vector<engine::DetachedTree> buildScenes(engine::World& world, std::vector<std::string>& faults) {
    std::vector<engine::DetachedTree> built;
    try {
        for (const std::string& file : world.assets().sceneList()) {
            try {
                built.push_back(engine::DetachedTree::fromScene(world, file));
            } catch (const std::exception& e) {
                faults.emplace_back(e.what());
            }
        }
    } catch (const std::exception& e) {
        faults.emplace_back(e.what());  // scenes.json itself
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

// Templates are checked as they are used: placed in a scene of their own.
void checkTemplateFiles(engine::World& world, std::vector<std::string>& faults) {
    for (const std::string& file : world.assets().jsonFilesUnder("templates")) {
        if (reportedUnreadable(world.assets(), file, faults)) continue;
        nlohmann::json scene = {{"objects", nlohmann::json::array({{{"template", file}}})}};
        try {
            engine::DetachedTree::fromScene(world, scene, file);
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
    const auto scenes = buildScenes(world, faults);
    checkTemplateFiles(world, faults);
    checkResourceFiles(world, faults);
    runValidators(world, scenes, faults);
    return faults;
}

void checkScenes(engine::World& world, std::vector<std::string>& faults) {
    const auto scenes = buildScenes(world, faults);
    runValidators(world, scenes, faults);
}

} // namespace ironroad

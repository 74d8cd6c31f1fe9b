/*
 * Gathers the faults of the assets as text, going on after a bad file instead of stopping at it.
 * Each helper appends to the same vector, so the order of the calls is the order of the report.
 * Scenes are built first and kept, because the validators read the built trees; templates and
 * resources are only tried, and their results dropped.
 */
#include "app/Validation.h"

#include "engine/DetachedTree.h"
#include "engine/World.h"
#include "engine/validation/SceneCheck.h"
#include "framework/validation/FrameworkValidators.h"
#include "game/validation/GameValidators.h"

#include <algorithm>
#include <filesystem>

namespace ironroad {
namespace {

// Every *.json under a folder of the assets, as paths relative to the assets folder, sorted.
std::vector<std::string> jsonFilesUnder(const std::filesystem::path& root, const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    std::filesystem::path dir = root / folder;
    // A missing folder yields an empty list, not a fault.
    if (!std::filesystem::is_directory(dir, ec)) return out;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec); !ec && it != std::filesystem::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".json")
            out.push_back(std::filesystem::relative(it->path(), root, ec).generic_string());
    }
    // Keeps the order of the faults the same from run to run.
    std::sort(out.begin(), out.end());
    return out;
}

/// The scenes of scenes.json that build; the first fault of each one that does not.
std::vector<engine::DetachedTree> buildScenes(engine::World& world, std::vector<std::string>& faults) {
    std::vector<engine::DetachedTree> built;
    try {
        for (const std::string& file : world.assets().sceneList()) {
            // The inner try confines a failure to its scene: if the second of three throws, the
            // first and third are still returned, so positions in the result do not match those in
            // scenes.json.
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

// Templates are checked as they are used: placed in a scene of their own.
void checkTemplateFiles(engine::World& world, std::vector<std::string>& faults) {
    for (const std::string& file : jsonFilesUnder(world.assets().root(), "templates")) {
        // Yields {"objects": [{"template": file}]}, a scene with one object. The tree built from
        // it is discarded at once; only an exception matters here.
        nlohmann::json scene = {{"objects", nlohmann::json::array({{{"template", file}}})}};
        try {
            engine::DetachedTree::fromScene(world, scene, file);
        } catch (const std::exception& e) {
            faults.emplace_back(e.what());
        }
    }
}

void checkResourceFiles(engine::World& world, std::vector<std::string>& faults) {
    for (const std::string& file : jsonFilesUnder(world.assets().root(), "resources")) {
        // Cuts the folder and the extension, so "resources/ui/menu.json" is loaded as "ui/menu".
        // Both cuts rely on jsonFilesUnder returning paths that start at the assets root and end
        // in ".json".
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
    // A scene that fails here leaves its build fault and is absent from the result, so no
    // validator runs on it.
    const auto scenes = buildScenes(world, faults);
    checkTemplateFiles(world, faults);
    checkResourceFiles(world, faults);
    runValidators(world, scenes, faults);
    return faults;
}

// Appends to the caller's faults and leaves those already there.
void checkScenes(engine::World& world, std::vector<std::string>& faults) {
    const auto scenes = buildScenes(world, faults);
    runValidators(world, scenes, faults);
}

} // namespace ironroad

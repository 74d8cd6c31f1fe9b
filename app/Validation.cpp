#include "app/Validation.h"

#include "engine/World.h"

#include <algorithm>
#include <filesystem>

namespace ironroad {
namespace {

std::vector<Validator>& added() {
    static std::vector<Validator> list;
    return list;
}

// Every *.json under a folder of the assets, as paths relative to the assets folder, sorted.
std::vector<std::string> jsonFilesUnder(const std::filesystem::path& root, const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    std::filesystem::path dir = root / folder;
    if (!std::filesystem::is_directory(dir, ec)) return out;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec); !ec && it != std::filesystem::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".json")
            out.push_back(std::filesystem::relative(it->path(), root, ec).generic_string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

void addValidator(Validator validator) { added().push_back(std::move(validator)); }

void checkAuthoredData(engine::World& world, std::vector<std::string>& faults) {
    engine::Assets& assets = world.assets();
    try {
        const auto& scenes = assets.sceneList();
        for (const std::string& file : scenes) {
            try {
                world.checkScene(assets.json(file), file);
            } catch (const std::exception& e) {
                faults.emplace_back(e.what());
            }
        }
    } catch (const std::exception& e) {
        faults.emplace_back(e.what());  // scenes.json itself
    }
    // Templates are checked as they are used: placed in a scene of their own.
    for (const std::string& file : jsonFilesUnder(assets.root(), "templates")) {
        nlohmann::json scene = {{"objects", nlohmann::json::array({{{"template", file}}})}};
        try {
            world.checkScene(scene, file);
        } catch (const std::exception& e) {
            faults.emplace_back(e.what());
        }
    }
    for (const std::string& file : jsonFilesUnder(assets.root(), "resources")) {
        std::string name = file.substr(std::string("resources/").size());
        name.resize(name.size() - std::string(".json").size());
        try {
            assets.loadResource(name);
        } catch (const std::exception& e) {
            faults.emplace_back(e.what());
        }
    }
}

std::vector<std::string> validateAll(engine::World& world) {
    std::vector<std::string> faults;
    checkAuthoredData(world, faults);
    for (const Validator& v : added()) {
        try {
            v(world, faults);
        } catch (const std::exception& e) {
            faults.emplace_back(e.what());
        }
    }
    return faults;
}

} // namespace ironroad

// Loading scenes: a scene is built off to the side first and swapped in whole, so a fault in
// its file leaves the current scene as it was (World::loadScene).

#include "engine/Log.h"
#include "engine/SceneBuilder.h"
#include "engine/World.h"
#include "engine/WorldImpl.h"

#include <string>
#include <unordered_set>

namespace engine {

// --- scenes ------------------------------------------------------------------------------

void World::loadScene(int index) {
    const auto& list = assets_->sceneList();
    if (index < 0 || index >= static_cast<int>(list.size()))
        throw LoadError(
            "scenes.json", "", "scenes",
            "a scene index from 0 to " + std::to_string(static_cast<int>(list.size()) - 1) + " (asked for " + std::to_string(index) + ")");
    const std::string file = list[static_cast<std::size_t>(index)];
    const nlohmann::json& scene = assets_->json(file);
    loadScene(scene, file);
    sceneIndex_ = index;
}

void World::loadScene(const nlohmann::json& scene, const std::string& file) {
    Impl& d = *impl_;
    // Everything is built off to the side first: a fault leaves the current scene as it was.
    SceneBuilder builder(*this, &d.validatedTemplates);
    builder.buildScene(scene, file);

    for (auto& [type, m] : modules_) m->sceneUnloading(*this);
    auto old = d.sceneRoots; // copied: the list keeps its room for the next level's roots
    d.sceneRoots.clear();
    d.unloadRoots(std::move(old));

    sceneIndex_ = -1;
    ++sceneLoads_;
    for (auto& root : builder.roots()) {
        root->transform_.parent_ = nullptr;
        d.sceneRoots.push_back(root);
        d.markAttached(*root, true);
    }
    d.createComponents(builder.components());
    for (auto& [type, m] : modules_) m->sceneLoaded(*this);
}

void World::requestSceneLoad(int index) { impl_->requestedScene = index; }

void World::checkScene(const nlohmann::json& scene, const std::string& file) {
    std::unordered_set<std::string> validated;
    SceneBuilder builder(*this, &validated);
    builder.buildScene(scene, file);
}

} // namespace engine

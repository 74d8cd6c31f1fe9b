/*
 * Builds objects through a SceneBuilder and keeps its roots together with a map of where they were
 * authored. A scene given by path is first read through the world's assets, then takes the same
 * route as one given as JSON. A template goes through buildTemplate instead, with an empty set of
 * validated templates.
 */
#include "engine/DetachedTree.h"

#include "engine/SceneBuilder.h"
#include "engine/SceneObject.h"
#include "engine/World.h"

#include <unordered_set>

namespace engine {

DetachedTree DetachedTree::fromScene(World& world, const nlohmann::json& scene, const std::string& file,
                                     const std::unordered_set<std::string>* checkedAlone) {
    DetachedTree tree;
    tree.file_ = file;
    // A set of its own: every template a field names is built once here, as the first load does
    // (those checked alone count as built already).
    std::unordered_set<std::string> validated = checkedAlone ? *checkedAlone : std::unordered_set<std::string>{};
    SceneBuilder builder(world, &validated);
    // Handed over before the build, so the builder has the map while it makes the objects.
    builder.recordOrigins(&tree.origins_);
    builder.buildScene(scene, file);
    tree.roots_ = std::move(builder.roots());
    return tree;
}

DetachedTree DetachedTree::fromScene(World& world, const std::string& file, const std::unordered_set<std::string>* checkedAlone) {
    return fromScene(world, world.assets().json(file), file, checkedAlone);
}

DetachedTree DetachedTree::fromTemplate(World& world, const Template& tmpl) {
    DetachedTree tree;
    tree.file_ = tmpl.path();
    std::unordered_set<std::string> validated;
    SceneBuilder builder(world, &validated);
    builder.recordOrigins(&tree.origins_);
    builder.buildTemplate(tmpl);
    tree.roots_ = std::move(builder.roots());
    return tree;
}

// Moving keeps originOf working: the map's keys are object addresses, and moving the shared
// pointers leaves the objects where they are.
DetachedTree::DetachedTree(DetachedTree&&) noexcept = default;
DetachedTree& DetachedTree::operator=(DetachedTree&&) noexcept = default;
DetachedTree::~DetachedTree() = default;

const ObjectOrigin* DetachedTree::originOf(const SceneObject& object) const {
    auto it = origins_.find(&object);
    return it == origins_.end() ? nullptr : &it->second;
}

} // namespace engine

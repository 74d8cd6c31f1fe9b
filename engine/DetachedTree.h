#pragma once
// Objects built from the data form for inspection, off to the side of the world: the scene
// builder sets every authored field and resolves every reference exactly as a scene load or a
// spawn would, but nothing is put in the world and no component runs any step (no created, no
// first run). Each object also keeps where it is authored, so a check can name it the way a
// load fault does. Freed with the tree. --validate reads the data through these.

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

class SceneObject;
class Template;
class World;

/// The file that authors an object (a placed template's own file for the objects inside it)
/// and the object's path of names inside that file.
struct ObjectOrigin {
    std::string file;
    std::string path;
};

class DetachedTree {
public:
    /// Every object of a scene ({"objects": [...]}), built as World::loadScene builds it; the
    /// templates its fields name are built once too, except those in `checkedAlone` (template
    /// files a caller checks on their own, so that their faults do not stop this build before
    /// the scene's own). Throws the LoadError the load would throw.
    static DetachedTree fromScene(World& world, const nlohmann::json& scene, const std::string& file,
                                  const std::unordered_set<std::string>* checkedAlone = nullptr);
    /// The scene file at a path under the assets folder.
    static DetachedTree fromScene(World& world, const std::string& file, const std::unordered_set<std::string>* checkedAlone = nullptr);
    /// The object of a template, built as World::spawn builds it.
    static DetachedTree fromTemplate(World& world, const Template& tmpl);

    DetachedTree(DetachedTree&&) noexcept;
    DetachedTree& operator=(DetachedTree&&) noexcept;
    ~DetachedTree();

    /// The scene's or the template's file.
    const std::string& file() const { return file_; }
    const std::vector<std::shared_ptr<SceneObject>>& roots() const { return roots_; }
    /// Where `object` is authored; null for an object that is not of this tree.
    const ObjectOrigin* originOf(const SceneObject& object) const;

private:
    DetachedTree() = default;

    std::string file_;
    std::vector<std::shared_ptr<SceneObject>> roots_;
    std::unordered_map<const SceneObject*, ObjectOrigin> origins_;
};

} // namespace engine

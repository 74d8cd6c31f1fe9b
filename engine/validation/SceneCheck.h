#pragma once
// One scene of scenes.json as the --validate checks see it: the objects the scene builder built
// for it off to the side (DetachedTree: every field set, every reference resolved, no component
// run), the templates its fields name, built the same way when a check asks, and the list of
// fault lines the checks add to.
//
// A fault line is "<file>: object '<path>': <what is wrong>", where the file is the one that
// authors the object (a template's own file for objects inside it), as in a load fault.

#include "engine/DetachedTree.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

class SceneObject;
class Template;
class World;

class SceneCheck {
public:
    SceneCheck(World& world, const DetachedTree& scene, std::vector<std::string>& faults);
    SceneCheck(const SceneCheck&) = delete;
    SceneCheck& operator=(const SceneCheck&) = delete;

    World& world() const { return world_; }
    /// The scene's file.
    const std::string& file() const { return scene_.file(); }
    const std::vector<std::shared_ptr<SceneObject>>& roots() const { return scene_.roots(); }

    /// The object of a template, built off to the side as a spawn would build it; built once per
    /// scene check. Throws the LoadError the spawn would throw.
    const SceneObject& build(const Template& tmpl);

    /// The path of `object` inside the file that authors it.
    const std::string& pathOf(const SceneObject& object) const;
    /// Adds "<file>: object '<path>': <what>" for an object of the scene or of a built template.
    void fault(const SceneObject& at, const std::string& what);
    /// Adds "<scene file>: <what>".
    void sceneFault(const std::string& what);
    /// Adds a whole line, unless it is already among the faults (a template placed or named
    /// twice reports each of its faults once).
    void add(std::string line);

    /// What several checks read of the scene: a T made from this check on first use, then kept
    /// for the rest of it. T has a constructor T(SceneCheck&).
    template <class T> const T& facts() {
        auto it = facts_.find(std::type_index(typeid(T)));
        if (it == facts_.end()) {
            std::shared_ptr<const void> made = std::make_shared<const T>(*this);
            it = facts_.emplace(std::type_index(typeid(T)), std::move(made)).first;
        }
        return *static_cast<const T*>(it->second.get());
    }

private:
    const ObjectOrigin& originOf(const SceneObject& object) const;

    World& world_;
    const DetachedTree& scene_;
    std::vector<std::string>& faults_;
    std::unordered_map<std::string, DetachedTree> templates_; // by template file
    // After the templates: facts may point into them, so they go first.
    std::unordered_map<std::type_index, std::shared_ptr<const void>> facts_;
};

/// One check of the authored data, run on every scene that builds.
using SceneValidator = std::function<void(SceneCheck& scene)>;

/// The validators --validate runs, in the order added. Each layer adds its own.
class ValidatorList {
public:
    /// `name` ("game state keys") stands in the line of an exception that escapes the check;
    /// std::invalid_argument for an empty check or a name already in the list.
    void add(std::string name, SceneValidator check);
    /// A layer's table of checks, in order: {{"game state keys", checkStateKeys}, ...}.
    void add(std::initializer_list<std::pair<std::string, SceneValidator>> checks);
    /// Every validator on the scene in turn. An exception escaping one adds its message as one
    /// more fault line; the others still run.
    void run(SceneCheck& scene) const;

private:
    struct Entry {
        std::string name;
        SceneValidator check;
    };
    std::vector<Entry> entries_;
};

} // namespace engine

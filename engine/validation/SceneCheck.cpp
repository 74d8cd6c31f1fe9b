/*
 * Collects the faults that a list of named checks finds in a loaded scene and in the templates
 * those checks build. A check reports against an object, whose origin supplies the file and path
 * for the message. Built templates are kept for the life of the SceneCheck, so faults on their
 * objects can be traced as well.
 */
#include "engine/validation/SceneCheck.h"

#include "engine/Assets.h"
#include "engine/SceneObject.h"

#include <algorithm>
#include <stdexcept>

namespace engine {

SceneCheck::SceneCheck(World& world, const DetachedTree& scene, std::vector<std::string>& faults)
    : world_(world), scene_(scene), faults_(faults) {}

const SceneObject& SceneCheck::build(const Template& tmpl) {
    // The cache is keyed by path, so asking for the same template again returns the same root
    // object, not a fresh copy.
    auto it = templates_.find(tmpl.path());
    if (it == templates_.end()) it = templates_.emplace(tmpl.path(), DetachedTree::fromTemplate(world_, tmpl)).first;
    return *it->second.roots().front();
}

const ObjectOrigin& SceneCheck::originOf(const SceneObject& object) const {
    if (const ObjectOrigin* o = scene_.originOf(object)) return *o;
    for (const auto& [file, tree] : templates_)
        if (const ObjectOrigin* o = tree.originOf(object)) return *o;
    throw std::logic_error("'" + object.name() + "' is not an object of " + scene_.file() + " or of a template built for its check");
}

const std::string& SceneCheck::pathOf(const SceneObject& object) const { return originOf(object).path; }

void SceneCheck::fault(const SceneObject& at, const std::string& what) {
    const ObjectOrigin& o = originOf(at);
    add(o.file + ": object '" + o.path + "': " + what);
}

void SceneCheck::sceneFault(const std::string& what) { add(file() + ": " + what); }

void SceneCheck::add(std::string line) {
    // An identical line is recorded once, so a fault met repeatedly does not flood the list;
    // first-seen order is kept.
    if (std::find(faults_.begin(), faults_.end(), line) == faults_.end()) faults_.push_back(std::move(line));
}

void ValidatorList::add(std::string name, SceneValidator check) {
    if (!check) throw std::invalid_argument("validator '" + name + "' has no check");
    for (const Entry& e : entries_)
        if (e.name == name) throw std::invalid_argument("a second validator named '" + name + "'");
    entries_.push_back({std::move(name), std::move(check)});
}

void ValidatorList::add(std::initializer_list<std::pair<std::string, SceneValidator>> checks) {
    // Entries are added one by one: if a later one throws for a duplicate name, the earlier ones
    // stay registered.
    for (const auto& [name, check] : checks) add(name, check);
}

void ValidatorList::run(SceneCheck& scene) const {
    for (const Entry& e : entries_) {
        // An exception ends only the check that threw it, and faults it had already added remain.
        // LoadError is caught first to keep its message free of the check's name.
        try {
            e.check(scene);
        } catch (const LoadError& error) {
            scene.add(error.what()); // a template that does not build: its own line, as a load gives it
        } catch (const std::exception& error) {
            scene.add(scene.file() + ": check '" + e.name + "' stopped: " + error.what());
        }
    }
}

} // namespace engine

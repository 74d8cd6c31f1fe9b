#pragma once
// Small queries over built object trees for the --validate checks. "Active" means active in
// the hierarchy; walks go depth first in child order, as the world's own finds do.

#include "engine/SceneObject.h"

#include <any>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine::validation {

/// `fn` on `root` and every object under it, active or not.
inline void forEachObject(const SceneObject& root, const std::function<void(const SceneObject&)>& fn) {
    fn(root);
    for (std::size_t i = 0; i < root.transform().childCount(); ++i) forEachObject(root.transform().child(i).object(), fn);
}

/// The first object at or under `root`, active or not, that passes `test`; null when none does.
inline const SceneObject* findObject(const SceneObject& root, const std::function<bool(const SceneObject&)>& test) {
    if (test(root)) return &root;
    for (std::size_t i = 0; i < root.transform().childCount(); ++i)
        if (const SceneObject* found = findObject(root.transform().child(i).object(), test)) return found;
    return nullptr;
}

/// Every object at or under `root` that has a T (once per object, however many it has).
template <class T> std::vector<const SceneObject*> objectsWith(const SceneObject& root, bool activeOnly) {
    std::vector<const SceneObject*> out;
    forEachObject(root, [&](const SceneObject& o) {
        if ((!activeOnly || o.activeInHierarchy()) && o.find<T>()) out.push_back(&o);
    });
    return out;
}

/// The same over several roots, in their order.
template <class T> std::vector<const SceneObject*> objectsWith(const std::vector<std::shared_ptr<SceneObject>>& roots, bool activeOnly) {
    std::vector<const SceneObject*> out;
    for (const auto& r : roots) {
        auto part = objectsWith<T>(*r, activeOnly);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

/// The first direct child of that name, or null.
inline const SceneObject* childNamed(const SceneObject& o, std::string_view name) {
    for (std::size_t i = 0; i < o.transform().childCount(); ++i)
        if (o.transform().child(i).object().name() == name) return &o.transform().child(i).object();
    return nullptr;
}

/// The built value of a registered field, by name: for the fields a class keeps to itself.
template <class T> T fieldValue(const Object& o, const std::string& name) {
    const FieldInfo* f = o.classInfo().findField(name);
    if (!f || !f->get) throw std::logic_error(o.classInfo().name() + " has no readable field '" + name + "'");
    return std::any_cast<T>(f->get(o));
}

} // namespace engine::validation

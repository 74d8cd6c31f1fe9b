#pragma once
// A scene object: name, tag, layer, active flag, a transform with ordered children, and the
// components it owns. Created by World (scene loads, spawns, createObject); never by hand.

#include "engine/ClassRegistry.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace engine {

class Component;
class Template;
class World;

namespace detail {

/// dynamic_cast<T*> of a component, with the answer remembered per dynamic class. The scans of
/// an object's components (find, findAll, findInChildren) run every frame, and the runtime's
/// cast compares class names up the inheritance tree on every call. A constructed component's
/// class never changes and its T part always lies at the same distance from its Component part,
/// so the distance (or "not a T") found once for a class serves every later component of it.
/// Components under construction or destruction are never in an object's list. A slot another
/// class took over is simply asked again.
template <class T> struct CastMemo {
    static constexpr std::size_t kSlots = 32;
    static constexpr std::intptr_t kNotA = INTPTR_MIN;
    const std::type_info* type[kSlots] = {};
    std::intptr_t offset[kSlots] = {};
};

template <class T, class C> T* componentAs(C* c) {
    if (!c) return nullptr;
    static thread_local CastMemo<T> memo;
    const std::type_info* type = &typeid(*c);
    const std::size_t slot = (reinterpret_cast<std::uintptr_t>(type) >> 4) % CastMemo<T>::kSlots;
    const auto from = reinterpret_cast<std::intptr_t>(c);
    if (memo.type[slot] != type) {
        T* t = dynamic_cast<T*>(c);
        memo.type[slot] = type;
        memo.offset[slot] = t ? reinterpret_cast<std::intptr_t>(t) - from : CastMemo<T>::kNotA;
        return t;
    }
    const std::intptr_t offset = memo.offset[slot];
    return offset == CastMemo<T>::kNotA ? nullptr : reinterpret_cast<T*>(from + offset);
}

} // namespace detail

class SceneObject final : public Object, public std::enable_shared_from_this<SceneObject> {
    IRONROAD_CLASS(SceneObject, Object)
public:
    explicit SceneObject(World& world, std::string name = "Object");
    ~SceneObject() override;
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    World& world() const { return world_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool hasTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int l) { layer_ = l; }

    bool activeSelf() const { return active_; }
    /// Active itself and every ancestor active. Remembered until an object of its world is
    /// switched on or off or changes parent, so reading it every frame does not walk the chain.
    bool activeInHierarchy() const;
    /// Switching on creates (first time) and enables its components; switching off disables them.
    void setActive(bool active);

    /// Destroy requested (it goes at the end of the frame, or after its delay).
    bool destroyRequested() const { return destroyRequested_; }
    /// Torn down: its components got their destroyed step; Refs to it read null once the frame ends.
    bool destroyed() const { return destroyed_; }
    /// Part of the world (a scene or the kept objects), not a scratch copy being built.
    bool inWorld() const { return attached_; }
    /// Kept when scenes load (it or its root was passed to World::keepAcrossLoads).
    bool keptAcrossLoads() const;

    /// Path of names from the scene root: "Root/Child/Leaf".
    std::string path() const;

    // Components.
    /// Adds a component of class T (created at once when the object is active).
    template <class T> T& add() { return static_cast<T&>(add(T::staticClass())); }
    Component& add(const ClassInfo& cls);
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }
    /// First component that is a T (or derives from it / implements it), or null.
    template <class T> T* find() const {
        for (auto& c : components_)
            if (auto* t = detail::componentAs<T>(c.get())) return t;
        return nullptr;
    }
    template <class T> void findAll(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (auto* t = detail::componentAs<T>(c.get())) out.push_back(t);
    }
    Component* find(const ClassInfo& cls) const;
    /// On this object or any descendant, depth first in child order.
    template <class T> T* findInChildren(bool includeInactive = false) const;
    template <class T> void findAllInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    /// On this object or any ancestor, nearest first.
    template <class T> T* findInParents() const;

    Ref<SceneObject> ref() { return Ref<SceneObject>(this); }

private:
    friend class World;
    friend class Transform;
    friend class SceneBuilder;
    // Below an object already known to be active in the hierarchy: only each one's own flag counts.
    template <class T> T* findInActiveTree(bool includeInactive) const;
    template <class T> void findAllInActiveTree(std::vector<T*>& out, bool includeInactive) const;

    World& world_;
    Transform transform_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool active_ = true;
    bool destroyRequested_ = false;
    bool keptAcrossLoads_ = false; // on roots only
    bool attached_ = false;
    bool destroyed_ = false;
    mutable bool activeInHierarchy_ = false; // valid while activeEpoch_ is the world's
    mutable std::uint64_t activeEpoch_ = 0;
    std::vector<std::shared_ptr<Component>> components_;
    // On the root of a template copy the world may reuse: the template's pool and the pools'
    // epoch it was made in (a scene load starts a new one).
    const Template* poolKey_ = nullptr;
    std::uint64_t poolEpoch_ = 0;
};

template <class T> T* SceneObject::findInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    return findInActiveTree<T>(includeInactive);
}

template <class T> T* SceneObject::findInActiveTree(bool includeInactive) const {
    if (T* t = find<T>()) return t;
    for (const auto& child : transform_.children_)
        if (includeInactive || child->active_)
            if (T* t = child->template findInActiveTree<T>(includeInactive)) return t;
    return nullptr;
}

template <class T> void SceneObject::findAllInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    findAllInActiveTree<T>(out, includeInactive);
}

template <class T> void SceneObject::findAllInActiveTree(std::vector<T*>& out, bool includeInactive) const {
    findAll<T>(out);
    for (const auto& child : transform_.children_)
        if (includeInactive || child->active_) child->template findAllInActiveTree<T>(out, includeInactive);
}

template <class T> T* SceneObject::findInParents() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (T* found = t->object().find<T>()) return found;
    return nullptr;
}

} // namespace engine

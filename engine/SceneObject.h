#pragma once
// A scene object: name, tag, layer, active flag, a transform with ordered children, and the
// components it owns. Created by World (scene loads, spawns, createObject); never by hand.

#include "engine/ClassRegistry.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Component;
class Template;
class World;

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
    /// Active itself and every ancestor active.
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
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T> void findAll(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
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
    World& world_;
    Transform transform_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool active_ = true;
    bool destroyRequested_ = false;
    bool keptAcrossLoads_ = false;  // on roots only
    bool attached_ = false;
    bool destroyed_ = false;
    std::vector<std::shared_ptr<Component>> components_;
    // On the root of a template copy the world may reuse: the template's pool and the pools'
    // epoch it was made in (a scene load starts a new one).
    const Template* poolKey_ = nullptr;
    std::uint64_t poolEpoch_ = 0;
};

template <class T>
T* SceneObject::findInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = find<T>()) return t;
    for (std::size_t i = 0; i < transform_.childCount(); ++i)
        if (T* t = transform_.child(i).object().findInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
void SceneObject::findAllInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    findAll<T>(out);
    for (std::size_t i = 0; i < transform_.childCount(); ++i)
        transform_.child(i).object().findAllInChildren<T>(out, includeInactive);
}

template <class T>
T* SceneObject::findInParents() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (T* found = t->object().find<T>()) return found;
    return nullptr;
}

} // namespace engine

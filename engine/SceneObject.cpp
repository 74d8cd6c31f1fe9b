/*
 * Answers activity, path and keep-across-loads questions by following parent transforms, and owns
 * the component list. Attached objects cache their hierarchy state under the world's epoch;
 * setActive advances that epoch, so every cached answer in the world lapses at once without
 * visiting descendants.
 */
#include "engine/SceneObject.h"

#include "engine/Component.h"
#include "engine/World.h"
#include "engine/WorldImpl.h"

#include <stdexcept>

namespace engine {

SceneObject::SceneObject(World& world, std::string name) : world_(world), transform_(*this), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

bool SceneObject::activeInHierarchy() const {
    // Objects being built (not in the world yet) get their flags and parents set directly:
    // they walk the chain every time.
    if (!attached_) {
        for (const Transform* t = &transform_; t; t = t->parent_)
            if (!t->owner_.active_) return false;
        return true;
    }
    const std::uint64_t epoch = world_.impl_->activeEpoch;
    // A stale answer asks the parent, which renews its own first; an object switched off itself
    // never asks.
    if (activeEpoch_ != epoch) {
        const Transform* parent = transform_.parent_;
        activeInHierarchy_ = active_ && (!parent || parent->owner_.activeInHierarchy());
        activeEpoch_ = epoch;
    }
    return activeInHierarchy_;
}

bool SceneObject::keptAcrossLoads() const {
    const Transform* t = &transform_;
    while (t->parent_) t = t->parent_;
    return t->owner_.keptAcrossLoads_;
}

void SceneObject::setActive(bool active) {
    if (active_ == active) return;
    // Must be read before the flag changes. Switching on below an inactive parent gives false both
    // times, so World is not told.
    const bool before = activeInHierarchy();
    active_ = active;
    ++world_.impl_->activeEpoch;
    const bool after = activeInHierarchy();
    if (before == after || !attached_ || destroyed_) return;
    if (after)
        world_.objectActivated(*this);
    else
        world_.objectDeactivated(*this);
}

std::string SceneObject::path() const {
    std::string p = name_;
    // Builds from the leaf upwards: "Leaf", "Child/Leaf", "Root/Child/Leaf".
    for (const Transform* t = transform_.parent_; t; t = t->parent_) p = t->owner_.name_ + "/" + p;
    return p;
}

Component& SceneObject::add(const ClassInfo& cls) {
    if (!cls.isA(Component::staticClass())) throw std::invalid_argument("'" + path() + "': " + cls.name() + " is not a component class");
    auto c = std::dynamic_pointer_cast<Component>(cls.create());
    if (!c) throw std::invalid_argument("'" + path() + "': " + cls.name() + " cannot be created (abstract or no default constructor)");
    // Owner and list entry are set before componentAdded, so whatever it runs can already reach
    // the component through its object.
    c->object_ = this;
    components_.push_back(c);
    world_.componentAdded(*c);
    return *c;
}

Component* SceneObject::find(const ClassInfo& cls) const {
    for (auto& c : components_)
        if (c->classInfo().isA(cls)) return c.get();
    return nullptr;
}

} // namespace engine

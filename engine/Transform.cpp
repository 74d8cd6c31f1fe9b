/*
 * Keeps an object's place as local position, rotation and scale, and derives its world values
 * through the parent chain. The place setters, local or world, all end in new local fields and a
 * call to markDirty, which bumps the version and flags the cached matrix; localToWorld rebuilds
 * that matrix when next asked. Points go through the matrix, while rotations and directions are
 * multiplied up the chain without it. The hierarchy methods work on the child lists, or on the
 * world's root lists for an object with no parent.
 */
#include "engine/Transform.h"

#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/WorldImpl.h"

#include <glm/gtc/matrix_transform.hpp>

#include <stdexcept>

namespace engine {

void Transform::markDirty() {
    ++version_;
    // A clean transform has clean ancestors, so a dirty one has dirty descendants already; and
    // when no version below it was read since it went dirty, theirs have moved on from every
    // value anyone saw: nothing to pass on.
    if (dirty_ && !versionRead_) return;
    dirty_ = true;
    versionRead_ = false;
    for (auto& c : children_) c->transform_.markDirty();
}

std::uint64_t Transform::version() const {
    // The chain up to the root is marked read, so the next change of any of them reaches this
    // transform again. The world matrix itself is left to whoever needs it.
    for (const Transform* t = this; t; t = t->parent_) t->versionRead_ = true;
    // Compare this for equality with an earlier reading; it does not count moves. Ten moves of a
    // parent with nothing read in between raise a child's version by one, as the last nine stop at
    // the parent.
    return version_;
}

const Mat4& Transform::localToWorld() const {
    // The recursion below cleans the ancestors before this transform, which keeps the rule
    // markDirty rests on. The reference returned is to the cache, so its contents change once a
    // later move is read.
    if (dirty_) {
        Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) * glm::scale(Mat4(1.0f), localScale_);
        world_ = parent_ ? parent_->localToWorld() * local : local;
        dirty_ = false;
    }
    return world_;
}

Mat4 Transform::worldToLocal() const { return glm::inverse(localToWorld()); }

void Transform::setLocalPosition(const Vec3& p) {
    localPosition_ = p;
    markDirty();
}
void Transform::setLocalRotation(const Quat& r) {
    localRotation_ = glm::normalize(r);
    markDirty();
}
void Transform::setLocalScale(const Vec3& s) {
    localScale_ = s;
    markDirty();
}
Vec3 Transform::localEuler() const { return toEuler(localRotation_); }
void Transform::setLocalEuler(const Vec3& degrees) { setLocalRotation(fromEuler(degrees)); }

Vec3 Transform::position() const { return Vec3(localToWorld()[3]); }
// Built from the rotations alone, not from the matrix, so scale in the chain has no effect on it.
// Nothing is cached: each call walks to the root.
Quat Transform::rotation() const { return parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_; }
Vec3 Transform::euler() const { return toEuler(rotation()); }
Vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void Transform::setPosition(const Vec3& p) {
    localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
    markDirty();
}
void Transform::setRotation(const Quat& r) {
    // World is parent times local, so local is the parent's inverse times world: under a parent
    // turned 90 degrees, a wanted 120 about the same axis is stored as 30.
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * r) : glm::normalize(r);
    markDirty();
}
void Transform::setEuler(const Vec3& degrees) { setRotation(fromEuler(degrees)); }
void Transform::setPositionAndRotation(const Vec3& p, const Quat& r) {
    if (parent_) {
        localPosition_ = parent_->inverseTransformPoint(p);
        localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * r);
    } else {
        localPosition_ = p;
        localRotation_ = glm::normalize(r);
    }
    markDirty();
}

Vec3 Transform::transformPoint(const Vec3& local) const { return Vec3(localToWorld() * Vec4(local, 1.0f)); }
Vec3 Transform::inverseTransformPoint(const Vec3& world) const { return Vec3(worldToLocal() * Vec4(world, 1.0f)); }
Vec3 Transform::transformDirection(const Vec3& local) const { return rotation() * local; }
Vec3 Transform::inverseTransformDirection(const Vec3& world) const { return glm::inverse(rotation()) * world; }
Vec3 Transform::forward() const { return rotation() * kForward; }
Vec3 Transform::right() const { return rotation() * kRight; }
Vec3 Transform::up() const { return rotation() * kUp; }

// The rotation carries no scale, so a local step of 1 moves 1 world unit even when the object is
// scaled by 2.
void Transform::translate(const Vec3& delta, bool local) { setPosition(position() + (local ? rotation() * delta : delta)); }

void Transform::rotate(const Vec3& eulerDegrees, bool world) {
    Quat q = fromEuler(eulerDegrees);
    if (world)
        setRotation(q * rotation());
    else
        setLocalRotation(localRotation_ * q);
}

void Transform::lookAt(const Vec3& worldTarget, const Vec3& up) {
    Vec3 d = worldTarget - position();
    // A target at the object's own position gives no direction to face, so the rotation stays as
    // it is.
    if (glm::length(d) < 1e-9f) return;
    setRotation(lookRotation(d, up));
}

bool Transform::setParent(Transform* newParent, bool keepWorld) {
    if (newParent == parent_) return true;
    // isChildOf is true for the transform itself too, so this refuses both self and descendants. A
    // cycle would make every loop up the parent chain endless.
    if (newParent && newParent->isChildOf(*this)) return false;
    if (newParent && &newParent->owner_.world_ != &owner_.world_) return false;
    World::Impl& w = *owner_.world_.impl_;
    return w.reparent(owner_, newParent, keepWorld);
}

Transform& Transform::child(std::size_t index) const {
    if (index >= children_.size())
        throw std::out_of_range("'" + owner_.path() + "' has " + std::to_string(children_.size()) + " children, no child " +
                                std::to_string(index));
    return children_[index]->transform_;
}

Transform* Transform::find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts are skipped, so "A//B" finds the same as "A/B", and an empty path gives this
        // transform itself. The first live child of a name is taken with no way back: a second "A"
        // is not tried when the first has no "B".
        if (part.empty()) continue;
        const Transform* next = nullptr;
        for (auto& c : at->children_)
            if (c->name_ == part && !c->destroyed_) {
                next = &c->transform_;
                break;
            }
        if (!next) return nullptr;
        at = next;
    }
    return const_cast<Transform*>(at);
}

int Transform::siblingIndex() const {
    if (parent_) {
        for (std::size_t i = 0; i < parent_->children_.size(); ++i)
            if (parent_->children_[i].get() == &owner_) return static_cast<int>(i);
        return -1;
    }
    return owner_.world_.impl_->rootIndex(owner_);
}

void Transform::setSiblingIndex(int index) {
    std::vector<std::shared_ptr<SceneObject>>* list = parent_ ? &parent_->children_ : owner_.world_.impl_->rootListOf(owner_);
    if (!list) return;
    auto it = std::find_if(list->begin(), list->end(), [&](auto& p) { return p.get() == &owner_; });
    if (it == list->end()) return;
    auto self = *it;
    list->erase(it);
    // The index counts in the list without this object: moving A of A, B, C to 2 leaves B, C and
    // gives B, C, A. An index of 9 is clamped to the same place, a negative one to the front.
    int clamped = std::clamp(index, 0, static_cast<int>(list->size()));
    list->insert(list->begin() + clamped, std::move(self));
}

bool Transform::isChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

} // namespace engine

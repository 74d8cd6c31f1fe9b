#pragma once
// Position, rotation and scale of a scene object relative to its parent, with world values
// through the parent chain and the ordered children.

#include "engine/Math.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

class SceneObject;

class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& object() const { return owner_; }

    // Local values (relative to the parent).
    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void setLocalPosition(const Vec3& p);
    void setLocalRotation(const Quat& r);
    void setLocalScale(const Vec3& s);
    Vec3 localEuler() const;
    void setLocalEuler(const Vec3& degrees);

    // World values.
    Vec3 position() const;
    Quat rotation() const;
    Vec3 euler() const;
    /// Scale along the object's own axes in world space (ignores shear).
    Vec3 lossyScale() const;
    void setPosition(const Vec3& p);
    void setRotation(const Quat& r);
    void setEuler(const Vec3& degrees);
    void setPositionAndRotation(const Vec3& p, const Quat& r);

    const Mat4& localToWorld() const;
    Mat4 worldToLocal() const;
    Vec3 transformPoint(const Vec3& local) const;
    Vec3 inverseTransformPoint(const Vec3& world) const;
    Vec3 transformDirection(const Vec3& local) const; ///< rotation only
    Vec3 inverseTransformDirection(const Vec3& world) const;
    Vec3 forward() const;
    Vec3 right() const;
    Vec3 up() const;

    /// Moves by `delta` in world space (or in the object's own axes when `local`).
    void translate(const Vec3& delta, bool local = false);
    /// Rotates by Euler degrees about the object's own axes (or the world's when `world`).
    void rotate(const Vec3& eulerDegrees, bool world = false);
    void lookAt(const Vec3& worldTarget, const Vec3& up = kUp);

    // Hierarchy.
    Transform* parent() const { return parent_; }
    /// Re-parents; keeps the world place unless keepWorld is false. Null makes it a root of the
    /// scene it belongs to. Refuses (returns false) to parent under itself or a descendant.
    bool setParent(Transform* newParent, bool keepWorld = true);
    std::size_t childCount() const { return children_.size(); }
    Transform& child(std::size_t index) const;
    /// Direct child by name, or a path of names "A/B/C"; null when absent.
    Transform* find(std::string_view path) const;
    int siblingIndex() const;
    void setSiblingIndex(int index);
    bool isChildOf(const Transform& ancestor) const; ///< true for itself too
    Transform& root();

    /// Bumped whenever this transform's world matrix may have changed (own or ancestor change);
    /// lets physics and rendering notice moves cheaply.
    std::uint64_t version() const;

private:
    friend class SceneObject;
    friend class World;
    friend class SceneBuilder;
    void markDirty();

    SceneObject& owner_;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<std::shared_ptr<SceneObject>> children_; // owning, in order
    mutable Mat4 world_{1.0f};
    mutable bool dirty_ = true;
    mutable bool versionRead_ = false; // a version of it or below was read since it last passed a change down
    std::uint64_t version_ = 1;
};

} // namespace engine

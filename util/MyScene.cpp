// Scene-tree helpers of My: subtree searches and operations, visibility, turning.

#include "util/My.h"

#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/camera/Camera.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace ironroad {
namespace {

using engine::SceneObject;
using engine::Transform;
using engine::Vec3;

// The queue is kept per thread so that a search made every frame allocates nothing once warm.
template <class Match> Transform* breadthFirst(Transform& parent, Match match) {
    // One queue serves all searches with the same Match type on a thread, so `match` must not
    // start such a search itself.
    thread_local std::vector<Transform*> queue;
    queue.clear();
    queue.push_back(&parent);
    // Walks by index because push_back can move the queue's storage. Nothing is popped, so the
    // queue ends up holding each object reached so far.
    for (std::size_t head = 0; head < queue.size(); ++head) {
        Transform* t = queue[head];
        if (match(t->object())) return t;
        // Children go behind everything already waiting, so a match nearer the root wins over a
        // deeper one, even if the deeper one sits under an earlier sibling.
        for (std::size_t i = 0; i < t->childCount(); ++i) queue.push_back(&t->child(i));
    }
    return nullptr;
}

// Tests `t` itself, then each child's whole subtree in child order. With A holding B and C, and B
// holding D, the order is A, B, D, C.
template <class Match> void collectPreOrder(Transform& t, Match match, std::vector<Transform*>& out) {
    if (match(t.object())) out.push_back(&t);
    for (std::size_t i = 0; i < t.childCount(); ++i) collectPreOrder(t.child(i), match, out);
}

// Starts at the children, so `obj` is never in the result even when it matches.
template <class Match> std::vector<Transform*> collectBelow(Transform& obj, Match match) {
    std::vector<Transform*> out;
    for (std::size_t i = 0; i < obj.childCount(); ++i) collectPreOrder(obj.child(i), match, out);
    return out;
}

// Includes `t` itself and adds at most one component per object, the one `find` returns.
template <class C> void componentsPreOrder(const Transform& t, std::vector<C*>& out) {
    if (C* c = t.object().template find<C>()) out.push_back(c);
    for (std::size_t i = 0; i < t.childCount(); ++i) componentsPreOrder(t.child(i), out);
}

struct Box {
    Vec3 min, max;
    void grow(const Box& b) {
        min = glm::min(min, b.min);
        max = glm::max(max, b.max);
    }
};

// World bounds of a renderer: its mesh's box through the object's matrix (a point at the
// object's position when it draws nothing).
Box worldBounds(const engine::MeshRenderer& renderer) {
    const Transform& t = renderer.transform();
    const engine::Mesh* mesh = renderer.drawnMesh();
    if (!mesh) return {t.position(), t.position()};
    const engine::Mat4& m = t.localToWorld();
    // Starts inside out, so the first corner grown in sets both min and max.
    Box box{Vec3(INFINITY), Vec3(-INFINITY)};
    // The three low bits of `corner` choose max or min for x, y and z: corner 5 (binary 101) takes
    // max x, min y, max z. All eight are needed, since a rotation can make any of them the
    // outermost one.
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 local{(corner & 1) ? mesh->boundsMax.x : mesh->boundsMin.x, (corner & 2) ? mesh->boundsMax.y : mesh->boundsMin.y,
                         (corner & 4) ? mesh->boundsMax.z : mesh->boundsMin.z};
        // A w of 1 lets the matrix's translation take part.
        const Vec3 world = Vec3(m * engine::Vec4(local, 1.0f));
        box.grow({world, world});
    }
    return box;
}

// Inside or crossing every plane: the box's corner farthest along each plane's normal is on
// the inner side.
bool touchesPlanes(const Box& box, const engine::Plane planes[6]) {
    for (int i = 0; i < 6; ++i) {
        const engine::Plane& p = planes[i];
        // If even this corner is behind the plane, the whole box is. With normal (1, 0, 0) and
        // distance 2, a box whose max x is -3 gives -3 + 2 = -1 and is rejected.
        const Vec3 far{p.normal.x >= 0 ? box.max.x : box.min.x, p.normal.y >= 0 ? box.max.y : box.min.y,
                       p.normal.z >= 0 ? box.max.z : box.min.z};
        if (glm::dot(p.normal, far) + p.distance < 0) return false;
    }
    // Errs toward visible: a box outside the volume but not wholly behind any single plane still
    // passes.
    return true;
}

// Without a world the frame time is 0, which makes LookAtSmooth blend by nothing.
float frameSeconds() {
    engine::World* world = engine::World::currentOrNull();
    return world ? world->time().delta() : 0.0f;
}

} // namespace

// --- subtree search ---------------------------------------------------------------------------

Transform* My::FindChildByName(Transform& Parent, std::string_view Name) {
    // Parent is tested first and can be the result despite the method's name; null means no match.
    return breadthFirst(Parent, [&](const SceneObject& o) { return o.name() == Name; });
}

Transform* My::FindChildByTag(Transform& Parent, std::string_view Tag) {
    return breadthFirst(Parent, [&](const SceneObject& o) { return o.tag() == Tag; });
}

// Searches the full depth below `obj` but leaves `obj` out; FindChildrenByNameRecursion differs
// only in testing `obj` as well.
std::vector<Transform*> My::FindChildrenByName(Transform& obj, std::string_view Name) {
    return collectBelow(obj, [&](const SceneObject& o) { return o.name() == Name; });
}

std::vector<Transform*> My::FindChildrenByNameRecursion(Transform& obj, std::string_view Name) {
    std::vector<Transform*> out;
    collectPreOrder(
        obj, [&](const SceneObject& o) { return o.name() == Name; }, out);
    return out;
}

// `Name` is compared with the tag here, not with the object's name.
std::vector<Transform*> My::FindChildrenByTag(Transform& obj, std::string_view Name) {
    return collectBelow(obj, [&](const SceneObject& o) { return o.tag() == Name; });
}

std::vector<Transform*> My::FindChildrenByTagRecursion(Transform& obj, std::string_view Name) {
    std::vector<Transform*> out;
    collectPreOrder(
        obj, [&](const SceneObject& o) { return o.tag() == Name; }, out);
    return out;
}

// --- subtree operations -----------------------------------------------------------------------

void My::SetLayerRecursively(SceneObject& obj, int newLayer) {
    obj.setLayer(newLayer);
    Transform& t = obj.transform();
    for (std::size_t i = 0; i < t.childCount(); ++i) SetLayerRecursively(t.child(i).object(), newLayer);
}

// The body of `obj` itself, if it has one, comes first in the list.
std::vector<engine::RigidBody*> My::GetRigidBodyRecursively(SceneObject& obj) {
    std::vector<engine::RigidBody*> out;
    componentsPreOrder(obj.transform(), out);
    return out;
}

std::vector<engine::MeshRenderer*> My::GetMeshRendererRecursively(Transform& obj) {
    std::vector<engine::MeshRenderer*> out;
    componentsPreOrder(obj, out);
    return out;
}

// --- visibility -------------------------------------------------------------------------------

bool My::IsVisible(SceneObject& target) {
    engine::World* world = engine::World::currentOrNull();
    engine::Camera* camera = world ? engine::Camera::main(*world) : nullptr;
    if (!camera) throw std::invalid_argument("My.IsVisible: there is no main camera");
    return IsVisible(target, *camera);
}

// Tests bounds against the camera's volume only, so an object hidden behind another one still
// counts as visible.
bool My::IsVisible(SceneObject& target, const engine::Camera& camera) {
    engine::Plane planes[6];
    camera.viewVolumePlanes(planes);
    Box box;
    // A renderer on the target decides alone; its children are then not looked at.
    if (const auto* own = target.find<engine::MeshRenderer>()) {
        box = worldBounds(*own);
    } else {
        // The box starts as the target's own position, so an object with no renderers below it is
        // tested as a point. That position stays in the box however far away the children are.
        const Vec3 p = target.transform().position();
        box = {p, p};
        thread_local std::vector<engine::MeshRenderer*> renderers; // reused: no allocation once warm
        renderers.clear();
        target.findAllInChildren(renderers, false);
        for (const engine::MeshRenderer* r : renderers) box.grow(worldBounds(*r));
    }
    return touchesPlanes(box, planes);
}

// --- turning ----------------------------------------------------------------------------------

Transform& My::LookAtSmooth(Transform& Object, const Transform& Target, float SmoothSpeed) {
    return LookAtSmooth(Object, Target.position(), SmoothSpeed);
}

// Turns Object part of the way toward Point, so it is meant to be called each frame. Each call
// covers a share of the angle still left, so the turn slows as it nears the end.
Transform& My::LookAtSmooth(Transform& Object, const Vec3& Point, float SmoothSpeed) {
    const Vec3 direction = Point - Object.position();
    // No direction to look along when the point is where the object stands.
    if (glm::dot(direction, direction) < 1e-10f) return Object;
    const engine::Quat r0 = Object.rotation();
    engine::Quat r1 = engine::lookRotation(direction, engine::kUp);
    // The share to cover: a frame of 0.02 s at a speed of 5 gives 0.1. From 1 upward the turn is
    // finished in one call; a negative or NaN share leaves the rotation where it is.
    float t = frameSeconds() * SmoothSpeed;
    t = std::isnan(t) || t < 0 ? 0 : (t > 1 ? 1 : t);
    // q and -q are the same rotation: blend toward the nearer one, or the blend could pass
    // through a zero quaternion.
    if (glm::dot(r0, r1) < 0) r1 = -r1;
    // A weighted sum of two unit quaternions is usually shorter than one, hence the normalize
    // before it is set.
    engine::Quat q = r0 * (1 - t) + r1 * t;
    Object.setRotation(glm::normalize(q));
    return Object;
}

} // namespace ironroad

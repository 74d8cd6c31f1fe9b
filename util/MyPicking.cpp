// Picking helpers of My: the scene object under the pointer or a screen point.

#include "util/My.h"

#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/camera/Camera.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsModule.h"

#include <stdexcept>
#include <string>

namespace ironroad {
namespace {

// Written to the caller's point on each path that ends without a hit, so the point never keeps a
// value from an earlier cast.
const engine::Vec3 kMissPoint{-1000, -1000, -1000};

// Throws when there is no world or the world has no main camera, so the overloads built on it fail
// before they look at the pointer or the physics.
const engine::Camera& mainCamera() {
    const engine::World* world = engine::World::currentOrNull();
    const engine::Camera* camera = world ? engine::Camera::main(*world) : nullptr;
    if (!camera) throw std::invalid_argument("My.RayCast: there is no main camera");
    return *camera;
}

// The pointer's position, or false when the world reads no input.
bool pointerPosition(engine::Vec2& out) {
    engine::World* world = engine::World::currentOrNull();
    const engine::Input* input = world ? world->module<engine::Input>() : nullptr;
    if (!input) return false;
    out = input->pointerPosition();
    return true;
}

// Shared end of all the RayCast overloads; `point` may be null when the caller wants only the
// object. The miss point goes in first, so the early returns below need not set it.
engine::SceneObject* cast(const engine::Camera& camera, const engine::Vec2& screen, engine::Vec3* point) {
    if (point) *point = kMissPoint;
    engine::World* world = engine::World::currentOrNull();
    engine::PhysicsModule* physics = world ? world->module<engine::PhysicsModule>() : nullptr;
    if (!physics) return nullptr; // nothing to hit
    const engine::Ray ray = camera.screenPointToRay(screen);
    engine::RaycastHit hit;
    if (!physics->raycast(ray.origin, ray.direction, engine::PhysicsModule::kUnlimited, physics->defaultRaycastMask(), hit)) return nullptr;
    if (point) *point = hit.point;
    return hit.object;
}

// Without input the cast is never reached, so the miss point has to be set here as well.
engine::SceneObject* castAtPointer(const engine::Camera& camera, engine::Vec3* point) {
    engine::Vec2 screen;
    if (!pointerPosition(screen)) {
        if (point) *point = kMissPoint;
        return nullptr;
    }
    return cast(camera, screen, point);
}

} // namespace

engine::SceneObject* My::RayCast() { return castAtPointer(mainCamera(), nullptr); }

// Works without a main camera, since the caller brings its own.
engine::SceneObject* My::RayCast(const engine::Camera& Cam) { return castAtPointer(Cam, nullptr); }

// Only x and y of ScreenPoint are used; its z is dropped.
engine::SceneObject* My::RayCast(const engine::Vec3& ScreenPoint) { return cast(mainCamera(), {ScreenPoint.x, ScreenPoint.y}, nullptr); }

engine::SceneObject* My::RayCast(engine::Vec3* point) { return castAtPointer(mainCamera(), point); }

engine::SceneObject* My::RayCast(const engine::Vec3& ScreenPoint, engine::Vec3* point) {
    return cast(mainCamera(), {ScreenPoint.x, ScreenPoint.y}, point);
}

} // namespace ironroad

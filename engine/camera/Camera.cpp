/*
 * Turns the object's position and rotation plus the current screen size into view and projection
 * matrices, and maps points between screen pixels and world space. Nothing is cached: the
 * transform and the screen are read on each call, so a result goes stale once either changes.
 * While enabled, a camera sits in its world's live list, which main() scans in place of the scene.
 */
#include "engine/camera/Camera.h"

#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/World.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

void Camera::bind(ClassBuilder<Camera>& c) {
    c.field("fieldOfView", &Camera::fieldOfView);
    c.field("orthographic", &Camera::orthographic);
    c.field("orthographicSize", &Camera::orthographicSize);
    c.field("nearPlane", &Camera::nearPlane);
    c.field("farPlane", &Camera::farPlane);
    c.field("background", &Camera::background);
}

Camera::~Camera() { leaveLiveList(); }
void Camera::onEnabled() {
    world().live<Camera>().add(this);
    listed_ = true;
}
void Camera::onDisabled() { leaveLiveList(); }
void Camera::onDestroyed() { leaveLiveList(); }
void Camera::leaveLiveList() {
    // Disabling, destruction and the destructor all lead here; the flag lets only the first of
    // them reach world() and makes the rest do nothing.
    if (listed_) world().live<Camera>().remove(this);
    listed_ = false;
}

Camera* Camera::main(const World& world) {
    Camera* first = nullptr;
    for (const auto& e : world.live<Camera>().entries()) {
        Camera* cam = e.item;
        if (!cam->activeAndEnabled()) continue;
        // A tagged camera wins at once, even over an untagged one enabled earlier; the first
        // untagged one is only the fallback.
        if (cam->object().hasTag("MainCamera")) return cam;
        if (!first) first = cam;
    }
    return first;
}

namespace {

float tanHalfFov(float fovDegrees) {
    // The tangent has no bound as the half angle nears 90 degrees, so the full angle stops at 179.
    // An angle of 60 gives tan(30) = 0.577.
    float fov = std::clamp(fovDegrees, 0.01f, 179.0f);
    return std::tan(glm::radians(fov) * 0.5f);
}

} // namespace

Mat4 Camera::viewMatrix() const {
    const Transform& t = transform();
    Mat4 eye = glm::translate(Mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
    return glm::inverse(eye);
}

Mat4 Camera::projectionMatrix() const {
    float aspect = world().screen().aspect();
    // A near plane of zero breaks perspective depth and equal planes divide by zero, so near is at
    // least 0.0001 and far at least near + 0.001.
    float nearZ = std::max(nearPlane, 1e-4f);
    float farZ = std::max(farPlane, nearZ + 1e-3f);
    if (orthographic) {
        float h = orthographicSize;
        return glm::orthoLH_NO(-h * aspect, h * aspect, -h, h, nearZ, farZ);
    }
    return glm::perspectiveLH_NO(glm::radians(std::clamp(fieldOfView, 0.01f, 179.0f)), aspect, nearZ, farZ);
}

Ray Camera::screenPointToRay(const Vec2& px) const {
    const Transform& t = transform();
    const Screen& screen = world().screen();
    float w = static_cast<float>(screen.width());
    float h = static_cast<float>(screen.height());
    // Pixel y grows downward but view y grows upward, hence the opposite signs. On an 800 x 600
    // screen, pixel (600, 150) becomes (0.5, 0.5). A screen without size maps to the centre.
    float ndcX = w > 0 ? 2.0f * px.x / w - 1.0f : 0.0f;
    float ndcY = h > 0 ? 1.0f - 2.0f * px.y / h : 0.0f;
    float aspect = screen.aspect();
    Quat rot = t.rotation();
    Ray ray;
    if (orthographic) {
        Vec3 local{ndcX * orthographicSize * aspect, ndcY * orthographicSize, 0};
        ray.origin = t.position() + rot * local;
        ray.direction = glm::normalize(rot * kForward);
    } else {
        float th = tanHalfFov(fieldOfView);
        // This point lies on the plane one unit ahead of the eye. At 90 degrees th is 1, so the
        // top edge of the screen is one unit up.
        Vec3 local{ndcX * th * aspect, ndcY * th, 1.0f};
        ray.origin = t.position();
        ray.direction = glm::normalize(rot * local);
    }
    return ray;
}

Vec3 Camera::worldToScreenPoint(const Vec3& point) const {
    const Transform& t = transform();
    Vec3 local = glm::inverse(t.rotation()) * (point - t.position());
    const Screen& screen = world().screen();
    float w = static_cast<float>(screen.width());
    float h = static_cast<float>(screen.height());
    float aspect = screen.aspect();
    float ndcX = 0, ndcY = 0;
    if (orthographic) {
        float size = std::max(orthographicSize, 1e-6f);
        ndcX = local.x / (size * aspect);
        ndcY = local.y / size;
    } else {
        float th = tanHalfFov(fieldOfView);
        // Points on the eye plane have no projection; keep the division finite.
        float z = std::abs(local.z) < 1e-6f ? (local.z < 0 ? -1e-6f : 1e-6f) : local.z;
        ndcX = local.x / (z * th * aspect);
        ndcY = local.y / (z * th);
    }
    return {(ndcX + 1.0f) * 0.5f * w, (1.0f - ndcY) * 0.5f * h, local.z};
}

float Camera::pixelsPerUnitAt(float z) const {
    float h = static_cast<float>(world().screen().height());
    if (orthographic) return h / (2.0f * std::max(orthographicSize, 1e-6f));
    // At or behind the eye the formula below would divide by zero or turn negative.
    if (z <= 1e-6f) return 0;
    // The divisor is the world height visible at depth z: at 90 degrees and z = 10 it is 20 units,
    // so 600 pixels give 30 per unit.
    return h / (2.0f * z * tanHalfFov(fieldOfView));
}

void Camera::viewVolumePlanes(Plane out[6]) const {
    // Rows of the view-projection matrix combined (Gribb & Hartmann); glm is column-major.
    Mat4 m = projectionMatrix() * viewMatrix();
    auto row = [&m](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // Clip space keeps -w <= x <= w, so w + x >= 0 is the left plane and w - x >= 0 the right. The
    // near plane r3 + r2 relies on clip z starting at -1, as projectionMatrix() gives it.
    Vec4 planes[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i) {
        Vec3 n(planes[i]);
        float len = glm::length(n);
        if (len <= 0) len = 1;
        out[i].normal = n / len;
        // The distance is divided by the same length as the normal, so that the plane equation
        // yields world units.
        out[i].distance = planes[i].w / len;
    }
}

} // namespace engine

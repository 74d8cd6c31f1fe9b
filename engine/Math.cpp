#include "engine/Math.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
constexpr float kDeg = 180.0f / 3.14159265358979323846f;
constexpr float kRad = 3.14159265358979323846f / 180.0f;

float wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r = 0; // -1e-8 + 360 rounds to 360
    return r;
}
} // namespace

Quat fromEuler(const Vec3& degrees) {
    // Roll (z) first, then pitch (x), then yaw (y): q = yaw * pitch * roll.
    Quat qx = glm::angleAxis(degrees.x * kRad, kRight);
    Quat qy = glm::angleAxis(degrees.y * kRad, kUp);
    Quat qz = glm::angleAxis(degrees.z * kRad, kForward);
    return glm::normalize(qy * qx * qz);
}

Vec3 toEuler(const Quat& q) {
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // m[col][row]; R = Ry * Rx * Rz gives R12 = -sin(pitch).
    float sp = std::clamp(-m[2][1], -1.0f, 1.0f);
    float pitch = std::asin(sp);
    float yaw, roll;
    if (std::abs(sp) < 0.99999f) {
        yaw = std::atan2(m[2][0], m[2][2]);
        roll = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: only yaw + roll is defined; put it all in yaw.
        yaw = std::atan2(-m[0][2], m[0][0]);
        roll = 0;
    }
    return {wrap360(pitch * kDeg), wrap360(yaw * kDeg), wrap360(roll * kDeg)};
}

Quat lookRotation(const Vec3& forward, const Vec3& up) {
    float len = glm::length(forward);
    if (!(len > 1e-6f)) return Quat(1, 0, 0, 0);
    Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // Forward parallel to up: any right-angle axis will do.
        r = glm::cross(std::abs(f.y) < 0.9f ? kUp : kForward, f);
    }
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

float angleBetween(const Vec3& a, const Vec3& b) {
    float la = glm::length(a), lb = glm::length(b);
    if (la < 1e-12f || lb < 1e-12f) return 0;
    float c = std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f);
    return std::acos(c) * kDeg;
}

Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    Vec3 d = target - current;
    float dist = glm::length(d);
    if (dist <= maxDelta || dist < 1e-12f) return target;
    return current + d / dist * maxDelta;
}

Quat rotateTowards(const Quat& current, const Quat& target, float maxDegrees) {
    float d = glm::clamp(std::abs(glm::dot(current, target)), 0.0f, 1.0f);
    float angle = 2.0f * std::acos(d) * kDeg;
    if (angle <= maxDegrees || angle < 1e-6f) return target;
    return glm::normalize(glm::slerp(current, target, maxDegrees / angle));
}

} // namespace engine

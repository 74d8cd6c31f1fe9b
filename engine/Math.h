#pragma once
// Space conventions: y up, +z forward, +x right. Rotations are unit quaternions. Euler angles
// are in degrees: pitch about x, yaw about y, roll about z, applied roll, then pitch, then yaw;
// read back in [0, 360).

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kUp{0, 1, 0};
/// The rotation that turns nothing (w = 1).
inline constexpr Quat kIdentityRotation{1, 0, 0, 0};

/// Rotation from Euler degrees (x = pitch, y = yaw, z = roll).
Quat fromEuler(const Vec3& degrees);
/// Euler degrees of a rotation, each component in [0, 360).
Vec3 toEuler(const Quat& q);
/// Rotation that looks along `forward` with `up` as near to up as it can be.
Quat lookRotation(const Vec3& forward, const Vec3& up = kUp);
/// Angle between two vectors in degrees, 0..180.
float angleBetween(const Vec3& a, const Vec3& b);
/// Moves `current` toward `target` by at most maxDelta.
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta);
/// Rotates `current` toward `target` by at most maxDegrees.
Quat rotateTowards(const Quat& current, const Quat& target, float maxDegrees);

} // namespace engine

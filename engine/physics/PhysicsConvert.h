/*
 * Copies vectors, quaternions and poses component by component between the two libraries, and
 * turns a layer number into its filter bit.
 */
#pragma once
// Conversions between our maths types and Bullet's (internal to the physics layer).

#include "engine/Math.h"

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

namespace engine::physics {

inline btVector3 toBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion toBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline btTransform toBt(const Vec3& p, const Quat& q) { return btTransform(toBt(q), toBt(p)); }
inline Vec3 toVec3(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
// Our constructor takes w first, Bullet's takes it last.
inline Quat toQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// Masking keeps the shift defined: layer 32 wraps to bit 0.
inline std::uint32_t layerBit(int layer) { return 1u << (static_cast<unsigned>(layer) & 31u); }

} // namespace engine::physics

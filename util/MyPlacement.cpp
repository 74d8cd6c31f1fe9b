// Placement helpers of My: terrain normals, setting objects onto terrain or level geometry.

#include "util/My.h"

#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/terrain/Terrain.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ironroad {
namespace {

using engine::Transform;
using engine::Vec3;

float unitClamp(float v) { return std::isnan(v) || v < 0 ? 0.0f : (v > 1 ? 1.0f : v); }

engine::Terrain& activeTerrain(const char* member) {
    const engine::World* world = engine::World::currentOrNull();
    engine::Terrain* terrain = world ? engine::Terrain::active(*world) : nullptr;
    if (!terrain) throw std::invalid_argument(std::string("My.") + member + ": there is no active terrain");
    return *terrain;
}

} // namespace

// Shared with PlaceOnLevel: turns `transform` so that `normal` is its up and its forward stays
// as close as it can to where it looked.
void My::alignToNormal(Transform& transform, const Vec3& normal) {
    Vec3 f = transform.forward();
    Vec3 projected = f - normal * glm::dot(normal, f);
    // Looking straight along the normal: the object's own up, laid onto the surface, becomes
    // its forward (a zero forward would reset the rotation).
    if (glm::dot(projected, projected) < 1e-10f) {
        const Vec3 up = transform.up();
        projected = up - normal * glm::dot(normal, up);
    }
    transform.setRotation(engine::lookRotation(projected, normal));
}

Vec3 My::SampleNormal(const Vec3& position) { return SampleNormal(position, activeTerrain("SampleNormal")); }

Vec3 My::SampleNormal(const Vec3& position, const engine::Terrain& terrain) {
    const Vec3 corner = terrain.corner();
    const float u = unitClamp((position.x - corner.x) / terrain.size.x);
    const float v = unitClamp((position.z - corner.z) / terrain.size.y);
    return terrain.interpolatedNormal(u, v);
}

Transform& My::PlaceOnTerrain(Transform& transform, bool SetHeight) {
    return PlaceOnTerrain(transform, activeTerrain("PlaceOnTerrain"), SetHeight);
}

Transform& My::PlaceOnTerrain(Transform& transform, const engine::Terrain& terrain, bool SetHeight) {
    alignToNormal(transform, SampleNormal(transform.position(), terrain));
    if (SetHeight) {
        Vec3 p = transform.position();
        p.y = terrain.sampleHeight(p);
        transform.setPosition(p);
    }
    return transform;
}

Transform& My::PlaceOnLevel(Transform& transform, std::uint32_t TerrainMask, float Range, float NormalHeight, bool SetHeight,
                            bool SetAngles) {
    Vec3 p = transform.position();
    engine::World* world = engine::World::currentOrNull();
    engine::PhysicsModule* physics = world ? world->module<engine::PhysicsModule>() : nullptr;
    engine::RaycastHit hit;
    // An infinite range would cast from +inf to -inf, which meets nothing. The line spans twice
    // the reach and the physics layer casts at most 100 km, so 50 km each way (NaN still misses).
    constexpr float kLongestReach = 50000.0f;
    const Vec3 reach{0, std::clamp(Range, -kLongestReach, kLongestReach), 0};
    if (physics && physics->linecast(p + reach, p - reach, TerrainMask, hit)) {
        if (SetAngles) alignToNormal(transform, hit.normal);
        if (SetHeight) {
            p.y = hit.point.y;
            transform.setPosition(p);
        }
    } else {
        p.y = NormalHeight;
        transform.setPosition(p);
    }
    return transform;
}

} // namespace ironroad

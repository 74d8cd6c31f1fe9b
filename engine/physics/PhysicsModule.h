#pragma once
// The physics layer of a world: owns the Bullet world, simulates the RigidBody, collider and
// WheelCollider components of its world, reports their contacts and answers ray casts.
//
//   auto& physics = engine::PhysicsModule::install(world);   // or world.addModule(...)
//   engine::RaycastHit hit;
//   if (physics.raycast(origin, dir, 100, physics.defaultRaycastMask(), hit)) ...
//
// One physics step (physicsStep, once per fixed step, after the components' physics steps):
//   1. transforms moved by code since the last step move their colliders and kinematic bodies;
//      new, changed and removed components are taken in; kept forces are applied
//   2. Bullet steps once by the fixed step (scaled time already)
//   3. dynamic bodies write their pose back to their transforms
//   4. contacts: trigger pairs (exact overlap of the shapes) and collision pairs (touching
//      contact points) are compared with the previous step's; left / ended are reported first,
//      then entered / began, each pair once per change, to both sides.
//
// Pairs and the components that hear them: see Collider.h. A collider that is disabled (or whose
// object is deactivated) leaves its pairs: they are reported left / ended at the next step. A
// collider that is destroyed drops its pairs silently (the other side hears nothing).
//
// Layers: an object's layer (0..31). Two layers collide (and their triggers meet) unless the
// collision matrix says otherwise (all pairs collide by default). assets/physics.json, when
// present, sets it: {"gravity": [0, -9.81, 0], "ignore": [["Bullet", "Bullet"], ...],
// "raycastIgnore": ["Ignore Raycast"]}, layer names from layers.json.
// A body collides on its own object's layer; ray casts and triggers test each collider's layer.
//
// Queries see every change made before them (they bring colliders up to date first) and ignore
// triggers unless asked. Masks are bit masks of layers (bit n = layer n).

#include "engine/Math.h"
#include "engine/WorldModule.h"
#include "engine/physics/RaycastHit.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace engine {

class Assets;
class Collider;
class PhysicsSpace;
class World;

class PhysicsModule final : public WorldModule {
public:
    static constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
    static constexpr float kUnlimited = std::numeric_limits<float>::infinity();

    /// Default settings (gravity (0, -9.81, 0), every layer pair collides).
    PhysicsModule();
    /// Reads assets/physics.json of the world when there is one; LoadError when it is malformed.
    explicit PhysicsModule(World& world);
    ~PhysicsModule() override;
    PhysicsModule(const PhysicsModule&) = delete;
    PhysicsModule& operator=(const PhysicsModule&) = delete;

    /// The world's physics module, added (reading physics.json) when it has none.
    static PhysicsModule& install(World& world);

    /// Applies physics.json of these assets when present (LoadError naming the file and field).
    void loadSettings(Assets& assets);

    Vec3 gravity() const;
    void setGravity(const Vec3& g); ///< m/s^2, for every body with useGravity

    void setLayersCollide(int a, int b, bool collide);
    bool layersCollide(int a, int b) const;
    /// Every layer except those that ray casts skip by default ("raycastIgnore", and a layer
    /// named "Ignore Raycast").
    std::uint32_t defaultRaycastMask() const;
    void setDefaultRaycastMask(std::uint32_t mask);

    // --- queries ---------------------------------------------------------------------------
    /// Nearest collider along a ray within maxDistance metres (infinite: 100 km).
    /// `direction` need not be unit length; a zero direction hits nothing.
    bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, std::uint32_t layerMask, RaycastHit& hit,
                 bool includeTriggers = false);
    /// Every collider along the ray, nearest first, written over `hits` (its storage is reused).
    std::size_t raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, std::uint32_t layerMask,
                           std::vector<RaycastHit>& hits, bool includeTriggers = false);
    /// Nearest collider on the segment from `from` to `to`.
    bool linecast(const Vec3& from, const Vec3& to, std::uint32_t layerMask, RaycastHit& hit, bool includeTriggers = false);
    /// Colliders overlapping a sphere, in no particular order, written over `out`.
    std::size_t overlapSphere(const Vec3& center, float radius, std::uint32_t layerMask, std::vector<Collider*>& out,
                              bool includeTriggers = false);

    // --- counts, for tests and statistics ---------------------------------------------------
    std::size_t bodyCount() const;
    std::size_t colliderCount() const;
    std::size_t contactPairCount() const; ///< trigger and collision pairs after the last step
    std::uint64_t stepCount() const;

    /// The Bullet side (for the physics layer's own code and benchmarks).
    PhysicsSpace& space() { return *space_; }

    // --- WorldModule ----------------------------------------------------------------------
    void physicsStep(World& world, float dt) override;
    void sceneUnloading(World& world) override;
    void sceneLoaded(World& world) override;

private:
    /// Takes in the components that were enabled before this module was added (once).
    void adopt(World& world);

    std::unique_ptr<PhysicsSpace> space_;
    World* world_ = nullptr;
    bool adopted_ = false;
};

} // namespace engine

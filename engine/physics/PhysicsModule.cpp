/*
 * Connects a world to its PhysicsSpace: settings go in, the fixed step is driven, and queries are
 * forwarded. The space exists from construction on, but components enabled before the module was
 * added are unknown to it until adopt() registers them. Steps, scene loads and queries therefore
 * all go through adopt(), which does its work once. Settings from physics.json are read when the
 * module is constructed with a world, before any component is adopted.
 */
#include "engine/physics/BulletMemory.h"
#include "engine/physics/PhysicsModule.h"

#include "engine/Assets.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/physics/PhysicsSpace.h"

#include <atomic>
#include <filesystem>

namespace engine {

PhysicsSpace* physicsSpaceOf(World& world) {
    if (auto* m = world.module<PhysicsModule>()) return &m->space();
    // Shared by all worlds in the process: only the first caller to swap the flag logs, even when
    // several threads arrive together.
    static std::atomic<bool> warned{false};
    if (!warned.exchange(true))
        log::warning(
            "physics: the world has no PhysicsModule; rigid bodies and colliders are not simulated "
            "(add one with PhysicsModule::install)");
    return nullptr;
}

PhysicsModule::PhysicsModule() : space_(std::make_unique<PhysicsSpace>()) {}

// Delegating first means space_ exists before loadSettings writes to it. A LoadError from the file
// leaves this constructor, and the space is still released.
PhysicsModule::PhysicsModule(World& world) : PhysicsModule() {
    world_ = &world;
    loadSettings(world.assets());
}

// Defined here because unique_ptr needs the complete PhysicsSpace to delete it, and the header
// only declares that class.
PhysicsModule::~PhysicsModule() = default;

PhysicsModule& PhysicsModule::install(World& world) {
    // A module that is already there is returned as it stands; its settings are not read again.
    if (auto* m = world.module<PhysicsModule>()) return *m;
    auto& m = world.addModule(std::make_unique<PhysicsModule>(world));
    m.adopt(world);
    return m;
}

void PhysicsModule::adopt(World& world) {
    world_ = &world;
    if (adopted_) return;
    // Set before the scan, so a nested call returns at once instead of walking the scene again.
    adopted_ = true;
    space_->adoptExisting(world);
}

void PhysicsModule::loadSettings(Assets& assets) {
    const std::string file = "physics.json";
    std::error_code ec;
    // The error_code overload does not throw: a path that cannot be examined counts as no file,
    // and the current settings stay.
    if (!std::filesystem::exists(assets.resolve(file), ec)) return;
    const nlohmann::json& j = assets.json(file);
    if (!j.is_object()) throw LoadError(file, "", "", "an object {\"gravity\": [x, y, z], \"ignore\": [[\"LayerA\", \"LayerB\"], ...]}");

    // Everything is checked before anything is applied: a bad file changes nothing.
    Vec3 gravity = space_->gravity();
    if (j.contains("gravity")) {
        const auto& g = j["gravity"];
        if (!g.is_array() || g.size() != 3 || !g[0].is_number() || !g[1].is_number() || !g[2].is_number())
            throw LoadError(file, "", "gravity", "an array of 3 numbers (m/s^2)");
        gravity = Vec3(g[0].get<float>(), g[1].get<float>(), g[2].get<float>());
    }
    // Turns a layer name into an index within 0..31. The range check also keeps the 1u << index
    // shifts below defined, and `field` lets the error point at the exact entry, such as
    // ignore[2][1].
    auto layerOf = [&](const nlohmann::json& name, const std::string& field) {
        if (!name.is_string()) throw LoadError(file, "", field, "a layer name (a string)");
        int index = assets.layerIndex(name.get<std::string>());
        if (index < 0 || index >= LayerMatrix::kLayers)
            throw LoadError(file, "", field, "a layer name listed in layers.json (got '" + name.get<std::string>() + "')");
        return index;
    };
    std::vector<std::pair<int, int>> ignored;
    if (j.contains("ignore")) {
        const auto& list = j["ignore"];
        if (!list.is_array()) throw LoadError(file, "", "ignore", "an array of layer-name pairs [[\"A\", \"B\"], ...]");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string field = "ignore[" + std::to_string(i) + "]";
            if (!list[i].is_array() || list[i].size() != 2) throw LoadError(file, "", field, "a pair of layer names [\"A\", \"B\"]");
            ignored.emplace_back(layerOf(list[i][0], field + "[0]"), layerOf(list[i][1], field + "[1]"));
        }
    }
    std::uint32_t raycastMask = kAllLayers;
    // Unlike names written in the file, this layer may be missing without an error. If it is layer
    // 2, bit 2 is cleared and the mask becomes 0xFFFFFFFB.
    if (int skip = assets.layerIndex("Ignore Raycast"); skip >= 0 && skip < LayerMatrix::kLayers) raycastMask &= ~(1u << skip);
    if (j.contains("raycastIgnore")) {
        const auto& list = j["raycastIgnore"];
        if (!list.is_array()) throw LoadError(file, "", "raycastIgnore", "an array of layer names");
        for (std::size_t i = 0; i < list.size(); ++i) raycastMask &= ~(1u << layerOf(list[i], "raycastIgnore[" + std::to_string(i) + "]"));
    }

    space_->setGravity(gravity);
    // Pairs are only switched off here, so loading again adds to those already ignored, while the
    // ray cast mask is replaced as a whole.
    for (auto [a, b] : ignored) space_->layers().set(a, b, false);
    space_->layers().setRaycastMask(raycastMask);
}

Vec3 PhysicsModule::gravity() const { return space_->gravity(); }

void PhysicsModule::setGravity(const Vec3& g) {
    if (!std::isfinite(g.x) || !std::isfinite(g.y) || !std::isfinite(g.z)) {
        log::error("physics: setGravity: not a finite vector; ignored");
        return;
    }
    space_->setGravity(g);
}

// The result of set() is dropped, so a caller learns of an out-of-range layer only from the log.
void PhysicsModule::setLayersCollide(int a, int b, bool collide) { space_->layers().set(a, b, collide); }

bool PhysicsModule::layersCollide(int a, int b) const { return space_->layers().collide(a, b); }

std::uint32_t PhysicsModule::defaultRaycastMask() const { return space_->layers().raycastMask(); }

void PhysicsModule::setDefaultRaycastMask(std::uint32_t mask) { space_->layers().setRaycastMask(mask); }

bool PhysicsModule::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, std::uint32_t layerMask, RaycastHit& hit,
                            bool includeTriggers) {
    // Lets a query made before the first step find components that were enabled before the module.
    // A default-constructed module has no world until it is adopted, so there is nothing to take
    // in yet.
    if (world_) adopt(*world_);
    return space_->raycast(origin, direction, maxDistance, layerMask, hit, includeTriggers);
}

std::size_t PhysicsModule::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, std::uint32_t layerMask,
                                      std::vector<RaycastHit>& hits, bool includeTriggers) {
    if (world_) adopt(*world_);
    return space_->raycastAll(origin, direction, maxDistance, layerMask, hits, includeTriggers);
}

bool PhysicsModule::linecast(const Vec3& from, const Vec3& to, std::uint32_t layerMask, RaycastHit& hit, bool includeTriggers) {
    const float length = glm::length(to - from);
    // Coinciding ends give no direction to cast along; `hit` is then left untouched. The negated
    // test catches NaN coordinates too.
    if (!(length > 0)) return false;
    // The direction is passed unnormalised, which raycast accepts; the reach comes from `length`.
    // From (0, 0, 0) to (3, 0, 4) it casts 5 metres.
    return raycast(from, to - from, length, layerMask, hit, includeTriggers);
}

std::size_t PhysicsModule::overlapSphere(const Vec3& center, float radius, std::uint32_t layerMask, std::vector<Collider*>& out,
                                         bool includeTriggers) {
    if (world_) adopt(*world_);
    return space_->overlapSphere(center, radius, layerMask, out, includeTriggers);
}

std::size_t PhysicsModule::bodyCount() const { return space_->bodyCount(); }
std::size_t PhysicsModule::colliderCount() const { return space_->colliderCount(); }
std::size_t PhysicsModule::contactPairCount() const { return space_->contactPairCount(); }
std::uint64_t PhysicsModule::stepCount() const { return space_->stepCount(); }

void PhysicsModule::physicsStep(World& world, float dt) {
    // A module added without a world learns it here, and its components must be registered before
    // the step to take part in it.
    adopt(world);
    space_->step(dt);
}

void PhysicsModule::sceneUnloading(World&) {
    // The unloaded scene's components unregister themselves as they are destroyed; their pairs
    // are dropped without reports.
}

void PhysicsModule::sceneLoaded(World& world) {
    // Must precede the reserve: the adopted colliders and bodies count towards its target, so
    // fewer spare records are allocated.
    adopt(world);
    // A level starts: records and Bullet's blocks for the coming fight are made now, not in it.
    space_->reserveAhead();
    physics::reserveBulletMemory();
}

} // namespace engine

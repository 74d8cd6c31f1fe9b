#include "game/combat/BulletTriigerComponent.h"

#include "engine/World.h"
#include "engine/physics/Collider.h"
#include "game/combat/BulletCollisionSignal.h"
#include "game/combat/HealthEmpity.h"

#include <exception>

namespace ironroad {

void BulletTriigerComponent::onTriggerEntered(engine::Collider& other) {
    engine::Transform& touched = other.object().transform();
    // Listeners run first and are not guarded: their failures are the engine's to report.
    world().signals().get<BulletCollisionSignal>().dispatch(touched, transform());

    // The health step contains its own failures: a hit that cannot be applied is dropped.
    try {
        if (auto* health = other.object().findInParents<HealthEmpity>()) health->BulletChange(touched, transform());
    } catch (const std::exception&) {}
}

} // namespace ironroad

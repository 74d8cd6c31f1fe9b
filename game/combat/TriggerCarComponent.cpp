/*
 * Passes the object of an entering collider to the dodge system, which does its own filtering by
 * tag and state.
 */
#include "game/combat/TriggerCarComponent.h"

#include "engine/World.h"
#include "engine/physics/Collider.h"
#include "game/combat/UvorotAttackEnemySystem.h"

namespace ironroad {

void TriggerCarComponent::bind(engine::ClassBuilder<TriggerCarComponent>& c) {
    c.field("uvorotAttack", &TriggerCarComponent::uvorotAttack, engine::Access::Private);
}

void TriggerCarComponent::onTriggerEntered(engine::Collider& other) {
    // The lookup repeats on later entries for as long as the reference is empty.
    if (!uvorotAttack) uvorotAttack = engine::Ref<UvorotAttackEnemySystem>(world().findFirst<UvorotAttackEnemySystem>());
    if (UvorotAttackEnemySystem* dodge = uvorotAttack.get()) dodge->ChangeTriggerCar(other.object());
}

} // namespace ironroad

/*
 * Passes a layout's settings on to the fight. The first run sets the shooting flag and subscribes
 * to SpawnCharactersSignal; each character announced after that gets its health by order of
 * arrival, and destruction unsubscribes.
 */
#include "game/level/LevelDATACompoent.h"

#include "engine/World.h"
#include "game/combat/HealthEmpity.h"
#include "game/combat/ShootEmpitySystem.h"
#include "game/level/SpawnCharactersSignal.h"

namespace ironroad {

void LevelDATACompoent::bind(engine::ClassBuilder<LevelDATACompoent>& c) {
    c.field("healthMainEnemy", &LevelDATACompoent::healthMainEnemy);
    c.field("isSpawnLittleEnemy", &LevelDATACompoent::isSpawnLittleEnemy);
    c.field("healthLittleEnemy", &LevelDATACompoent::healthLittleEnemy);
    c.field("countEnemys", &LevelDATACompoent::countEnemys);
}

void LevelDATACompoent::onFirstRun() {
    if (auto* shooting = world().findFirst<ShootEmpitySystem>()) shooting->isShoot = isSpawnLittleEnemy;
    // Held weakly: a listener must never outlive its layout, even if the hub is not cleared.
    engine::Ref<LevelDATACompoent> self = ref<LevelDATACompoent>();
    listener_ = world().signals().get<SpawnCharactersSignal>().add([self](engine::SceneObject& character) {
        if (LevelDATACompoent* data = self.get()) data->SpawnEnemysChange(character);
    });
}

void LevelDATACompoent::onDestroyed() {
    if (listener_) world().signals().get<SpawnCharactersSignal>().remove(listener_);
}

void LevelDATACompoent::SpawnEnemysChange(engine::SceneObject& character) {
    auto* health = character.find<HealthEmpity>();
    // Returning before the count goes up means an object without health doesn't use up the main
    // enemy's place.
    if (!health) return;  // every enemy template carries HealthEmpity on its root
    // Arrival order decides the role: with the defaults, the first enemy gets 100 and raises
    // countEnemys to 1, and later ones get 30. The count is a bound field, so a non-zero authored
    // value makes even the first one little.
    health->healthEnemy = countEnemys == 0 ? healthMainEnemy : healthLittleEnemy;
    ++countEnemys;
}

} // namespace ironroad

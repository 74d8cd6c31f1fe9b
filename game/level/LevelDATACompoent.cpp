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
    c.field("parTimes", &LevelDATACompoent::parTimes);
}

void LevelDATACompoent::onFirstRun() {
    if (auto* shooting = world().findFirst<ShootEmpitySystem>()) shooting->isShoot = isSpawnLittleEnemy;
    // The destroyed step takes the listener off again, and every created component gets that
    // step before it is freed or reused. A bare pointer keeps the callable inside std::function,
    // so each layout copy of the road subscribes without allocating.
    listener_ =
        world().signals().get<SpawnCharactersSignal>().add([this](engine::SceneObject& character) { SpawnEnemysChange(character); });
}

void LevelDATACompoent::onDestroyed() {
    if (listener_) world().signals().get<SpawnCharactersSignal>().remove(listener_);
}

void LevelDATACompoent::SpawnEnemysChange(engine::SceneObject& character) {
    auto* health = character.find<HealthEmpity>();
    if (!health) return; // every enemy template carries HealthEmpity on its root
    health->healthEnemy = countEnemys == 0 ? healthMainEnemy : healthLittleEnemy;
    ++countEnemys;
}

} // namespace ironroad

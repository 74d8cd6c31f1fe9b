#pragma once
// The game's --validate checks, one per concern, for scenes that hold the game's systems: the
// systems each state must hold and the transitions between them, the parts a game scene needs,
// the level layouts ("PointEndLevel", one spawn point tagged "Player", a level trigger, the
// level settings, ground), the enemy templates (HealthEmpity, tag, collider and body on the
// root, a health bar, "SpawnBullet" on main enemies, sound armour pieces), the truck (a body,
// "ColliderRayShoot", a "Car" body, a "Player" turret with its "SpawnBullet", animator and
// muzzle flash, the dodge trigger, the "Uvorot" flag and no pose rolled below zero), the
// projectiles, the three cameras with distinct priorities and the screens.

namespace engine {
class ValidatorList;
}

namespace ironroad {

void addGameValidators(engine::ValidatorList& list);

} // namespace ironroad

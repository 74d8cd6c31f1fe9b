#pragma once
// The game's own --validate checks: the configuration faults that make the game stop or go
// silent at run time, found in the authored data before anything plays. It reads the JSON of
// every scene in scenes.json (and of the templates they name) without building anything, so no
// component runs and nothing is stored or sent.
//
// Scenes with a GameStateInstaller get the state checks: two setup objects with one key, two
// systems of one class, a system that is not a direct child of a setup object, a first state,
// start-up entry, sub-state or allowed transition that names no setup object, useArray with an
// empty gameStatesOrder, a Bootstrap without its config or a UIManager without its background.
// Scenes that hold the game's systems also get the game checks: the systems each state must
// hold, the level layouts ("PointEndLevel", one spawn point tagged "Player", a level trigger,
// the level settings, ground), the enemy templates (HealthEmpity, tag, collider and body on the
// root, a health bar, "SpawnBullet" on main enemies, sound armour pieces), the truck (a body,
// "ColliderRayShoot", a "Car" body, a "Player" turret with its "SpawnBullet", animator and
// muzzle flash, the dodge trigger, the "Uvorot" flag and no pose rolled below zero, which would
// keep a loss from rolling it over), the projectiles, the three cameras with
// distinct priorities, GAComponent and the screens.
//
// Each fault is one line: "<file>: object '<path>': <what is wrong>", where the file is the one
// that authors the object (a template's own file for objects inside it).

#include <string>
#include <vector>

namespace engine {
class Assets;
}

namespace ironroad {

class GameValidation {
public:
    /// Adds check() to the executable's --validate list (once per process).
    static void registerValidator();
    /// Appends one line per fault found in the scenes of `assets` to `faults`. Files that do
    /// not parse are left to the built-in check, which reports them.
    static void check(engine::Assets& assets, std::vector<std::string>& faults);
};

} // namespace ironroad

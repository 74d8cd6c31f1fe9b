// The bullets the truck fires and the shells the main enemy lobs: a body to push, a trigger to
// report a contact, and a BulletTriigerComponent that knows whose projectile it is.

#include "engine/Assets.h"
#include "engine/physics/RigidBody.h"
#include "engine/validation/TreeQueries.h"
#include "game/combat/BulletTriigerComponent.h"
#include "game/combat/ShootEmpitySystem.h"
#include "game/level/ComtrollerAmmoSystem.h"
#include "game/validation/GameChecks.h"
#include "game/validation/GameScene.h"

namespace ironroad::validation {
namespace {

using namespace engine::validation;

// Shared by the truck's bullet and the enemy's shell. The object at takes the fault when the
// template is unset, and what names the field in the message. With needed false an unset template
// is accepted, but one that is set is still checked in full.
void checkProjectile(engine::SceneCheck& scene, const engine::SceneObject& at, const std::shared_ptr<const engine::Template>& tmpl,
                     const std::string& what, bool playerBullet, bool needed) {
    if (!tmpl) {
        if (needed) scene.fault(at, what + ": not set");
        return;
    }
    const engine::SceneObject& root = scene.build(*tmpl);
    if (!root.find<engine::RigidBody>()) scene.fault(root, "no RigidBody on the root: the projectile cannot be pushed");
    // The trigger may sit on the root or on an object under it, while the body and the
    // BulletTriigerComponent are looked up on the root alone.
    if (!findObject(root, [](const engine::SceneObject& o) { return hasCollider(o, true); }))
        scene.fault(root, "no trigger collider: the projectile never reports a contact");
    const BulletTriigerComponent* trigger = root.find<BulletTriigerComponent>();
    if (!trigger)
        scene.fault(root, "no BulletTriigerComponent on the root: its hits are never handled");
    else if (trigger->isPlayerBullet != playerBullet)
        scene.fault(root,
                    std::string("BulletTriigerComponent.isPlayerBullet: must be ") + (playerBullet ? "true" : "false") + " for " + what);
}

} // namespace

// Takes each template from the system that fires it; a system no state holds is passed over here
// and reported by checkStateSystems.
void checkProjectiles(engine::SceneCheck& scene) {
    const GameScene& game = scene.facts<GameScene>();
    if (!game.isGame) return;
    if (const ComtrollerAmmoSystem* ammo = game.system<ComtrollerAmmoSystem>())
        checkProjectile(scene, ammo->object(), ammo->PrefabBullet, "ComtrollerAmmoSystem.PrefabBullet", true, true);
    // This field is read by its name, so the string must stay equal to the field's name. The shell
    // is required only when game.shoots is set, that is, when a layout spawns little enemies.
    if (const ShootEmpitySystem* shooting = game.system<ShootEmpitySystem>())
        checkProjectile(scene, shooting->object(), fieldValue<std::shared_ptr<const engine::Template>>(*shooting, "PrefabBullet"),
                        "ShootEmpitySystem.PrefabBullet", false, game.shoots);
}

} // namespace ironroad::validation

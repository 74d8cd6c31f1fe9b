// The truck the spawner places. A loss shoves its root body and rolls it over by the "Car"
// part (a pose rolled below zero reads as nearly 360 degrees and keeps it on its wheels); the
// "Player" turret aims, fires from "SpawnBullet" with a pose and a muzzle flash, and meets the
// level triggers; its dodge trigger opens the swerve window, shown by the "Uvorot" flag.

#include "engine/anim/Animator.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/ParticleBurst.h"
#include "engine/validation/TreeQueries.h"
#include "game/combat/TriggerCarComponent.h"
#include "game/level/CharacterSpawnSystem.h"
#include "game/validation/GameChecks.h"
#include "game/validation/GameScene.h"

namespace ironroad::validation {
namespace {

using namespace engine::validation;
using engine::SceneObject;

// Written as a function template so that has<T> can be passed by name to findObject, which wants a
// test on one object; checkBody also calls it directly on the root.
template <class T> bool has(const SceneObject& o) { return o.find<T>() != nullptr; }

// Each part is tested on its own and every finding is reported, so one missing part does not hide
// the next.
void checkBody(engine::SceneCheck& scene, const SceneObject& root) {
    // The search takes in the root as well as what lies below it. The second test therefore runs
    // only when a body exists somewhere, and tells a misplaced body from a missing one.
    if (!findObject(root, has<engine::RigidBody>))
        scene.fault(root, "no RigidBody: the truck has no physics body to shove after a loss");
    else if (!has<engine::RigidBody>(root))
        scene.fault(root, "the first RigidBody is not on the root: the loss shoves a part, not the truck");
    // Looked up among the direct children, so a "ColliderRayShoot" nested deeper counts as
    // missing.
    const SceneObject* ray = childNamed(root, "ColliderRayShoot");
    if (!ray)
        scene.fault(root, "no direct child \"ColliderRayShoot\": the loss neither shoves nor rolls the truck");
    else if (!hasCollider(*ray, false))
        scene.fault(*ray, "no collider: the aiming ray has nothing to meet");
    if (!findObject(root, [](const SceneObject& o) { return o.tag() == "Car"; }))
        scene.fault(root, "no descendant tagged \"Car\": the truck cannot roll over");
}

// Everything after the first test is looked up from the Player object, not from the root, so a
// part that sits elsewhere on the truck does not count.
void checkTurret(engine::SceneCheck& scene, const SceneObject& root) {
    // An inactive object with the tag is passed over, and the search goes on to an active one.
    const SceneObject* player = findObject(root, [](const SceneObject& o) { return o.activeInHierarchy() && o.tag() == "Player"; });
    if (!player) {
        scene.fault(root, "no object tagged \"Player\": the truck cannot aim or fire");
        // Without a Player object the tests below would have nothing to dereference, so one fault
        // stands for them all.
        return;
    }
    if (!childNamed(*player, "SpawnBullet"))
        scene.fault(*player, "no direct child \"SpawnBullet\" on the Player object: no bullet ever leaves");
    if (!findObject(*player, has<engine::Animator>))
        scene.fault(*player, "no Animator on the Player object or below: the firing pose is not shown");
    if (!findObject(*player, has<engine::ParticleBurst>))
        scene.fault(*player, "no ParticleBurst on the Player object or below: no muzzle flash");
    if (!hasCollider(*player, false)) scene.fault(*player, "no collider on the Player object: level triggers never see the truck");
}

void checkSwerve(engine::SceneCheck& scene, const SceneObject& root) {
    bool trigger = false;
    // The component and its trigger collider must sit on the same object. One such pair is enough,
    // whatever the other objects lack.
    for (const SceneObject* o : objectsWith<TriggerCarComponent>(root, true)) trigger = trigger || hasCollider(*o, true);
    if (!trigger) scene.fault(root, "no TriggerCarComponent on a trigger collider: enemies never open a dodge window");
    // Must be on the root itself, unlike the turret's Animator, which may sit lower. When it is
    // null, swerve stays false and is reported, and the pose loop is skipped.
    const engine::Animator* anim = root.find<engine::Animator>();
    bool swerve = false;
    if (anim)
        for (const auto& flag : anim->booleans) swerve = swerve || flag.name == "Uvorot";
    if (!swerve) scene.fault(root, "no Animator with the boolean \"Uvorot\" on the root: the dodge shows no swerve");
    // Gives one fault for each offending state, by name. The bound is strict: a z of -5 is
    // reported, 0 and 5 are not.
    if (anim)
        for (const auto& state : anim->states)
            if (state.rotation.z < 0)
                scene.fault(root, "Animator state \"" + state.name +
                                      "\": a negative roll (z); a loss during that pose leaves the truck on its wheels");
}

} // namespace

void checkTruck(engine::SceneCheck& scene) {
    const GameScene& game = scene.facts<GameScene>();
    // A scene that is not a game scene, or has no spawner, is left without a fault; a spawner with
    // no prefab is an error and is reported on the spawner's own object.
    const CharacterSpawnSystem* spawner = game.isGame ? game.system<CharacterSpawnSystem>() : nullptr;
    if (!spawner) return;
    if (!spawner->PrefabPlayer) {
        scene.fault(spawner->object(), "CharacterSpawnSystem.PrefabPlayer: not set (the truck)");
        return;
    }
    // The three checks share this one built tree and do nothing but report, so their order decides
    // only the order of the faults.
    const SceneObject& root = scene.build(*spawner->PrefabPlayer);
    checkBody(scene, root);
    checkTurret(scene, root);
    checkSwerve(scene, root);
}

} // namespace ironroad::validation

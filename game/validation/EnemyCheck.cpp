// The enemy templates: the main enemy looks of the RandomSkinEnemySystem, and the little and
// the main enemy the CharacterSpawnSystem names. An enemy can be hit and killed (health, tag, collider and body on the root, a health
// bar), shows its poses, and a main one fires shells from "SpawnBullet". An armoured enemy's
// pieces each sit on a bone whose fragments (physics bodies, leaves) come off one per hit.

#include "engine/anim/Animator.h"
#include "engine/physics/RigidBody.h"
#include "engine/validation/TreeQueries.h"
#include "game/combat/DataBronyaComponent.h"
#include "game/combat/HealthBronyaComponent.h"
#include "game/combat/HealthEmpity.h"
#include "game/level/CharacterSpawnSystem.h"
#include "game/level/RandomSkinEnemySystem.h"
#include "game/validation/GameChecks.h"
#include "game/validation/GameScene.h"

namespace ironroad::validation {
namespace {

using namespace engine::validation;

bool hasBody(const engine::SceneObject& o) { return o.find<engine::RigidBody>() != nullptr; }

// Called by checkEnemy for an enemy whose health says it is armoured. Looks at the active pieces,
// and for each one walks the bone it names, counting fragments and making sure that none carries
// another.
void checkArmour(engine::SceneCheck& scene, const engine::SceneObject& root) {
    auto pieces = objectsWith<DataBronyaComponent>(root, true);
    if (pieces.empty()) scene.fault(root, "HealthEmpity.isBronya is on but the enemy has no DataBronyaComponent");
    for (const engine::SceneObject* piece : pieces) {
        // No continue here: the bone is still checked, so one run reports both faults of a piece.
        if (!piece->find<HealthBronyaComponent>())
            scene.fault(*piece, "DataBronyaComponent without a HealthBronyaComponent on the same object");
        const engine::SceneObject* bone = piece->find<DataBronyaComponent>()->ParrentBone.get();
        if (!bone) {
            scene.fault(*piece, "DataBronyaComponent.ParrentBone: not set to an object of this piece");
            // Without a bone there is nothing to walk, and the fragment count below would only
            // repeat the fault.
            continue;
        }
        int bodies = 0;
        // Inactive bodies are neither counted nor checked, so a bone whose fragments are all
        // switched off ends with zero bodies and is reported below.
        forEachObject(*bone, [&](const engine::SceneObject& o) {
            if (!o.activeInHierarchy() || !hasBody(o)) return;
            ++bodies;
            // The search starts at each child, not at the fragment itself, which would match its
            // own body. With bodies nested as A, B, C, both A and B are reported and C passes; a
            // fragment gets one fault for each child branch that holds a body.
            for (std::size_t i = 0; i < o.transform().childCount(); ++i)
                if (findObject(o.transform().child(i).object(), hasBody))
                    scene.fault(o, "an armour fragment with a physics body under it: fragments must be leaves (one hit knocks off one)");
        });
        if (bodies == 0)
            scene.fault(*piece, "DataBronyaComponent.ParrentBone: no fragment (physics body) under it, so the piece takes no hit");
    }
}

// Builds the template and checks the result, reporting each fault separately rather than stopping
// at the first. The main flag adds just the "SpawnBullet" test, as a little enemy needs no muzzle.
void checkEnemy(engine::SceneCheck& scene, const engine::Template& tmpl, bool main) {
    const engine::SceneObject& root = scene.build(tmpl);
    if (main && !childNamed(root, "SpawnBullet")) scene.fault(root, "no direct child \"SpawnBullet\": this main enemy never fires shells");
    const HealthEmpity* health = root.find<HealthEmpity>();
    if (!health) scene.fault(root, "no HealthEmpity on the root: the enemy gets no health and cannot be killed");
    if (root.tag() != "Enemy") scene.fault(root, "tagged \"" + root.tag() + "\", not \"Enemy\": bullets and the dodge ignore it");
    // The collider must be a solid one: a trigger collider alone does not satisfy hasCollider with
    // false.
    if (!hasCollider(root, false) || !hasBody(root))
        scene.fault(root, "needs a collider and a RigidBody on the root: it must reach the truck's trigger and take hits");
    if (!findObject(root, [](const engine::SceneObject& o) { return o.find<engine::Animator>() != nullptr; }))
        scene.fault(root, "no Animator: the \"animType\" poses are not shown");
    // A missing HealthEmpity was reported above; the rest reads its fields, so it has to stop
    // here.
    if (!health) return;
    if (!health->slider) scene.fault(root, "HealthEmpity.slider: not set to a Slider of this enemy (its health bar)");
    if (health->armoured()) checkArmour(scene, root);
}

} // namespace

// Runs every entry of PrefabsEnemy through checkEnemy as a main enemy. A missing
// RandomSkinEnemySystem is left to checkStateSystems, so this check stays quiet about it.
void checkEnemyLooks(engine::SceneCheck& scene) {
    const GameScene& game = scene.facts<GameScene>();
    if (!game.isGame) return;
    if (const RandomSkinEnemySystem* skins = game.system<RandomSkinEnemySystem>()) {
        const auto& looks = skins->PrefabsEnemy;
        if (looks.empty()) scene.fault(skins->object(), "RandomSkinEnemySystem.PrefabsEnemy: empty; at least one main enemy is needed");
        for (std::size_t i = 0; i < looks.size(); ++i) {
            // An empty entry is reported by its index, counted from 0, and the remaining looks are
            // still checked.
            if (looks[i])
                checkEnemy(scene, *looks[i], true);
            else
                scene.fault(skins->object(), "RandomSkinEnemySystem.PrefabsEnemy[" + std::to_string(i) + "]: not a template");
        }
    }
}

// Covers the two templates the spawner names itself. The little enemy is required only when a
// built layout asks for little enemies (game.shoots); an unset PrefabEnemy is no fault here, and
// when set it is held to the main enemy's rules.
void checkSpawnedEnemies(engine::SceneCheck& scene) {
    const GameScene& game = scene.facts<GameScene>();
    if (!game.isGame) return;
    if (const CharacterSpawnSystem* spawner = game.system<CharacterSpawnSystem>()) {
        if (spawner->PrefabEnemyLiitle)
            checkEnemy(scene, *spawner->PrefabEnemyLiitle, false);
        else if (game.shoots)
            scene.fault(spawner->object(), "CharacterSpawnSystem.PrefabEnemyLiitle: not set, but a level layout spawns little enemies");
        if (spawner->PrefabEnemy) checkEnemy(scene, *spawner->PrefabEnemy, true);
    }
}

} // namespace ironroad::validation

/*
 * Plays out an enemy's attack as a lost level. Attack sets the pose through UpdateAnimation, and
 * an enemy that is no longer registered stops it there; otherwise timeAttack switches the camera,
 * waits and changes the game state to Finish.
 */
#include "game/combat/AttackEnemySystem.h"

#include "engine/World.h"
#include "framework/Bootstrap.h"
#include "game/AnimType.h"
#include "game/level/CameraControllsSystem.h"

#include <stdexcept>

namespace ironroad {

void AttackEnemySystem::UpdateAnimation(int animKey, engine::SceneObject* enemy) {
    if (!game) return;
    if (enemy) {
        Vantrel::Enemy* record = game->FindEnemy(*enemy);
        if (!record) throw std::invalid_argument("'" + enemy->path() + "' is not a registered enemy");
        if (engine::Animator* animator = record->animator.get()) animator->setInteger(kAnimTypeParameter, animKey);
        return;
    }
    for (const auto& listed : game->Enemys) {
        // An entry whose root is gone or unknown to FindEnemy is skipped here, whereas the
        // single-enemy branch throws.
        engine::SceneObject* root = listed->EnemyObject.get();
        Vantrel::Enemy* record = root ? game->FindEnemy(*root) : nullptr;
        if (!record) continue;
        if (engine::Animator* animator = record->animator.get()) animator->setInteger(kAnimTypeParameter, animKey);
    }
}

void AttackEnemySystem::Attack(engine::SceneObject& enemy) {
    try {
        UpdateAnimation(AnimType::Attack, &enemy);
    } catch (const std::invalid_argument&) {
        return; // it died meanwhile: no attack
    }
    // One routine serves all attackers: a second enemy still gets its pose, but the flag is
    // already set, so no second state change is queued.
    if (!isStartCorutine) startRoutine(timeAttack());
    isStartCorutine = true;
}

engine::Routine AttackEnemySystem::timeAttack() {
    // Without a camera system the wait and the loss still follow.
    if (auto* cameras = Vantrel::Bootstrap::GetSystem<CameraControllsSystem>())
        cameras->UpdateCameras(true, CameraControllsSystem::kAttackCamera);
    co_await engine::seconds(0.3);
    Vantrel::Bootstrap::ChangeGameState(Vantrel::EGamestate::Finish);
}

} // namespace ironroad

/*
 * Quiets the fight when a level ends, by dropping listeners, stopping the main enemy's fire and
 * setting end poses.
 */
#include "game/level/DisabledDataGameSystem.h"

#include "engine/World.h"
#include "engine/anim/Animator.h"
#include "framework/Bootstrap.h"
#include "game/AnimType.h"
#include "game/combat/ShootEmpitySystem.h"

namespace ironroad {

void DisabledDataGameSystem::OnInit() {
    world().signals().clearAll();
    if (engine::SceneObject* player = world().findObjectWithTag("Player"))
        if (auto* animator = player->findInChildren<engine::Animator>()) animator->setInteger(kAnimTypeParameter, AnimType::Normal);
    // A missing shooting system is passed over, and the enemies still get their end pose.
    if (auto* shooting = Vantrel::Bootstrap::GetSystem<ShootEmpitySystem>()) shooting->isShoot = false;
    UpdateAnimation();
}

void DisabledDataGameSystem::UpdateAnimation() {
    if (!game) return;
    // An enemy whose animator reference is empty is skipped.
    for (const auto& enemy : game->Enemys)
        if (engine::Animator* animator = enemy->animator.get()) animator->setInteger(kAnimTypeParameter, AnimType::LevelEnd);
}

} // namespace ironroad

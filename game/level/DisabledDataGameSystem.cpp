#include "game/level/DisabledDataGameSystem.h"

#include "engine/World.h"
#include "engine/anim/Animator.h"
#include "framework/Bootstrap.h"
#include "game/combat/ShootEmpitySystem.h"

namespace ironroad {

void DisabledDataGameSystem::OnInit() {
    world().signals().clearAll();
    if (engine::SceneObject* player = world().findObjectWithTag("Player"))
        if (auto* animator = player->findInChildren<engine::Animator>()) animator->setInteger("animType", 0);
    if (auto* shooting = Vantrel::Bootstrap::GetSystem<ShootEmpitySystem>()) shooting->isShoot = false;
    UpdateAnimation();
}

void DisabledDataGameSystem::UpdateAnimation() {
    if (!game) return;
    for (const auto& enemy : game->Enemys)
        if (engine::Animator* animator = enemy->animator.get()) animator->setInteger("animType", 4);
}

} // namespace ironroad

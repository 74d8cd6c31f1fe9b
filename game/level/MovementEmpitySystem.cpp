/*
 * Moves listed enemies by one shared step per update, each filtered by its own record. OnInit
 * overwrites those switches with true, so a stop set through UpdateStatusMoveEnemy holds only if
 * it comes afterwards.
 */
#include "game/level/MovementEmpitySystem.h"

#include "engine/World.h"

namespace ironroad {

void MovementEmpitySystem::OnInit() {
    if (!isMove || !game) return;
    for (const auto& enemy : game->Enemys) enemy->isMove = true;
}

void MovementEmpitySystem::OnUpdate() {
    if (!isMove || !game) return;
    const engine::Vec3 step(0, 0, speed * world().time().delta());
    // The same step vector suits them all because it is applied in each root's local axes.
    for (const auto& enemy : game->Enemys)
        if (enemy->isMove)
            if (engine::SceneObject* root = enemy->EnemyObject.get()) root->transform().translate(step, /*local=*/true);
}

void MovementEmpitySystem::UpdateStatusMoveEnemy(bool move, engine::SceneObject& enemy) {
    if (!game) return;
    if (Vantrel::Enemy* record = game->FindEnemy(enemy)) record->isMove = move;
}

} // namespace ironroad

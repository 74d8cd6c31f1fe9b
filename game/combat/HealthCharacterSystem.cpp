/*
 * Turns two kinds of event into level state: projectile contacts arriving through the signal hub,
 * and health reports that HealthEmpity makes when an enemy runs out. Both work on the shared enemy
 * registry, one by asking for a new enemy, the other by taking a dead one out. Emptying the
 * registry is what ends the level in victory.
 */
#include "game/combat/HealthCharacterSystem.h"

#include "engine/World.h"
#include "framework/Bootstrap.h"
#include "game/AnimType.h"
#include "game/combat/BulletCollisionSignal.h"
#include "game/combat/BulletTriigerComponent.h"
#include "game/combat/WreckFeedback.h"
#include "game/level/CharacterSpawnSystem.h"

#include <exception>

namespace ironroad {

void HealthCharacterSystem::OnInit() {
    // Held weakly so a listener left on the hub can never reach a system of an unloaded scene.
    engine::Ref<HealthCharacterSystem> self = ref<HealthCharacterSystem>();
    world().signals().get<BulletCollisionSignal>().add(
        [self](engine::Transform& other, engine::Transform& bullet) {
            if (HealthCharacterSystem* system = self.get()) system->BulletChange(other, bullet);
        },
        0);
}

void HealthCharacterSystem::BulletChange(engine::Transform& other, engine::Transform& bullet) {
    if (!other.object().hasTag("Ground")) return;
    auto* projectile = bullet.object().find<BulletTriigerComponent>();
    if (!projectile || projectile->isPlayerBullet) return;
    // The spawner is handed the shell itself, so the shell is destroyed only afterwards.
    if (auto* spawner = Vantrel::Bootstrap::GetSystem<CharacterSpawnSystem>()) spawner->SpawnEnemy(false, &bullet.object());
    world().destroy(bullet.object());
}

void HealthCharacterSystem::HealthChange(engine::Transform& character, float healthCurrent) {
    if (healthCurrent > 0 || !game) return;
    bool wreck = false;
    try {
        Vantrel::Enemy* record = game->FindEnemy(character.object());
        // An enemy already removed has no record, so a repeated report neither counts twice nor
        // wins twice.
        if (!record) return;
        if (engine::Animator* animator = record->animator.get()) animator->setInteger(kAnimTypeParameter, AnimType::Death);
        if (!game->Enemys.empty()) game->RemoveEnemy(character.object());
        ++wrecked;
        wreck = true;
        if (game->Enemys.empty()) {
            // Set before the state change, because FlippingOverCarSystem reads the flag to choose
            // between win and loss.
            game->isVictory = true;
            Vantrel::Bootstrap::ChangeGameState(Vantrel::EGamestate::Finish);
        }
    } catch (const std::exception&) {}
    // After the outcome, so nothing here can hold up the level's end.
    if (wreck)
        if (auto* feedback = world().findFirst<WreckFeedback>()) feedback->Play(character.position(), game->isVictory);
}

} // namespace ironroad

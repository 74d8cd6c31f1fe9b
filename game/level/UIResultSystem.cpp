/*
 * On init, fills and fades in the result screen from game->isVictory, then logs the result, plays
 * the matching sound and sends the progression event.
 */
#include "game/level/UIResultSystem.h"

#include "analytics/GAComponent.h"
#include "engine/World.h"
#include "framework/Bootstrap.h"
#include "game/level/LevelSpawnSystem.h"
#include "engine/audio/Audio.h"
#include "framework/Bootstrap.h"
#include "game/combat/HealthCharacterSystem.h"

namespace ironroad {

void UIResultSystem::bind(engine::ClassBuilder<UIResultSystem>& c) {
    c.field("soundVictory", &UIResultSystem::soundVictory);
    c.field("soundLoss", &UIResultSystem::soundLoss);
}

void UIResultSystem::OnInit() {
    // Both are needed: game decides the outcome, player supplies the level sent with the event.
    if (!game || !player) return;
    // A missing screen skips only the display; the log, sound and event still follow.
    if (FinishjUI* result = screen.get()) {
        result->UpdateScreen(game->isVictory);
        if (auto* health = Vantrel::Bootstrap::GetSystem<HealthCharacterSystem>()) result->ShowWrecked(health->wrecked);
        result->FadeIn();
    }
    if (auto* levels = Vantrel::Bootstrap::GetSystem<LevelSpawnSystem>()) levels->logResult(game->isVictory);
    engine::playSound(world(), game->isVictory ? soundVictory : soundLoss);
    if (auto* ga = world().findFirst<GAComponent>())
        ga->Events(game->isVictory ? GAProgressionStatus::Complete : GAProgressionStatus::Fail, player->Level);
}

} // namespace ironroad

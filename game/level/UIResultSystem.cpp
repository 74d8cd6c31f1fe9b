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
    if (!game || !player) return;
    if (FinishjUI* result = screen.get()) {
        result->UpdateScreen(game->isVictory);
        if (auto* health = Vantrel::Bootstrap::GetSystem<HealthCharacterSystem>()) result->ShowWrecked(health->wrecked);
        result->FadeIn();
    }
    if (auto* levels = Vantrel::Bootstrap::GetSystem<LevelSpawnSystem>()) {
        FinishjUI::Figures figures;
        figures.fightSeconds = levels->fightSeconds();
        figures.shots = levels->tally.shots;
        figures.hits = levels->tally.hits;
        figures.dodges = levels->tally.dodges;
        figures.bestSeconds = levels->recordBestTime(game->isVictory, figures.newBest);
        if (FinishjUI* result = screen.get()) result->ShowFigures(figures);
        levels->logResult(game->isVictory);
    }
    engine::playSound(world(), game->isVictory ? soundVictory : soundLoss);
    if (auto* ga = world().findFirst<GAComponent>())
        ga->Events(game->isVictory ? GAProgressionStatus::Complete : GAProgressionStatus::Fail, player->Level);
}

} // namespace ironroad

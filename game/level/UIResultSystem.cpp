#include "game/level/UIResultSystem.h"

#include "analytics/GAComponent.h"
#include "engine/World.h"
#include "framework/Bootstrap.h"
#include "game/level/LevelSpawnSystem.h"
#include "engine/audio/Audio.h"
#include "game/combat/HealthCharacterSystem.h"

#include <cstdint>

namespace ironroad {

void UIResultSystem::bind(engine::ClassBuilder<UIResultSystem>& c) {
    c.field("soundVictory", &UIResultSystem::soundVictory);
    c.field("soundLoss", &UIResultSystem::soundLoss);
}

void UIResultSystem::OnInit() {
    if (!game || !player) return;
    auto* levels = Vantrel::Bootstrap::GetSystem<LevelSpawnSystem>();
    // The level reported is the one current now (the one played, unless the raise ran first);
    // the raise is stored before anything tells of the victory, so a crash cannot leave a
    // logged or reported win that was never saved.
    const std::int32_t reported = player->Level;
    if (game->isVictory && levels) levels->AddLevelVictory();
    if (FinishjUI* result = screen.get()) {
        result->UpdateScreen(game->isVictory);
        if (auto* health = Vantrel::Bootstrap::GetSystem<HealthCharacterSystem>()) result->ShowWrecked(health->wrecked);
    }
    if (levels) {
        FinishjUI::Figures figures;
        figures.fightSeconds = levels->fightSeconds();
        figures.shots = levels->tally.shots;
        figures.hits = levels->tally.hits;
        figures.dodges = levels->tally.dodges;
        figures.bestSeconds = levels->recordBestTime(game->isVictory, figures.newBest);
        const LevelStars::Award award = levels->recordStars(game->isVictory);
        if (FinishjUI* result = screen.get()) {
            result->ShowFigures(figures);
            result->ShowStars(award, levels->parTimes());
        }
        levels->logResult(game->isVictory);
    }
    // After the stars took their colours: the fade keeps each widget's alpha as it finds it.
    if (FinishjUI* result = screen.get()) result->FadeIn();
    engine::playSound(world(), game->isVictory ? soundVictory : soundLoss);
    if (auto* ga = world().findFirst<GAComponent>())
        ga->Events(game->isVictory ? GAProgressionStatus::Complete : GAProgressionStatus::Fail, reported);
}

} // namespace ironroad

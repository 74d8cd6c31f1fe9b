#include "game/level/UIResultSystem.h"

#include "analytics/GAComponent.h"
#include "engine/World.h"
#include "framework/Bootstrap.h"
#include "game/level/LevelSpawnSystem.h"

namespace ironroad {

void UIResultSystem::OnInit() {
    if (!game || !player) return;
    if (FinishjUI* result = screen.get()) result->UpdateScreen(game->isVictory);
    if (auto* levels = Vantrel::Bootstrap::GetSystem<LevelSpawnSystem>()) levels->logResult(game->isVictory);
    if (auto* ga = world().findFirst<GAComponent>())
        ga->Events(game->isVictory ? GAProgressionStatus::Complete : GAProgressionStatus::Fail, player->Level);
}

} // namespace ironroad

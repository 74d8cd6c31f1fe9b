/*
 * Shows the player's level on entry, adds up game time, and on reaching restartAfterSeconds
 * requests a single restart.
 */
#include "framework/demo/DemoRestartSystem.h"

#include "engine/World.h"
#include "framework/Bootstrap.h"

namespace Vantrel {

void DemoRestartSystem::bind(engine::ClassBuilder<DemoRestartSystem>& c) {
    c.field("restartAfterSeconds", &DemoRestartSystem::restartAfterSeconds);
    c.field("sceneIndex", &DemoRestartSystem::sceneIndex);
}

void DemoRestartSystem::OnInit() {
    elapsed_ = 0;
    restarted_ = false;
    if (DemoResultUI* ui = screen.get()) ui->ShowLevel(player ? player->Level : 0);
}

void DemoRestartSystem::OnUpdate() {
    if (restarted_) return;
    elapsed_ += world().time().delta();
    if (elapsed_ + 1e-6 < restartAfterSeconds) return;
    restarted_ = true;
    // Raised before GameRestart, so the restart saves the new level; without a victory the level
    // stays the same.
    if (player && game && game->isVictory) ++player->Level;
    Bootstrap::GameRestart(sceneIndex);
}

} // namespace Vantrel

/*
 * Adds up game time in each update until playSeconds is reached, then marks the game won and
 * requests finishState once; the finished_ latch stops later updates from asking again, though
 * frames are still counted.
 */
#include "framework/demo/DemoPlaySystem.h"

#include "engine/World.h"
#include "framework/Bootstrap.h"

namespace Vantrel {

void DemoPlaySystem::bind(engine::ClassBuilder<DemoPlaySystem>& c) {
    c.field("finishState", &DemoPlaySystem::finishState);
    c.field("playSeconds", &DemoPlaySystem::playSeconds);
}

void DemoPlaySystem::OnInit() {
    elapsed_ = 0;
    frames_ = 0;
    physicsSteps_ = 0;
    finished_ = false;
}

void DemoPlaySystem::OnUpdate() {
    ++frames_;
    if (finished_) return;
    elapsed_ += world().time().delta();
    // The tolerance absorbs rounding: ten steps of 0.1 add up to just under 1.0 in a double, yet
    // still finish a one-second play.
    if (elapsed_ + 1e-6 < playSeconds) return;
    finished_ = true;
    if (game) game->isVictory = true;
    Bootstrap::ChangeGameState(finishState);
}

void DemoPlaySystem::OnFixedUpdate() { ++physicsSteps_; }

} // namespace Vantrel

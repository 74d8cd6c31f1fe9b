/*
 * Adds up frame deltas from OnInit on and requests nextState once the sum reaches
 * changeAfterSeconds.
 */
#include "framework/demo/DemoTimerSystem.h"

#include "engine/World.h"
#include "framework/Bootstrap.h"

namespace Vantrel {

void DemoTimerSystem::bind(engine::ClassBuilder<DemoTimerSystem>& c) {
    c.field("nextState", &DemoTimerSystem::nextState);
    c.field("changeAfterSeconds", &DemoTimerSystem::changeAfterSeconds);
}

void DemoTimerSystem::OnInit() {
    elapsed_ = 0;
    requested_ = false;
}

void DemoTimerSystem::OnUpdate() {
    if (requested_) return;
    elapsed_ += world().time().delta();
    if (elapsed_ + 1e-6 < changeAfterSeconds) return;
    // Later updates stop at this flag, so the request is made once until OnInit clears it.
    requested_ = true;
    Bootstrap::ChangeGameState(nextState);
}

} // namespace Vantrel

#pragma once
// Framework demo: requests a state change a while after its state was entered.

#include "framework/EGamestate.h"
#include "framework/GameSystem.h"
#include "framework/IIniting.h"
#include "framework/IUpdating.h"

namespace Vantrel {

class DemoTimerSystem : public GameSystem, public IIniting, public IUpdating {
    IRONROAD_CLASS(DemoTimerSystem, GameSystem)
public:
    static void bind(engine::ClassBuilder<DemoTimerSystem>& c);

    void OnInit() override;
    void OnUpdate() override;

    /// The state requested once changeAfterSeconds of game time have passed since the entry.
    EGamestate nextState = EGamestate::Game;
    float changeAfterSeconds = 1.0f;

private:
    double elapsed_ = 0;
    bool requested_ = false;
};

} // namespace Vantrel

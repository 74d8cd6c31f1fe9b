#pragma once
// Framework demo, in the final state: shows the level on the result screen, then after
// restartAfterSeconds raises the player's level after a victory and restarts the game (which
// saves it).

#include "framework/GameSystemWithScreen.h"
#include "framework/IIniting.h"
#include "framework/IUpdating.h"
#include "framework/demo/DemoResultUI.h"

namespace Vantrel {

class DemoRestartSystem : public GameSystemWithScreen<DemoResultUI>, public IIniting, public IUpdating {
    IRONROAD_CLASS(DemoRestartSystem, GameSystemWithScreen<DemoResultUI>)
public:
    static void bind(engine::ClassBuilder<DemoRestartSystem>& c);

    void OnInit() override;
    void OnUpdate() override;

    float restartAfterSeconds = 1.0f;
    /// The scene GameRestart loads.
    int sceneIndex = 0;

private:
    double elapsed_ = 0;
    bool restarted_ = false;
};

} // namespace Vantrel

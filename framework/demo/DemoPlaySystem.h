#pragma once
// Framework demo, in the playing state: counts the frames and physics steps it is run for and
// requests finishState after playSeconds of game time.

#include "framework/EGamestate.h"
#include "framework/GameSystem.h"
#include "framework/IFixedUpdating.h"
#include "framework/IIniting.h"
#include "framework/IUpdating.h"

namespace Vantrel {

class DemoPlaySystem : public GameSystem, public IIniting, public IUpdating, public IFixedUpdating {
    IRONROAD_CLASS(DemoPlaySystem, GameSystem)
public:
    static void bind(engine::ClassBuilder<DemoPlaySystem>& c);

    void OnInit() override;
    void OnUpdate() override;
    void OnFixedUpdate() override;

    EGamestate finishState = EGamestate::Finish;
    float playSeconds = 1.0f;

    int frames() const { return frames_; }
    int physicsSteps() const { return physicsSteps_; }

private:
    double elapsed_ = 0;
    int frames_ = 0;
    int physicsSteps_ = 0;
    bool finished_ = false;
};

} // namespace Vantrel

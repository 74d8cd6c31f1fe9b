#pragma once
// Shows the outcome on the result screen and reports complete or fail.

#include "engine/audio/Sound.h"
#include "framework/GameSystemWithScreen.h"
#include "framework/IIniting.h"
#include "game/level/FinishjUI.h"

namespace ironroad {

class UIResultSystem : public Vantrel::GameSystemWithScreen<FinishjUI>, public Vantrel::IIniting {
    IRONROAD_CLASS(UIResultSystem, Vantrel::GameSystemWithScreen<FinishjUI>)
public:
    static void bind(engine::ClassBuilder<UIResultSystem>& c);

    void OnInit() override;

    /// The stinger played as the result shows.
    engine::Sound soundVictory;
    engine::Sound soundLoss;
};

} // namespace ironroad

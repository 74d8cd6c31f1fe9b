#pragma once
// Shows the outcome on the result screen and reports complete or fail.

#include "framework/GameSystemWithScreen.h"
#include "framework/IIniting.h"
#include "game/level/FinishjUI.h"

namespace ironroad {

class UIResultSystem : public Vantrel::GameSystemWithScreen<FinishjUI>, public Vantrel::IIniting {
    IRONROAD_CLASS(UIResultSystem, Vantrel::GameSystemWithScreen<FinishjUI>)
public:
    void OnInit() override;
};

} // namespace ironroad

#pragma once
// The fighting screen: the dodge prompt and the hit overlay, both driven by the dodge system.

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "framework/ui/UIScreen.h"

namespace ironroad {

class GameUI : public Vantrel::UIScreen {
    IRONROAD_CLASS(GameUI, Vantrel::UIScreen)
public:
    static void bind(engine::ClassBuilder<GameUI>& c) {
        c.field("buttonUvorotAttack", &GameUI::buttonUvorotAttack);
        c.field("UronImage", &GameUI::UronImage);
    }

    engine::Ref<engine::Button> buttonUvorotAttack;
    engine::Ref<engine::Image> UronImage;
};

} // namespace ironroad

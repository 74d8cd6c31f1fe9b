#pragma once
// The fighting screen: the dodge prompt and the hit overlay, both driven by the dodge system;
// the status line and the one-time hints, driven by FightHudSystem (all three optional).

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "framework/ui/UIScreen.h"

namespace ironroad {

class GameUI : public Vantrel::UIScreen {
    IRONROAD_CLASS(GameUI, Vantrel::UIScreen)
public:
    static void bind(engine::ClassBuilder<GameUI>& c) {
        c.field("buttonUvorotAttack", &GameUI::buttonUvorotAttack);
        c.field("UronImage", &GameUI::UronImage);
        c.field("statusText", &GameUI::statusText);
        c.field("fireHint", &GameUI::fireHint);
        c.field("dodgeHint", &GameUI::dodgeHint);
    }

    engine::Ref<engine::Button> buttonUvorotAttack;
    engine::Ref<engine::Image> UronImage;
    engine::Ref<engine::Text> statusText;       ///< "Level N · K left"
    engine::Ref<engine::SceneObject> fireHint;  ///< "hold to fire", until the first shot ever
    engine::Ref<engine::SceneObject> dodgeHint; ///< "TAP!", at the first dodge prompt ever
};

} // namespace ironroad

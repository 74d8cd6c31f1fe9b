#pragma once
// The start screen: shows the level number, the stars and badge won on its layout, and the
// stars won over all layouts.

#include "engine/ui/Text.h"
#include "framework/ui/UIScreen.h"
#include "game/level/StarsUI.h"

namespace ironroad {

class MenuUI : public Vantrel::UIScreen {
    IRONROAD_CLASS(MenuUI, Vantrel::UIScreen)
public:
    static void bind(engine::ClassBuilder<MenuUI>& c) {
        c.field("levelText", &MenuUI::levelText);
        c.field("stars", &MenuUI::stars);
        c.field("totalText", &MenuUI::totalText);
    }

    engine::Ref<engine::Text> levelText;
    engine::Ref<StarsUI> stars;          ///< optional
    engine::Ref<engine::Text> totalText; ///< optional
};

} // namespace ironroad

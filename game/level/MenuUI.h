#pragma once
// The start screen: shows the level number.

#include "engine/ui/Text.h"
#include "framework/ui/UIScreen.h"

namespace ironroad {

class MenuUI : public Vantrel::UIScreen {
    IRONROAD_CLASS(MenuUI, Vantrel::UIScreen)
public:
    static void bind(engine::ClassBuilder<MenuUI>& c) { c.field("levelText", &MenuUI::levelText); }

    engine::Ref<engine::Text> levelText;
};

} // namespace ironroad

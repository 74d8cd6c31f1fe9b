#pragma once
// The framework demo's result screen: a panel with a line naming the level reached.

#include "engine/ui/Text.h"
#include "framework/ui/UIScreen.h"

namespace Vantrel {

class DemoResultUI : public UIScreen {
    IRONROAD_CLASS(DemoResultUI, UIScreen)
public:
    static void bind(engine::ClassBuilder<DemoResultUI>& c);

    /// Writes "Level N" (counting from 1) into levelText.
    void ShowLevel(int level);

    /// The label on the panel (optional).
    engine::Ref<engine::Text> levelText;
};

} // namespace Vantrel

#pragma once
// The framework demo's result screen: a panel whose tint shows how many levels were played.

#include "engine/ui/Image.h"
#include "framework/ui/UIScreen.h"

namespace Vantrel {

class DemoResultUI : public UIScreen {
    IRONROAD_CLASS(DemoResultUI, UIScreen)
public:
    static void bind(engine::ClassBuilder<DemoResultUI>& c);

    /// Tints the panel's image darker with every level played.
    void ShowLevel(int level);

    /// The image on the panel that shows the level (optional).
    engine::Ref<engine::Image> levelImage;
};

} // namespace Vantrel

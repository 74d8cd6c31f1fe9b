#pragma once
// The start screen's switch between the two ways to play: Classic (any held touch dodges, the
// fire touch too) and Challenge (only a touch that begins inside the dodge window dodges). It
// sits on the switch's button, whose click calls Toggle; it flips the stored "challenge" key,
// the one the settings panel's switch shows, so the two always agree. The label shows the mode,
// the hint how to dodge in it, and the button takes the mode's colour. A press on it is a
// button's press, so it does not start the level.

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <string>

namespace ironroad {

class ModeSwitchUI : public engine::Component {
    IRONROAD_CLASS(ModeSwitchUI, engine::Component)
public:
    static void bind(engine::ClassBuilder<ModeSwitchUI>& c);

    void Toggle();
    /// Shows the stored mode (when it changed since it was last shown).
    void Refresh();

    engine::Ref<engine::Text> label;
    engine::Ref<engine::Text> hint;
    std::string classicText = "CLASSIC";
    std::string challengeText = "CHALLENGE";
    std::string classicHint;
    std::string challengeHint;
    engine::Color classicColor{0.3f, 0.31f, 0.36f, 0.9f};
    engine::Color challengeColor{0.75f, 0.2f, 0.12f, 0.95f};

protected:
    void onEnabled() override;
    /// The settings panel may flip the same key while the world stands still behind it.
    void onFrame() override;

private:
    int shown_ = -1; // the mode last shown: -1 none yet, 0 classic, 1 challenge
};

} // namespace ironroad

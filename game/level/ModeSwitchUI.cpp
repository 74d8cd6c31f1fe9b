/*
 * Flips the stored Challenge setting on a click and repaints the label, hint and button colour to
 * match. Clicks, enabling and the per-frame check all end in the same refresh, which reads the
 * setting back from the store, so a change made elsewhere shows here too.
 */
#include "game/level/ModeSwitchUI.h"

#include "engine/World.h"
#include "game/settings/GameSettings.h"

namespace ironroad {

void ModeSwitchUI::bind(engine::ClassBuilder<ModeSwitchUI>& c) {
    c.field("label", &ModeSwitchUI::label);
    c.field("hint", &ModeSwitchUI::hint);
    c.field("classicText", &ModeSwitchUI::classicText);
    c.field("challengeText", &ModeSwitchUI::challengeText);
    c.field("classicHint", &ModeSwitchUI::classicHint);
    c.field("challengeHint", &ModeSwitchUI::challengeHint);
    c.field("classicColor", &ModeSwitchUI::classicColor);
    c.field("challengeColor", &ModeSwitchUI::challengeColor);
    c.method("Toggle", &ModeSwitchUI::Toggle);
}

void ModeSwitchUI::Toggle() {
    GameSettings::set(world(), GameSwitch::Challenge, !GameSettings::get(world(), GameSwitch::Challenge));
    Refresh();
}

void ModeSwitchUI::Refresh() {
    const bool challenge = GameSettings::get(world(), GameSwitch::Challenge);
    // The starting -1 equals neither 0 nor 1, which forces the first paint; after that, frames
    // without a change stop here.
    if (shown_ == static_cast<int>(challenge)) return;
    shown_ = challenge;
    if (engine::Text* t = label.get()) t->text = challenge ? challengeText : classicText;
    // A mode whose hint text is empty leaves the hint showing what it already had.
    if (engine::Text* t = hint.get(); t && !(challenge ? challengeHint : classicHint).empty())
        t->text = challenge ? challengeHint : classicHint;
    if (auto* button = object().find<engine::Button>()) button->color = challenge ? challengeColor : classicColor;
}

void ModeSwitchUI::onEnabled() { Refresh(); }

void ModeSwitchUI::onFrame() { Refresh(); }

} // namespace ironroad

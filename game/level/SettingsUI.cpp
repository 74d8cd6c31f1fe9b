/*
 * Shows the stored switches and volumes on a panel and changes them through GameSettings, which
 * also puts each change into effect. A click passes a key string; it is matched to an enum value,
 * the setting is written, and Refresh redraws the whole panel from the store, so the widgets hold
 * no state of their own. Open and Close bracket a world pause, with pausedBefore_ carrying the
 * earlier state from one to the other.
 */
#include "game/level/SettingsUI.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/ui/Text.h"
#include "game/settings/GameSettings.h"

#include <cmath>
#include <optional>

namespace ironroad {

namespace {
// Compares against GameSettings::key, so a scene's button argument must be spelled exactly like
// the storage key. An unknown key gives nullopt, which Toggle logs and ignores.
std::optional<GameSwitch> switchNamed(const std::string& key) {
    for (GameSwitch s : {GameSwitch::Sound, GameSwitch::Music, GameSwitch::Vibration, GameSwitch::Challenge})
        if (key == GameSettings::key(s)) return s;
    return std::nullopt;
}

std::optional<GameVolume> volumeNamed(const std::string& key) {
    for (GameVolume v : {GameVolume::Effects, GameVolume::Music})
        if (key == GameSettings::key(v)) return v;
    return std::nullopt;
}
} // namespace

void SettingsUI::bind(engine::ClassBuilder<SettingsUI>& c) {
    c.field("Panel", &SettingsUI::Panel);
    c.field("sound", &SettingsUI::sound);
    c.field("music", &SettingsUI::music);
    c.field("vibration", &SettingsUI::vibration);
    c.field("challenge", &SettingsUI::challenge);
    c.field("effectsVolume", &SettingsUI::effectsVolume);
    c.field("musicVolume", &SettingsUI::musicVolume);
    c.field("onColor", &SettingsUI::onColor);
    c.field("offColor", &SettingsUI::offColor);
    c.method("Open", &SettingsUI::Open);
    c.method("Close", &SettingsUI::Close);
    c.method("Toggle", &SettingsUI::Toggle);
    c.method("VolumeDown", &SettingsUI::VolumeDown);
    c.method("VolumeUp", &SettingsUI::VolumeUp);
}

void SettingsUI::Open() {
    // A second Open would read its own pause as the earlier state, and Close would then leave the
    // world standing.
    if (open_) return;
    open_ = true;
    // Has to be read before setPaused(true). Opened from the pause panel it is true and Close
    // leaves the fight paused; opened over a running world it is false and Close lets it run.
    pausedBefore_ = world().paused();
    world().setPaused(true);
    Refresh();
    if (engine::SceneObject* panel = Panel.get()) panel->setActive(true);
}

void SettingsUI::Close() {
    if (!open_) return;
    open_ = false;
    if (engine::SceneObject* panel = Panel.get()) panel->setActive(false);
    world().setPaused(pausedBefore_);
}

void SettingsUI::Toggle(std::string key) {
    const std::optional<GameSwitch> s = switchNamed(key);
    if (!s) {
        engine::log::error("SettingsUI on '" + object().path() + "': no switch named '" + key + "'");
        return;
    }
    // get falls back to the default, so the first Toggle of a never stored challenge switch turns
    // it on.
    GameSettings::set(world(), *s, !GameSettings::get(world(), *s));
    Refresh();
}

void SettingsUI::VolumeDown(std::string key) { stepVolume(key, -1); }

void SettingsUI::VolumeUp(std::string key) { stepVolume(key, 1); }

void SettingsUI::stepVolume(const std::string& key, int steps) {
    const std::optional<GameVolume> v = volumeNamed(key);
    if (!v) {
        engine::log::error("SettingsUI on '" + object().path() + "': no volume named '" + key + "'");
        return;
    }
    // Whole steps from wherever it stands (a stored value between two steps lands on one).
    const float step = std::round(GameSettings::get(world(), *v) / kVolumeStep) + static_cast<float>(steps);
    // A stored 0.37 stepped down goes 3.7, 4, 3 and is set to 0.3. Stepping up from 1 asks for
    // 1.1, which GameSettings::set clamps to 1.
    GameSettings::set(world(), *v, step * kVolumeStep);
    Refresh();
}

void SettingsUI::Refresh() {
    const std::pair<engine::Button*, GameSwitch> rows[] = {{sound.get(), GameSwitch::Sound},
                                                           {music.get(), GameSwitch::Music},
                                                           {vibration.get(), GameSwitch::Vibration},
                                                           {challenge.get(), GameSwitch::Challenge}};
    for (auto [button, s] : rows) {
        // An unset reference skips its row, so a panel may carry only some of the switches.
        if (!button) continue;
        const bool on = GameSettings::get(world(), s);
        button->color = on ? onColor : offColor;
        if (engine::Transform* state = button->transform().find("State"))
            if (auto* text = state->object().find<engine::Text>()) text->text = on ? "ON" : "OFF";
    }
    const std::pair<engine::Slider*, GameVolume> bars[] = {{effectsVolume.get(), GameVolume::Effects},
                                                           {musicVolume.get(), GameVolume::Music}};
    for (auto [bar, v] : bars)
        if (bar) bar->setValue(GameSettings::get(world(), v));
}

bool SettingsUI::onBack() {
    // PauseUI::onBack also returns false while this panel is open, leaving the key to this method.
    if (!open_) return false;
    Close();
    return true;
}

void SettingsUI::onDestroyed() {
    // The whole scene goes (the pause panel with it): the next one starts running.
    if (open_) world().setPaused(false);
    open_ = false;
}

} // namespace ironroad

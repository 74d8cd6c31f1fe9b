#include "game/level/SettingsUI.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/ui/Text.h"
#include "game/settings/GameSettings.h"

#include <optional>

namespace ironroad {

namespace {
std::optional<GameSwitch> switchNamed(const std::string& key) {
    for (GameSwitch s : {GameSwitch::Sound, GameSwitch::Music, GameSwitch::Vibration, GameSwitch::Challenge})
        if (key == GameSettings::key(s)) return s;
    return std::nullopt;
}
} // namespace

void SettingsUI::bind(engine::ClassBuilder<SettingsUI>& c) {
    c.field("Panel", &SettingsUI::Panel);
    c.field("sound", &SettingsUI::sound);
    c.field("music", &SettingsUI::music);
    c.field("vibration", &SettingsUI::vibration);
    c.field("challenge", &SettingsUI::challenge);
    c.field("onColor", &SettingsUI::onColor);
    c.field("offColor", &SettingsUI::offColor);
    c.method("Open", &SettingsUI::Open);
    c.method("Close", &SettingsUI::Close);
    c.method("Toggle", &SettingsUI::Toggle);
}

void SettingsUI::Open() {
    if (open_) return;
    open_ = true;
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
    GameSettings::set(world(), *s, !GameSettings::get(world(), *s));
    Refresh();
}

void SettingsUI::Refresh() {
    const std::pair<engine::Button*, GameSwitch> rows[] = {{sound.get(), GameSwitch::Sound},
                                                           {music.get(), GameSwitch::Music},
                                                           {vibration.get(), GameSwitch::Vibration},
                                                           {challenge.get(), GameSwitch::Challenge}};
    for (auto [button, s] : rows) {
        if (!button) continue;
        const bool on = GameSettings::get(world(), s);
        button->color = on ? onColor : offColor;
        if (engine::Transform* state = button->transform().find("State"))
            if (auto* text = state->object().find<engine::Text>()) text->text = on ? "ON" : "OFF";
    }
}

bool SettingsUI::onBack() {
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

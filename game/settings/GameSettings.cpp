#include "game/settings/GameSettings.h"

#include "engine/World.h"
#include "engine/input/Haptics.h"

#include <string>

namespace ironroad {

namespace {
void applyOne(engine::World&, GameSwitch s, bool on) {
    if (s == GameSwitch::Vibration) engine::Haptics::shared().setEnabled(on);
    // Sound and music are read from their keys by the audio layer; challenge by the dodge.
}
} // namespace

const char* GameSettings::key(GameSwitch s) {
    switch (s) {
    case GameSwitch::Sound: return "sound";
    case GameSwitch::Music: return "music";
    case GameSwitch::Vibration: return "vibration";
    case GameSwitch::Challenge: return "challenge";
    }
    return "";
}

bool GameSettings::defaultValue(GameSwitch s) { return s != GameSwitch::Challenge; }

bool GameSettings::get(engine::World& world, GameSwitch s) {
    const auto value = world.settings().get(key(s));
    if (value == "1") return true;
    if (value == "0") return false;
    return defaultValue(s);
}

void GameSettings::set(engine::World& world, GameSwitch s, bool on) {
    world.settings().set(key(s), on ? "1" : "0");
    applyOne(world, s, on);
}

void GameSettings::apply(engine::World& world) {
    for (GameSwitch s : {GameSwitch::Sound, GameSwitch::Music, GameSwitch::Vibration, GameSwitch::Challenge})
        applyOne(world, s, get(world, s));
}

} // namespace ironroad

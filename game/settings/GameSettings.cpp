#include "game/settings/GameSettings.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/audio/Audio.h"
#include "engine/input/Haptics.h"

#include <string>

namespace ironroad {

namespace {
void applyOne(engine::World& world, GameSwitch s, bool on) {
    engine::Audio* audio = world.module<engine::Audio>();
    switch (s) {
    case GameSwitch::Sound:
        if (audio) audio->setSoundEnabled(on);
        break;
    case GameSwitch::Music:
        if (audio) audio->setMusicEnabled(on);
        break;
    case GameSwitch::Vibration: engine::Haptics::shared().setEnabled(on); break;
    case GameSwitch::Challenge: break;  // read by the dodge when a window opens
    }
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
    for (GameSwitch s : {GameSwitch::Sound, GameSwitch::Music, GameSwitch::Vibration, GameSwitch::Challenge}) {
        // Said here, once a run: get() is asked often and reads such a value as the default.
        if (const auto value = world.settings().get(key(s)); value && *value != "1" && *value != "0") {
            constexpr std::size_t kShown = 24;
            const std::string what = value->size() > kShown ? "a " + std::to_string(value->size()) + "-byte value"
                                                            : "'" + engine::escapeControl(*value) + "'";
            engine::log::warning(engine::formatText("stored switch '{0}' holds {1}, not 1 or 0; using the default ({2})",
                                                    {key(s), what, defaultValue(s) ? "on" : "off"}));
        }
        applyOne(world, s, get(world, s));
    }
}

} // namespace ironroad

/*
 * Reads and writes the player's switches and volumes as text in the world's settings store and
 * passes them on to the audio and haptics modules. set stores a value and applies it at once;
 * apply does the same for what is already stored, without writing. get accepts only well-formed
 * text and otherwise answers with the default, so a damaged entry never reaches a module. The key
 * functions name the entries and are also what SettingsUI matches its button arguments against.
 */
#include "game/settings/GameSettings.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/audio/Audio.h"
#include "engine/input/Haptics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace ironroad {

namespace {
void applyOne(engine::World& world, GameSwitch s, bool on) {
    // Without an audio module the sound and music cases do nothing here, though set has already
    // stored the choice.
    engine::Audio* audio = world.module<engine::Audio>();
    switch (s) {
    case GameSwitch::Sound:
        if (audio) audio->setSoundEnabled(on);
        break;
    case GameSwitch::Music:
        if (audio) audio->setMusicEnabled(on);
        break;
    case GameSwitch::Vibration: engine::Haptics::of(world).setEnabled(on); break;
    case GameSwitch::Challenge: break; // read by the dodge when a window opens
    }
}

engine::AudioBus busOf(GameVolume v) { return v == GameVolume::Music ? engine::AudioBus::Music : engine::AudioBus::Effects; }

void applyOne(engine::World& world, GameVolume v, float volume) {
    if (engine::Audio* audio = world.module<engine::Audio>()) audio->setBusVolume(busOf(v), volume);
}

std::optional<float> parseVolume(const std::string& text) {
    // set writes five characters, such as 0.700, so a text over 16 is refused before parsing.
    if (text.empty() || text.size() > 16) return std::nullopt;
    char* end = nullptr;
    // The whole text must be consumed and lie within 0 to 1. The range test is written as a
    // negation so that NaN fails it too, and the character set also rules out signs and exponents
    // such as 1e-1.
    const double v = std::strtod(text.c_str(), &end);
    // strtod also takes "inf", "nan", hex and leading blanks: none is a stored volume.
    if (end != text.c_str() + text.size() || !(v >= 0 && v <= 1) || text.find_first_not_of("0123456789.") != std::string::npos)
        return std::nullopt;
    return static_cast<float>(v);
}

// Built by appending: GCC 12 at -O3 warns falsely about a literal before a temporary string.
std::string shown(const std::string& value) {
    // Keeps a log line short: a longer value is described by its size, so 300 bytes appear as "a
    // 300-byte value".
    constexpr std::size_t kShown = 24;
    if (value.size() > kShown) {
        std::string out = "a ";
        out += std::to_string(value.size());
        out += "-byte value";
        return out;
    }
    std::string out = "'";
    out += engine::escapeControl(value);
    out += '\'';
    return out;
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

// Every switch starts on except Challenge.
bool GameSettings::defaultValue(GameSwitch s) { return s != GameSwitch::Challenge; }

bool GameSettings::get(engine::World& world, GameSwitch s) {
    // A missing entry matches neither text and falls through to the default, just like an
    // unreadable one.
    const auto value = world.settings().get(key(s));
    if (value == "1") return true;
    if (value == "0") return false;
    return defaultValue(s);
}

void GameSettings::set(engine::World& world, GameSwitch s, bool on) {
    world.settings().set(key(s), on ? "1" : "0");
    applyOne(world, s, on);
}

const char* GameSettings::key(GameVolume v) { return v == GameVolume::Music ? "musicVolume" : "effectsVolume"; }

float GameSettings::get(engine::World& world, GameVolume v) {
    const auto value = world.settings().get(key(v));
    const std::optional<float> volume = value ? parseVolume(*value) : std::nullopt;
    return volume ? *volume : kDefaultVolume;
}

void GameSettings::set(engine::World& world, GameVolume v, float volume) {
    // NaN is caught first because clamp's comparisons are all false for it and would let it
    // through. The clamped result also keeps the printed text well inside the 16-byte buffer.
    volume = std::isnan(volume) ? kDefaultVolume : std::clamp(volume, 0.0f, 1.0f);
    char text[16];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(volume));
    world.settings().set(key(v), text);
    // Applies the value read back, not the argument, so what is heard now matches what a later
    // read gives: 0.12345 is stored and applied as 0.123.
    applyOne(world, v, get(world, v));
}

void GameSettings::apply(engine::World& world) {
    for (GameSwitch s : {GameSwitch::Sound, GameSwitch::Music, GameSwitch::Vibration, GameSwitch::Challenge}) {
        // Said here, once a run: get() is asked often and reads such a value as the default.
        if (const auto value = world.settings().get(key(s)); value && *value != "1" && *value != "0") {
            engine::log::warning(engine::formatText("stored switch '{0}' holds {1}, not 1 or 0; using the default ({2})",
                                                    {key(s), shown(*value), defaultValue(s) ? "on" : "off"}));
        }
        // Goes through get, so a bad entry is applied as its default while the stored text stays
        // as it was.
        applyOne(world, s, get(world, s));
    }
    for (GameVolume v : {GameVolume::Effects, GameVolume::Music}) {
        if (const auto value = world.settings().get(key(v)); value && !parseVolume(*value))
            engine::log::warning(engine::formatText("stored volume '{0}' holds {1}, not a number from 0 to 1; using the default ({2})",
                                                    {key(v), shown(*value), "1"}));
        applyOne(world, v, get(world, v));
    }
}

} // namespace ironroad

#pragma once
// The player's switches: sound, music, vibration and challenge, each stored in the world's
// stored settings under its own key ("sound", "music", "vibration", "challenge") as "1" or "0".
// A missing or unreadable value reads as the default: sound, music and vibration on, challenge
// off; apply() warns once about each unreadable one. Sound and music switch the audio layer (engine::Audio, which also reads both keys when
// it is made); vibration gates the haptics layer (engine::Haptics), so every caller of it is
// silenced; challenge changes the dodge: only a touch that begins inside the window dodges.
//
// The volumes: one for each sound bus (effects, music), stored under "effectsVolume" and
// "musicVolume" as a number from 0 to 1 (at most three decimals), 1 when missing. A value that
// is not such a number reads as the default, and apply() warns once about it. They scale the
// audio layer's buses, under the switches.

namespace engine {
class World;
}

namespace ironroad {

enum class GameSwitch { Sound, Music, Vibration, Challenge };
enum class GameVolume { Effects, Music };

class GameSettings {
public:
    static const char* key(GameSwitch s);
    static bool defaultValue(GameSwitch s);

    /// The stored value, or the default.
    static bool get(engine::World& world, GameSwitch s);
    /// Stores the value and applies it at once.
    static void set(engine::World& world, GameSwitch s, bool on);
    static const char* key(GameVolume v);
    static constexpr float kDefaultVolume = 1;
    /// The stored volume, or the default.
    static float get(engine::World& world, GameVolume v);
    /// Stores the volume (clamped to 0..1, rounded to three decimals) and applies it at once.
    static void set(engine::World& world, GameVolume v, float volume);

    /// Applies every stored value to the layers it gates; called once the modules are installed.
    static void apply(engine::World& world);
};

} // namespace ironroad

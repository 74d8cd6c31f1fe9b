#pragma once
// The player's switches: sound, music, vibration and challenge, each stored in the world's
// stored settings under its own key ("sound", "music", "vibration", "challenge") as "1" or "0".
// A missing or unreadable value reads as the default: sound, music and vibration on, challenge
// off; apply() warns once about each unreadable one. Sound and music switch the audio layer (engine::Audio, which also reads both keys when
// it is made); vibration gates the haptics layer (engine::Haptics), so every caller of it is
// silenced; challenge changes the dodge: only a touch that begins inside the window dodges.

namespace engine {
class World;
}

namespace ironroad {

enum class GameSwitch { Sound, Music, Vibration, Challenge };

class GameSettings {
public:
    static const char* key(GameSwitch s);
    static bool defaultValue(GameSwitch s);

    /// The stored value, or the default.
    static bool get(engine::World& world, GameSwitch s);
    /// Stores the value and applies it at once.
    static void set(engine::World& world, GameSwitch s, bool on);
    /// Applies every stored value to the layers it gates; called once the modules are installed.
    static void apply(engine::World& world);
};

} // namespace ironroad

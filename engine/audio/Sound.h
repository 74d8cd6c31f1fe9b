#pragma once
// An authored reference to a sound: an Ogg Vorbis or WAV file under the assets folder (sounds/...), whose
// header is checked when the scene or template is loaded, so that a missing or broken file
// fails the load with one line naming it (the samples are decoded when first needed: see
// AudioClip), plus how loud and how high it plays.
//
// Authored forms:
//   "sounds/fire.ogg"
//   {"sound": "sounds/fire.ogg", "volume": 0.6, "pitch": 1, "pitchVariation": 0.05}
//   null                                          (no sound: playing it does nothing)
// volume 0..4 (1: as recorded), pitch 0.25..4 (2: an octave up), pitchVariation 0..0.5: each
// play is pitched by a factor drawn from [1 - v, 1 + v] (the audio layer's own generator, so
// sounds never change the game's draws).

#include "engine/FieldCodec.h"

#include <memory>
#include <string>

namespace engine {

class Assets;
class AudioClip;

struct Sound {
    std::string path;                      ///< as authored; empty: none
    std::shared_ptr<const AudioClip> clip; ///< null when path is empty
    float volume = 1;
    float pitch = 1;
    float pitchVariation = 0;

    explicit operator bool() const { return clip != nullptr; }
    /// Resolves a path relative to the folder of `assets` and decodes the file. Throws
    /// std::runtime_error naming the file.
    static Sound load(const Assets& assets, const std::string& relativePath);
};

template <> struct FieldCodec<Sound> {
    static std::string typeName() { return "sound"; }
    static void read(Sound& out, const nlohmann::json& v, LoadContext& ctx);
    static void copy(Sound& d, const Sound& s, CloneContext&) { d = s; }
};

} // namespace engine

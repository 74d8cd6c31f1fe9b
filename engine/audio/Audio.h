#pragma once
// The audio layer as a world module: our mixer (engine/audio/Mixer.h) over an SDL2 audio
// device (float stereo at 48 kHz, SDL's core audio only, so the browser build uses the same
// code), the sound and music switches, and a record of every sound asked for.
//
//   auto& audio = engine::Audio::install(world, engine::Audio::deviceWanted(headless));
//   engine::playSound(world, soundFire);                 // one-shot; nothing without the module
//   auto engine = audio.startLoop(engineLoop);           // loops until stopped
//   audio.setPitch(engine, 1.3f);                        // any frame
//
// Contracts:
//  - With no device (headless runs, a machine without sound, or a device that fails to open)
//    everything works the same, nothing is heard, and the record still lists every play.
//    Headless runs open a device only when SDL_AUDIODRIVER=disk is set, so that a test can read
//    the mixed output from SDL_DISKAUDIOFILE.
//  - Switches: "sound" is the master switch (off: nothing is heard, music included; one-shots
//    are not started); "music" silences the music bus only. Loops keep running silently while
//    switched off, so switching back on resumes them. Both are read once from stored settings
//    (keys "sound" and "music", "0" off, anything else or missing on) when the module is
//    made; whoever changes them writes the keys.
//  - Volumes: each bus (effects, music) has a volume 0..1 under the switches, 1 until set;
//    whoever stores them (the game's settings) sets them at start-up and on every change.
//  - Panning: playAt() places a one-shot by where its position shows on the main camera's
//    screen (centre 0, the edges +-kEdgePan); everything else, music and loops included, plays
//    centred.
//  - The record keeps the latest kKeep plays (sound, frame, volume, pitch, pan, kind, heard) and a
//    total per sound since the module was made.
//  - Plays, loop changes and the audio callback allocate nothing once the record's sounds have
//    all been played once. Clips are decoded only for a device: on a worker from the moment it
//    opens (a play waits only for a clip the worker has not reached yet); without a device
//    nothing is decoded unless mix() is called.
//  - Main thread only; the mixer is shared with the audio thread under the device's lock.

#include "engine/Math.h"
#include "engine/WorldModule.h"
#include "engine/audio/Mixer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip;
struct Sound;

struct AudioConfig {
    bool openDevice = false; ///< try to open an output device
    int maxVoices = Mixer::kDefaultVoices;
};

class Audio final : public WorldModule {
public:
    using VoiceId = Mixer::VoiceId;
    static constexpr const char* kSoundKey = "sound";
    static constexpr const char* kMusicKey = "music";
    static constexpr std::size_t kKeep = 4096;
    /// The pan at the screen's edges: short of fully one side, which sounds cut off in earphones.
    static constexpr float kEdgePan = 0.8f;

    enum class PlayKind : std::uint8_t { Effect, Loop, Music };
    struct Played {
        std::shared_ptr<const AudioClip> clip;
        std::uint64_t frame = 0; ///< the world's frame count when it was asked for
        float volume = 0;
        float pitch = 1;
        float pan = 0;
        PlayKind kind = PlayKind::Effect;
        bool heard = false; ///< went to an open device with its switch on
        const std::string& name() const;
    };
    struct Total {
        std::shared_ptr<const AudioClip> clip;
        std::uint64_t count = 0, firstFrame = 0, lastFrame = 0;
    };

    Audio(World& world, AudioConfig config);
    ~Audio() override;
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    /// The world's audio module, added when missing (outside the modules' own hooks).
    static Audio& install(World& world, bool openDevice);
    /// Whether a run should try a device: always with a window; headless only with
    /// SDL_AUDIODRIVER=disk.
    static bool deviceWanted(bool headless);

    /// A one-shot at the sound's volume and pitch times these factors (its pitch variation
    /// drawn here). None when the sound is empty, sound is switched off, or no voice is free.
    VoiceId play(const Sound& sound, float volume = 1, float pitch = 1, float pan = 0);
    /// play(), panned by where `position` shows on the main camera's screen (centred without a
    /// camera, or when it is behind the eye).
    VoiceId playAt(const Sound& sound, const Vec3& position, float volume = 1, float pitch = 1);
    /// The pan for a point of the world: -kEdgePan at the screen's left edge to kEdgePan at its
    /// right, held there beyond them.
    float panAt(const Vec3& position) const;
    /// A loop on a bus, at the sound's volume and pitch times these factors.
    VoiceId startLoop(const Sound& sound, AudioBus bus = AudioBus::Effects, float volume = 1, float pitch = 1);
    /// Absolute volume and pitch of a voice (the sound's own factors are not applied again).
    void setVolume(VoiceId voice, float volume);
    void setPitch(VoiceId voice, float pitch);
    void stop(VoiceId voice);
    bool playing(VoiceId voice) const;

    void setSoundEnabled(bool on);
    bool soundEnabled() const { return sound_; }
    void setMusicEnabled(bool on);
    bool musicEnabled() const { return music_; }
    /// A bus's volume, 0..1 (others are clamped; not a number keeps the current one).
    void setBusVolume(AudioBus bus, float volume);
    float busVolume(AudioBus bus) const { return volumes_[static_cast<int>(bus)]; }
    /// Holds every voice sounding now, silent, where it stands (a paused game); later plays
    /// sound as usual (the pause panel's presses). Released when unpaused.
    void setPaused(bool paused);
    bool paused() const { return paused_; }

    bool deviceOpen() const { return device_ != 0; }
    /// In the browser the device opens here, at the end of the second frame, so that the first
    /// one is drawn without waiting for the browser's audio context.
    void endFrame(World&) override;
    const std::vector<Played>& record() const { return record_; }
    const std::vector<Total>& totals() const { return totals_; }
    void clearRecord();
    /// One line per sound played, in the order first played:
    /// "sound: sounds/fire.ogg played 412 times, frames 310 to 1980" ("1 time" for one).
    std::vector<std::string> summary() const;
    int activeVoices() const;

    /// Mixes `frames` stereo frames into `out` (2 x frames floats) as the device would: for
    /// runs and tests without a device.
    void mix(float* out, int frames);

private:
    struct Lock;
    void audible(const Sound& sound) const;
    void remember(const Sound& sound, float volume, float pitch, float pan, PlayKind kind, bool heard);
    void applyGains();
    void openDevice();
    static void callback(void* self, std::uint8_t* stream, int bytes);

    World& world_;
    Mixer mixer_;
    std::uint32_t device_ = 0;
    bool initedAudio_ = false;
    int framesBeforeDevice_ = 0; // > 0: the device opens once that many frames have ended
    bool sound_ = true, music_ = true, paused_ = false;
    float volumes_[2] = {1, 1}; // by AudioBus
    std::vector<Played> record_;
    std::vector<Total> totals_;
    std::uint64_t draw_ = 0x2545F4914F6CDD1Dull; // pitch variation: our own generator
};

/// Plays a one-shot through the world's audio module; nothing when there is none.
Audio::VoiceId playSound(World& world, const Sound& sound, float volume = 1, float pitch = 1);
/// The same, panned by where `position` shows on screen (a sound of a scene object).
Audio::VoiceId playSoundAt(World& world, const Sound& sound, const Vec3& position, float volume = 1, float pitch = 1);

} // namespace engine

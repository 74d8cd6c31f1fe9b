#pragma once
// Our own small mixer: a fixed set of voices, each playing one clip once or in a loop at a
// volume and pitch, summed into interleaved stereo float frames at kRate. Nothing here locks
// or allocates after construction: the owner (engine::Audio) serialises calls with the audio
// device's lock, and mix() runs inside the device's callback.
//
// Voices:
//  - play() takes a free voice; when none is free it takes over the one-shot that started
//    first (loops are never taken over); when every voice holds a loop the play is refused.
//  - pitch scales the playback rate (2: an octave up and half as long); clips play at their own
//    rate, resampled linearly, so a loop wraps seamlessly.
//  - volume and bus gains change smoothly over one mix() block, so changes and stops do not
//    click; a stopped voice fades out over the next block and is free after it.
//  - pan places a voice from -1 (left) through 0 (centre) to 1 (right), constant-power and
//    scaled so that a centred voice sounds on each channel at its full volume.
//  - two buses, effects and music, each with a gain; the master gain scales both.
//  - a held voice keeps its place and is silent; it fades back in when released.

#include <cstdint>
#include <vector>

namespace engine {

class AudioClip;

enum class AudioBus : std::uint8_t { Effects, Music };

class Mixer {
public:
    static constexpr int kRate = 48000;
    static constexpr int kChannels = 2;
    static constexpr int kDefaultVoices = 24;

    /// A voice as handed out: stays valid until that voice is reused; 0 is none.
    struct VoiceId {
        std::uint32_t value = 0;
        explicit operator bool() const { return value != 0; }
        friend bool operator==(VoiceId a, VoiceId b) { return a.value == b.value; }
    };

    explicit Mixer(int maxVoices = kDefaultVoices);

    /// Starts `clip` (which must outlive the voice) at `volume` (>= 0), `pitch` (> 0) and `pan`
    /// (-1..1); none when every voice holds a loop or the clip is empty.
    VoiceId play(const AudioClip& clip, float volume, float pitch, bool loop, AudioBus bus, float pan = 0);
    void setVolume(VoiceId id, float volume);
    void setPitch(VoiceId id, float pitch);
    /// Fades out over the next block; unknown or finished voices are ignored.
    void stop(VoiceId id);
    void stopAll();
    /// Holds (true) every voice sounding now where it stands, silent, until released (false);
    /// voices started while others are held play as usual. A pause of the game uses it.
    void holdAll(bool hold);
    /// Still sounding (a stopped voice until its fade is over).
    bool playing(VoiceId id) const;
    /// The clip a voice is playing, or null once it is over (its clip is no longer read).
    const AudioClip* clipOf(int voice) const;

    void setBusGain(AudioBus bus, float gain);
    float busGain(AudioBus bus) const { return busGain_[static_cast<int>(bus)]; }
    void setMasterGain(float gain);
    float masterGain() const { return master_; }

    /// Overwrites `frames` stereo frames (2 x frames floats) with the mix. Sums up to 0.8 pass
    /// unchanged; louder ones bend smoothly toward 1 and never pass it.
    void mix(float* out, int frames);

    int maxVoices() const { return static_cast<int>(voices_.size()); }
    int activeVoices() const;

private:
    struct Voice {
        const AudioClip* clip = nullptr;
        double position = 0; // frames into the clip
        float pitch = 1;
        float volume = 1;
        float gain = 0;            // the gain reached at the end of the last block
        float left = 1, right = 1; // the pan's gain on each channel
        std::uint64_t started = 0; // play order, for taking over the oldest one-shot
        std::uint32_t generation = 0;
        AudioBus bus = AudioBus::Effects;
        bool loop = false;
        bool stopping = false;
        bool fresh = false; // starts at its full gain (the clip has its own attack)
        bool held = false;  // paused where it stands
    };

    Voice* find(VoiceId id);
    const Voice* find(VoiceId id) const;
    static VoiceId idOf(int index, std::uint32_t generation);

    std::vector<Voice> voices_;
    float busGain_[2] = {1, 1};
    float master_ = 1;
    std::uint64_t serial_ = 0;
};

} // namespace engine

/*
 * Plays effects and loops through one mixer, which the game's calls share with SDL's audio
 * callback. Calls from the game take the device lock around each use of the mixer once a device
 * may be running. Without a device the lock does nothing, and sounds are still recorded and can be
 * mixed by calling mix directly. The sound and music switches and the bus volumes are kept here
 * and turned into mixer gains by applyGains. Every effect or loop started with a valid sound also
 * goes into a bounded recent record and into running totals per clip.
 */
#include "engine/audio/Audio.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/Sound.h"
#include "engine/camera/Camera.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace engine {
namespace {

// 1024 frames: about 21 ms at 48 kHz, a power of two as the browser's back end wants.
constexpr int kDeviceFrames = 1024;
// Headroom for several loud effects at once before the mixer's soft limit.
constexpr float kMasterGain = 0.7f;

// A setting that was never stored counts as on; only the exact text "0" turns it off.
bool storedSwitch(World& world, const char* key) {
    const auto value = world.settings().get(key);
    return !value || *value != "0";
}

} // namespace

// Serialises the main thread's calls with the audio callback.
struct Audio::Lock {
    explicit Lock(std::uint32_t d) : device(d) {
        if (device) SDL_LockAudioDevice(device);
    }
    ~Lock() {
        if (device) SDL_UnlockAudioDevice(device);
    }
    std::uint32_t device;
};

const std::string& Audio::Played::name() const {
    // A static string, because the function returns a reference that must outlive the call when
    // there is no clip.
    static const std::string none;
    return clip ? clip->name() : none;
}

Audio::Audio(World& world, AudioConfig config) : world_(world), mixer_(config.maxVoices) {
    record_.reserve(kKeep);
    totals_.reserve(64);
    sound_ = storedSwitch(world, kSoundKey);
    music_ = storedSwitch(world, kMusicKey);
    // The gains are set before the device opens, so the callback's first buffer already respects
    // the stored switches.
    applyGains();
#ifdef __EMSCRIPTEN__
    // The browser makes its audio context slowly (tens of milliseconds) and plays nothing before
    // the player's first tap anyway: the first frame is drawn without waiting for it.
    if (config.openDevice) framesBeforeDevice_ = 2;
#else
    if (config.openDevice) openDevice();
#endif
}

void Audio::endFrame(World&) {
    // Counting down from 2, the first frame's end leaves 1 and the second reaches 0 and opens the
    // device. At 0 the first test fails, so it is opened here only once.
    if (framesBeforeDevice_ > 0 && --framesBeforeDevice_ == 0) openDevice();
}

Audio::~Audio() {
    // Closing the device ends the callback, which uses mixer_, and so has to come before the
    // members are destroyed. The subsystem is shut down only if this object started it.
    if (device_) SDL_CloseAudioDevice(device_);
    if (initedAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Audio& Audio::install(World& world, bool openDevice) {
    // An Audio already in the world is returned as it is, and openDevice is then ignored.
    if (Audio* existing = world.module<Audio>()) return *existing;
    return world.addModule(std::make_unique<Audio>(world, AudioConfig{openDevice, Mixer::kDefaultVoices}));
}

// SDL's disk driver writes the output to a file instead of a sound card, so a headless run that
// selects it still gets a device.
bool Audio::deviceWanted(bool headless) {
    if (!headless) return true;
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    return driver && std::strcmp(driver, "disk") == 0;
}

void Audio::openDevice() {
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            log::warning(formatText("Audio: no sound ({0}); sounds are only recorded", {SDL_GetError()}));
            return;
        }
        initedAudio_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = Mixer::kRate;
    want.format = AUDIO_F32SYS;
    want.channels = Mixer::kChannels;
    want.samples = kDeviceFrames;
    want.callback = &Audio::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware takes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
        log::warning(formatText("Audio: cannot open a sound device ({0}); sounds are only recorded", {SDL_GetError()}));
        return;
    }
    log::info(formatText("Audio: playing through {0}", {SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?"}));
    // Sounds will be heard: decode them off the main thread before the game asks for them.
    AudioClipLibrary::of(world_.assets()).decodeAhead();
    // SDL opens devices paused, so the callback begins only here, when everything it uses is
    // ready.
    SDL_PauseAudioDevice(device_, 0);
}

// Takes no Lock, because SDL already holds the device's lock while it runs the callback. The size
// arrives in bytes: with two channels of 4-byte floats, 8192 bytes are 1024 frames.
void Audio::callback(void* self, std::uint8_t* stream, int bytes) {
    auto* audio = static_cast<Audio*>(self);
    const int frames = bytes / static_cast<int>(sizeof(float) * Mixer::kChannels);
    audio->mixer_.mix(reinterpret_cast<float*>(stream), frames);
}

void Audio::mix(float* out, int frames) {
    Lock lock(device_);
    mixer_.mix(out, frames);
}

void Audio::applyGains() {
    Lock lock(device_);
    // The sound switch acts on the master gain and so silences music too, while the music switch
    // acts on its bus alone. volumes_ is left untouched, so switching back on restores the earlier
    // level.
    mixer_.setMasterGain(sound_ ? kMasterGain : 0.0f);
    mixer_.setBusGain(AudioBus::Effects, volumes_[static_cast<int>(AudioBus::Effects)]);
    mixer_.setBusGain(AudioBus::Music, music_ ? volumes_[static_cast<int>(AudioBus::Music)] : 0.0f);
}

void Audio::audible(const Sound& sound) const {
    // The audio thread must find the samples ready: decode here, outside the device's lock, in
    // the rare case the worker has not reached this clip yet. Without a device nothing is
    // decoded unless mix() is called (it decodes what it plays, on the calling thread).
    if (device_) sound.clip->decode();
}

void Audio::remember(const Sound& sound, float volume, float pitch, float pan, PlayKind kind, bool heard) {
    const std::uint64_t frame = world_.time().frameCount();
    // Drops the oldest quarter in one go, so the cost of moving the rest is not paid on each new
    // sound. The totals are kept apart and lose nothing by this.
    if (record_.size() >= kKeep) record_.erase(record_.begin(), record_.begin() + kKeep / 4);
    record_.push_back(Played{sound.clip, frame, volume, pitch, pan, kind, heard});
    for (Total& t : totals_)
        if (t.clip == sound.clip) {
            ++t.count;
            t.lastFrame = frame;
            return;
        }
    totals_.push_back(Total{sound.clip, 1, frame, frame});
}

Audio::VoiceId Audio::play(const Sound& sound, float volume, float pitch, float pan) {
    if (!sound) return {};
    float p = sound.pitch * pitch;
    if (sound.pitchVariation > 0) {
        // xorshift64: a few bits of variety that never touch the game's shared generator.
        draw_ ^= draw_ << 13, draw_ ^= draw_ >> 7, draw_ ^= draw_ << 17;
        // Takes the top 24 bits, which a float holds exactly, so the result cannot round up to 1.
        const float u = static_cast<float>(draw_ >> 40) / static_cast<float>(1u << 24); // [0, 1)
        // Spreads the factor evenly around 1: a variation of 0.1 with u = 0.75 gives 1 + 0.1 * 0.5
        // = 1.05.
        p *= 1 + sound.pitchVariation * (2 * u - 1);
    }
    const float v = sound.volume * volume;
    VoiceId voice;
    // With sound off no voice is started and the returned id is empty, but the request is still
    // recorded, as not heard.
    if (sound_) {
        audible(sound);
        Lock lock(device_);
        voice = mixer_.play(*sound.clip, v, p, false, AudioBus::Effects, pan);
    }
    remember(sound, v, p, pan, PlayKind::Effect, voice && device_ != 0);
    return voice;
}

Audio::VoiceId Audio::playAt(const Sound& sound, const Vec3& position, float volume, float pitch) {
    return play(sound, volume, pitch, sound ? panAt(position) : 0.0f);
}

// Gives 0, the centre, when there is no main camera, no screen width or no usable screen point.
float Audio::panAt(const Vec3& position) const {
    const Camera* camera = Camera::main(world_);
    const float width = static_cast<float>(world_.screen().width());
    if (!camera || width <= 0) return 0;
    const Vec3 p = camera->worldToScreenPoint(position);
    // Written as a negated comparison so that a depth that is not a number is refused along with
    // points behind the camera.
    if (!(p.z > 0) || !std::isfinite(p.x)) return 0;
    // On a screen 1000 wide, x = 750 gives 2 * 750 / 1000 - 1 = 0.5, so half of kEdgePan. Points
    // beyond the sides stay at the full edge value.
    return kEdgePan * std::clamp(2 * p.x / width - 1, -1.0f, 1.0f);
}

// Unlike play, this starts the voice even when the switches are off. The gains keep it silent, and
// turning the switch on later makes a running loop heard without the game starting it again.
Audio::VoiceId Audio::startLoop(const Sound& sound, AudioBus bus, float volume, float pitch) {
    if (!sound) return {};
    const float v = sound.volume * volume, p = sound.pitch * pitch;
    VoiceId voice;
    {
        audible(sound);
        Lock lock(device_);
        voice = mixer_.play(*sound.clip, v, p, true, bus);
    }
    // Mirrors the switches in applyGains: music needs both, other loops only the sound switch. Bus
    // volumes are not considered.
    const bool on = sound_ && (bus != AudioBus::Music || music_);
    remember(sound, v, p, 0, bus == AudioBus::Music ? PlayKind::Music : PlayKind::Loop, voice && on && device_ != 0);
    return voice;
}

void Audio::setVolume(VoiceId voice, float volume) {
    if (!voice) return;
    Lock lock(device_);
    mixer_.setVolume(voice, volume);
}

void Audio::setPitch(VoiceId voice, float pitch) {
    if (!voice) return;
    Lock lock(device_);
    mixer_.setPitch(voice, pitch);
}

void Audio::stop(VoiceId voice) {
    if (!voice) return;
    Lock lock(device_);
    mixer_.stop(voice);
}

bool Audio::playing(VoiceId voice) const {
    Lock lock(device_);
    return mixer_.playing(voice);
}

int Audio::activeVoices() const {
    Lock lock(device_);
    return mixer_.activeVoices();
}

void Audio::setSoundEnabled(bool on) {
    sound_ = on;
    applyGains();
}

void Audio::setMusicEnabled(bool on) {
    music_ = on;
    applyGains();
}

void Audio::setBusVolume(AudioBus bus, float volume) {
    // std::clamp would pass a value that is not a number straight through into the stored volume
    // and the gain.
    if (std::isnan(volume)) return;
    volumes_[static_cast<int>(bus)] = std::clamp(volume, 0.0f, 1.0f);
    applyGains();
}

void Audio::setPaused(bool paused) {
    if (paused == paused_) return;
    // Compared and set outside the lock, since the callback does not read this flag; only the
    // mixer call needs protection.
    paused_ = paused;
    Lock lock(device_);
    mixer_.holdAll(paused);
}

void Audio::clearRecord() {
    record_.clear();
    totals_.clear();
}

// One line for each clip, in the order the clips were first played since the last clearRecord.
std::vector<std::string> Audio::summary() const {
    std::vector<std::string> lines;
    for (const Total& t : totals_)
        lines.push_back(formatText("sound: {0} played {1} {2}, frames {3} to {4}",
                                   {t.clip ? t.clip->name() : std::string(), std::to_string(t.count), t.count == 1 ? "time" : "times",
                                    std::to_string(t.firstFrame), std::to_string(t.lastFrame)}));
    return lines;
}

// In a world without an Audio module the call does nothing and returns an empty id, which
// setVolume, setPitch and stop ignore.
Audio::VoiceId playSound(World& world, const Sound& sound, float volume, float pitch) {
    Audio* audio = world.module<Audio>();
    return audio ? audio->play(sound, volume, pitch) : Audio::VoiceId{};
}

Audio::VoiceId playSoundAt(World& world, const Sound& sound, const Vec3& position, float volume, float pitch) {
    Audio* audio = world.module<Audio>();
    return audio ? audio->playAt(sound, position, volume, pitch) : Audio::VoiceId{};
}

} // namespace engine

/*
 * Drives one looping voice of the Audio module for as long as the component is enabled. Enabling
 * starts the voice and resets the easing state; each later frame turns displacement into an eased
 * level from 0 to 1, and that level sets both pitch and volume. The voice id doubles as the
 * running flag: an empty id lets a loop start and makes the frame step do nothing.
 */
#include "engine/audio/LoopSound.h"

#include "engine/SceneObject.h"
#include "engine/World.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
constexpr float kEaseRate = 10; // per real second
} // namespace

void LoopSound::bind(ClassBuilder<LoopSound>& c) {
    c.field("sound", &LoopSound::sound);
    c.field("music", &LoopSound::music);
    c.field("pitchFromSpeed", &LoopSound::pitchFromSpeed);
    c.field("speedAtMaxPitch", &LoopSound::speedAtMaxPitch);
    c.field("minPitch", &LoopSound::minPitch);
    c.field("maxPitch", &LoopSound::maxPitch);
    c.field("idleVolume", &LoopSound::idleVolume);
}

void LoopSound::onEnabled() {
    Audio* audio = world().module<Audio>();
    if (!audio || !sound || voice_) return;
    level_ = 0;
    measured_ = false;
    pitch_ = pitchFromSpeed ? minPitch : 1;
    const float volume = pitchFromSpeed ? idleVolume : 1;
    voice_ = audio->startLoop(sound, music ? AudioBus::Music : AudioBus::Effects, volume, pitch_);
}

void LoopSound::setSound(const Sound& next) {
    if (next.clip != sound.clip) {
        sound = next;
        stopVoice();
        // Works only after stopVoice() has cleared the id, since onEnabled() returns early while a
        // voice is set. A sound without a clip leaves the component silent.
        if (activeAndEnabled()) onEnabled();
        return;
    }
    sound = next;
    Audio* audio = world().module<Audio>();
    if (!audio || !voice_) return;
    audio->setVolume(voice_, sound.volume * (pitchFromSpeed ? idleVolume + (1 - idleVolume) * level_ : 1));
    audio->setPitch(voice_, sound.pitch * pitch_);
}

void LoopSound::stopVoice() {
    if (Audio* audio = world().module<Audio>()) audio->stop(voice_);
    voice_ = {};
}

void LoopSound::onDisabled() { stopVoice(); }

void LoopSound::onDestroyed() { stopVoice(); }

void LoopSound::onFrame() {
    if (!pitchFromSpeed || !voice_) return;
    Audio* audio = world().module<Audio>();
    const float dt = world().time().realDelta();
    const Vec3 now = transform().position();
    // Leaving before last_ is updated means movement during a zero-length frame counts in the next
    // one, and the division by dt stays valid.
    if (!audio || dt <= 0) return;
    if (!measured_) {
        last_ = now;
        measured_ = true;
        return;
    }
    const Vec3 moved = now - last_;
    last_ = now;
    const float speed = std::sqrt(moved.x * moved.x + moved.y * moved.y + moved.z * moved.z) / dt;
    const float target = speedAtMaxPitch > 0 ? std::clamp(speed / speedAtMaxPitch, 0.0f, 1.0f) : 1.0f;
    // The cap at 1 prevents overshoot: a 0.02 s frame closes 20% of the gap, one of 0.1 s or
    // longer closes all of it.
    level_ += (target - level_) * std::min(1.0f, dt * kEaseRate);
    pitch_ = minPitch + (maxPitch - minPitch) * level_;
    audio->setPitch(voice_, sound.pitch * pitch_);
    audio->setVolume(voice_, sound.volume * (idleVolume + (1 - idleVolume) * level_));
}

} // namespace engine

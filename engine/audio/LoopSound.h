#pragma once
// A sound that loops while its component is enabled on an active object: music (on the music
// bus), or an engine whose pitch follows how fast its object moves.
//
// With pitchFromSpeed, the speed is the object's world displacement per real second, so slow
// motion lowers the note too; it is eased toward over about a tenth of a second. Speed 0 plays
// at minPitch and idleVolume, speedAtMaxPitch and above at maxPitch and full volume, linearly
// in between (both times the sound's own pitch and volume).
// Authored: {"class": "LoopSound", "sound": "sounds/engine_loop.ogg", "pitchFromSpeed": true,
//            "speedAtMaxPitch": 40, "minPitch": 0.8, "maxPitch": 1.5, "idleVolume": 0.6}
//           {"class": "LoopSound", "sound": {"sound": "sounds/music_dust.ogg", "volume": 1}, "music": true}

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Sound.h"

namespace engine {

class LoopSound : public Component {
    IRONROAD_CLASS(LoopSound, Component)
public:
    static void bind(ClassBuilder<LoopSound>& c);

    Sound sound;
    bool music = false; ///< on the music bus (the music switch), else with the effects
    bool pitchFromSpeed = false;
    float speedAtMaxPitch = 40; ///< units per second
    float minPitch = 0.8f;
    float maxPitch = 1.5f;
    float idleVolume = 1; ///< volume factor at rest

    /// Changes the sound: a different clip starts over from its beginning (the old one fades
    /// out); the same clip keeps playing where it is, at the new sound's volume and pitch.
    void setSound(const Sound& next);

    /// The voice while it loops (none before, after, or without an audio module).
    Audio::VoiceId voice() const { return voice_; }
    /// The pitch factor reached (1 without pitchFromSpeed).
    float currentPitch() const { return pitch_; }

protected:
    void onEnabled() override;
    void onDisabled() override;
    void onDestroyed() override;
    void onFrame() override;

private:
    void stopVoice();

    Audio::VoiceId voice_;
    float pitch_ = 1;
    float level_ = 0; // 0 at rest .. 1 at speedAtMaxPitch, eased
    Vec3 last_{0, 0, 0};
    bool measured_ = false;
};

} // namespace engine

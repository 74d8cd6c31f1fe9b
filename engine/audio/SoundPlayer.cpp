/*
 * Plays a sound once per call of Play(), which creation triggers when playOnCreate is set; the
 * object's position is read at that moment, so a later move does not reach this code again.
 */
#include "engine/audio/SoundPlayer.h"

#include "engine/World.h"
#include "engine/audio/Audio.h"

namespace engine {

void SoundPlayer::bind(ClassBuilder<SoundPlayer>& c) {
    c.field("sound", &SoundPlayer::sound);
    c.field("playOnCreate", &SoundPlayer::playOnCreate);
    c.field("panned", &SoundPlayer::panned);
    c.method("Play", &SoundPlayer::Play);
}

void SoundPlayer::Play() {
    if (panned)
        playSoundAt(world(), sound, transform().position());
    else
        playSound(world(), sound);
}

void SoundPlayer::onCreated() {
    if (playOnCreate) Play();
}

} // namespace engine

#pragma once
// Plays one authored sound: when its object is created (an effect template that sounds as it
// appears) and whenever Play() is called (by code, or a button naming the method).
// It is panned by where its object shows on screen, unless `panned` is false (a sound that
// belongs to no place, such as a screen's own).
// Authored: {"class": "SoundPlayer", "sound": "sounds/hit.ogg", "playOnCreate": true}.

#include "engine/Component.h"
#include "engine/audio/Sound.h"

namespace engine {

class SoundPlayer : public Component {
    IRONROAD_CLASS(SoundPlayer, Component)
public:
    static void bind(ClassBuilder<SoundPlayer>& c);

    Sound sound;
    bool playOnCreate = false;
    bool panned = true;

    void Play();

protected:
    void onCreated() override;
};

} // namespace engine

#pragma once
// Names the music of a level layout's family. When the layout is placed (on the start screen),
// the scene's music loop switches to it; a layout of the family already playing leaves the loop
// going unbroken, and a layout without one leaves whatever plays.
// Authored on the layout's root: {"class": "LayoutMusic", "music": {"sound": "sounds/music_dust.wav", "volume": 0.8}}

#include "engine/Component.h"
#include "engine/audio/Sound.h"

namespace engine {
class World;
}

namespace ironroad {

class LayoutMusic : public engine::Component {
    IRONROAD_CLASS(LayoutMusic, engine::Component)
public:
    static void bind(engine::ClassBuilder<LayoutMusic>& c) { c.field("music", &LayoutMusic::music); }

    engine::Sound music;

    /// Hands `music` to every music loop (LoopSound on the music bus) of `world`.
    void apply(engine::World& world) const;
};

} // namespace ironroad

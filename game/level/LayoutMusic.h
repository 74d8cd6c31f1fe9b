#pragma once
// Names the music of a level layout's family. When the layout is placed (on the start screen),
// the scene's music loop (which names no sound of its own) plays it; handed the clip it is
// already playing, the loop goes on unbroken, and a layout without music leaves whatever plays.
// Authored on the layout's root: {"class": "LayoutMusic", "music": "sounds/music_dust.ogg"}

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

/*
 * Swaps the clip only on loops flagged as music, so the world's other looping sounds keep theirs.
 */
#include "game/level/LayoutMusic.h"

#include "engine/World.h"
#include "engine/audio/LoopSound.h"

namespace ironroad {

void LayoutMusic::apply(engine::World& world) const {
    if (!music) return;
    for (engine::LoopSound* loop : world.findAll<engine::LoopSound>())
        if (loop->music) loop->setSound(music);
}

} // namespace ironroad

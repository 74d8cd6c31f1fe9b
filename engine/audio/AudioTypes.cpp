/*
 * Registers SoundPlayer and LoopSound through registerClass when registerAudioTypes is called.
 */
#include "engine/EngineTypes.h"
#include "engine/audio/LoopSound.h"
#include "engine/audio/SoundPlayer.h"

namespace engine {

void registerAudioTypes() {
    registerClass<SoundPlayer>();
    registerClass<LoopSound>();
}

} // namespace engine

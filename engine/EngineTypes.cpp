/*
 * Runs the registration function of each engine layer in turn, starting with the core classes.
 */
#include "engine/EngineTypes.h"

namespace engine {

void registerEngineTypes() {
    registerCoreTypes();
    registerPhysicsTypes();
    registerInputTypes();
    registerRenderTypes();
    registerUiTypes();
    registerCameraTypes();
    registerAnimationTypes();
    registerAudioTypes();
}

} // namespace engine

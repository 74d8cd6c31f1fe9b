#include "engine/EngineTypes.h"

namespace engine {

void registerAnimationTypes() {}

} // namespace engine

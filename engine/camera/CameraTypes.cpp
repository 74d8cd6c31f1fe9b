#include "engine/EngineTypes.h"

namespace engine {

void registerCameraTypes() {}

} // namespace engine

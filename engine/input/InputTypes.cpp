#include "engine/EngineTypes.h"

namespace engine {

void registerInputTypes() {}

} // namespace engine

#include "engine/EngineTypes.h"

namespace engine {

void registerUiTypes() {}

} // namespace engine

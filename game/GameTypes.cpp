#include "game/GameTypes.h"

namespace ironroad {

void registerGameTypes() {}

} // namespace ironroad

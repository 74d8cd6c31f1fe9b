#include "extras/ExtrasTypes.h"

namespace ironroad {

void registerExtrasTypes() {}

} // namespace ironroad

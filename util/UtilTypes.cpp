#include "util/UtilTypes.h"

namespace ironroad {

void registerUtilTypes() {}

} // namespace ironroad

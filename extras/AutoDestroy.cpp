#include "extras/AutoDestroy.h"

#include "engine/World.h"

#include <cmath>

namespace ironroad {

void AutoDestroy::bind(engine::ClassBuilder<AutoDestroy>& c) { c.field("Timer", &AutoDestroy::Timer); }

void AutoDestroy::onFirstRun() {
    // A timer of +infinity never comes due: nothing is scheduled (a pending removal would mark
    // the object as going). Below 0 or NaN counts as 0.
    if (std::isinf(Timer) && Timer > 0) return;
    double delay = Timer > 0 ? static_cast<double>(Timer) : 0.0;
    world().destroy(object(), delay);
}

} // namespace ironroad

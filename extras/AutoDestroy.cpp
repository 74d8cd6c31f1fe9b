/*
 * Schedules its own scene object's destruction once, on first run; an infinite Timer, like NaN,
 * gives a delay of 0.
 */
#include "extras/AutoDestroy.h"

#include "engine/World.h"

#include <cmath>

namespace ironroad {

void AutoDestroy::bind(engine::ClassBuilder<AutoDestroy>& c) { c.field("Timer", &AutoDestroy::Timer); }

void AutoDestroy::onFirstRun() {
    double delay = std::isfinite(Timer) && Timer > 0 ? static_cast<double>(Timer) : 0.0;
    world().destroy(object(), delay);
}

} // namespace ironroad

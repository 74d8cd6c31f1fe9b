// Vibro of My: one haptic pulse.

#include "util/My.h"

#include "engine/World.h"
#include "engine/input/Haptics.h"

namespace ironroad {

void My::Vibro(engine::HapticKind kind) {
    // The haptic motor only: no plain vibration and no game-pad rumble in its place.
    if (engine::World* world = engine::World::currentOrNull()) engine::Haptics::of(*world).play(kind);
}

} // namespace ironroad

#pragma once
// A signal on the signal hub carrying one transform (the player's, by convention). Nothing in
// the game dispatches or listens to it; scenes may:
//   world.signals().get<OnPlayerCollisionSignal>().dispatch(transform());

#include "engine/SignalHub.h"
#include "engine/Transform.h"

namespace ironroad {

struct OnPlayerCollisionSignal : engine::Signal<engine::Transform&> {};

} // namespace ironroad

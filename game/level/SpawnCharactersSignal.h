#pragma once
// Dispatched once per spawned enemy with the root object of the new copy.

#include "engine/SceneObject.h"
#include "engine/SignalHub.h"

namespace ironroad {

struct SpawnCharactersSignal : engine::Signal<engine::SceneObject&> {};

} // namespace ironroad

#pragma once
// Dispatched once per projectile contact: (the touched object's transform, the projectile's).

#include "engine/SignalHub.h"
#include "engine/Transform.h"

namespace ironroad {

struct BulletCollisionSignal : engine::Signal<engine::Transform&, engine::Transform&> {};

} // namespace ironroad

/*
 * Scales the step by the frame's delta: at speed 10, a 0.02 s frame moves the truck 0.2 units.
 */
#include "game/level/MovementCarPlayerSystem.h"

#include "engine/World.h"

namespace ironroad {

void MovementCarPlayerSystem::OnUpdate() {
    if (!game) return;
    if (engine::SceneObject* truck = game->CarPlayer.get())
        truck->transform().translate(engine::Vec3(0, 0, speed * world().time().delta()), /*local=*/true);
}

} // namespace ironroad

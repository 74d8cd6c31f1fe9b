/*
 * Extends the road by copying the current layout, and can shift that layout by a set offset.
 */
#include "game/level/ControllLevelInfinityDistanceSystem.h"

#include "engine/World.h"

namespace ironroad {

void ControllLevelInfinityDistanceSystem::SpawnNewLevel(engine::SceneObject& other) {
    if (!other.hasTag("Player") || !game) return;
    engine::SceneObject* current = game->Level.get();
    if (!current) return;
    engine::Transform* end = current->transform().find("PointEndLevel");
    if (!end) return; // a layout without an end point cannot be extended
    engine::SceneObject& copy = world().spawn(*current, end->position(), engine::kIdentityRotation);
    // The copy becomes the current layout, so the next extension starts from the copy's own end
    // point and the pieces join in a chain.
    game->Level = copy.ref();
}

void ControllLevelInfinityDistanceSystem::UdateLevelPos() {
    if (!game) return;
    if (engine::SceneObject* current = game->Level.get())
        current->transform().setPosition(current->transform().position() + updatePosLevel);
}

} // namespace ironroad

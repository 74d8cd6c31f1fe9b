/*
 * Passes whatever enters the trigger to the first endless-road system in the world, and does
 * nothing if there is none.
 */
#include "game/level/TriggerLevelComponent.h"

#include "engine/World.h"
#include "engine/physics/Collider.h"
#include "game/level/ControllLevelInfinityDistanceSystem.h"

namespace ironroad {

void TriggerLevelComponent::onTriggerEntered(engine::Collider& other) {
    if (auto* road = world().findFirst<ControllLevelInfinityDistanceSystem>()) road->SpawnNewLevel(other.object());
}

} // namespace ironroad

/*
 * Puts the base classes for objects, components and resources into the class registry, as one step
 * of registerEngineTypes.
 */
#include "engine/Assets.h"
#include "engine/Component.h"
#include "engine/EngineTypes.h"
#include "engine/SceneObject.h"
#include "engine/World.h"

namespace engine {

void registerCoreTypes() {
    engine::registerClass<Object>();
    engine::registerClass<SceneObject>();
    engine::registerClass<Component>();
    engine::registerClass<Resource>();
}

} // namespace engine

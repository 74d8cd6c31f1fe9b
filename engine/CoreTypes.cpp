/*
 * Registers the base classes by calling staticClass on each one.
 */
#include "engine/Assets.h"
#include "engine/Component.h"
#include "engine/EngineTypes.h"
#include "engine/SceneObject.h"
#include "engine/World.h"

namespace engine {

void registerCoreTypes() {
    Object::staticClass();
    SceneObject::staticClass();
    Component::staticClass();
    Resource::staticClass();
}

} // namespace engine

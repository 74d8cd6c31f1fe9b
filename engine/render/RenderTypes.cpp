/*
 * Registers the rendering classes with the engine's class registry, one call per type, when
 * registerRenderTypes() is called.
 */
#include "engine/EngineTypes.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleBurst.h"
#include "engine/render/Texture.h"

namespace engine {

void registerRenderTypes() {
    registerClass<Texture>();
    registerClass<Material>();
    registerClass<MeshRenderer>();
    registerClass<Light>();
    registerClass<ParticleBurst>();
}

} // namespace engine

/*
 * Registers enabled lights per world and picks the one that counts as active. onEnabled() joins
 * the registry and the other callbacks leave it, with registrySlot_ recording the place.
 */
#include "engine/render/Light.h"

#include "engine/Transform.h"
#include "engine/render/RenderRegistry.h"

namespace engine {

void Light::bind(ClassBuilder<Light>& c) {
    c.field("color", &Light::color);
    c.field("intensity", &Light::intensity);
    c.field("ambient", &Light::ambient);
}

Light::~Light() {
    // A negative slot means not registered, and world() is then left alone.
    if (registrySlot_ >= 0) RenderRegistry<Light>::of(world()).leave(this, registrySlot_, &Light::registrySlot_);
}

Vec3 Light::direction() const {
    Vec3 d = transform().forward();
    float len = glm::length(d);
    return len > 0 ? d / len : kForward;
}

Light* Light::active(const World& world) {
    Light* best = nullptr;
    for (Light* l : RenderRegistry<Light>::of(world).items()) {
        if (!l->activeAndEnabled()) continue;
        // The first one ever enabled wins, so the choice does not depend on list order.
        if (!best || l->firstEnabled_ < best->firstEnabled_) best = l;
    }
    return best;
}

void Light::onEnabled() {
    static std::uint64_t counter = 0;
    // Stamped once, so a light keeps its rank when re-enabled: with stamps 1 and 2, disabling the
    // first makes active() return the second until the first is back.
    if (firstEnabled_ == 0) firstEnabled_ = ++counter;
    RenderRegistry<Light>::of(world()).join(this, registrySlot_);
}
void Light::onDisabled() { RenderRegistry<Light>::of(world()).leave(this, registrySlot_, &Light::registrySlot_); }
void Light::onDestroyed() { RenderRegistry<Light>::of(world()).leave(this, registrySlot_, &Light::registrySlot_); }

} // namespace engine

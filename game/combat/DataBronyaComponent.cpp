#include "game/combat/DataBronyaComponent.h"

#include <vector>

namespace ironroad {

void DataBronyaComponent::bind(engine::ClassBuilder<DataBronyaComponent>& c) {
    c.field("healthBronya", &DataBronyaComponent::healthBronya);
    c.field("ParrentBone", &DataBronyaComponent::ParrentBone);
    c.field("spawnEffectPoint", &DataBronyaComponent::spawnEffectPoint);
}

void DataBronyaComponent::onCreated() {
    healthBronya = engine::Ref<HealthBronyaComponent>(find<HealthBronyaComponent>());
    // One list for every piece (nothing here calls out), so an enemy's spawn allocates none.
    static thread_local std::vector<engine::RigidBody*> fragments;
    fragments.clear();
    collectFragments(fragments);
    if (HealthBronyaComponent* health = healthBronya.get()) health->healthBronya = static_cast<float>(fragments.size());
}

} // namespace ironroad

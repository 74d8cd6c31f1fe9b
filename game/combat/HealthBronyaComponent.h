#pragma once
// Hits one armour piece can still take: one per fragment still attached.

#include "engine/Component.h"

namespace ironroad {

class HealthBronyaComponent : public engine::Component {
    IRONROAD_CLASS(HealthBronyaComponent, engine::Component)
public:
    static void bind(engine::ClassBuilder<HealthBronyaComponent>& c) { c.field("healthBronya", &HealthBronyaComponent::healthBronya); }

    float healthBronya = 0;
};

} // namespace ironroad

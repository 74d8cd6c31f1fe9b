#pragma once
// On the truck's trigger volume: every entering volume is offered to the dodge system.

#include "engine/Component.h"

namespace ironroad {

class UvorotAttackEnemySystem;

class TriggerCarComponent : public engine::Component {
    IRONROAD_CLASS(TriggerCarComponent, engine::Component)
public:
    static void bind(engine::ClassBuilder<TriggerCarComponent>& c);

protected:
    void onTriggerEntered(engine::Collider& other) override;

private:
    engine::Ref<UvorotAttackEnemySystem> uvorotAttack;
};

} // namespace ironroad

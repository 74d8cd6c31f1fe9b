#pragma once
// Deaths and victory, and shells that land: a dead enemy leaves the registry; the last death
// wins the level; an enemy shell touching the "Ground" hatches a little enemy.

#include "engine/SignalHub.h"
#include "engine/Transform.h"
#include "framework/GameSystem.h"
#include "framework/IIniting.h"

namespace ironroad {

class HealthCharacterSystem : public Vantrel::GameSystem, public Vantrel::IIniting {
    IRONROAD_CLASS(HealthCharacterSystem, Vantrel::GameSystem)
public:
    /// Subscribes BulletChange to BulletCollisionSignal with order 0.
    void OnInit() override;
    void BulletChange(engine::Transform& other, engine::Transform& bullet);
    void HealthChange(engine::Transform& character, float healthCurrent);

    /// Listed enemies wrecked in this scene so far (the result screen counts them).
    int wrecked = 0;
};

} // namespace ironroad

#pragma once
// Drives the truck straight ahead along its own forward axis, `speed` units per second of game time.

#include "framework/GameSystem.h"
#include "framework/IIniting.h"
#include "framework/IUpdating.h"

namespace ironroad {

class MovementCarPlayerSystem : public Vantrel::GameSystem, public Vantrel::IIniting, public Vantrel::IUpdating {
    IRONROAD_CLASS(MovementCarPlayerSystem, Vantrel::GameSystem)
public:
    static void bind(engine::ClassBuilder<MovementCarPlayerSystem>& c) { c.field("speed", &MovementCarPlayerSystem::speed); }

    void OnInit() override {}
    void OnUpdate() override;

    float speed = 10;
};

} // namespace ironroad

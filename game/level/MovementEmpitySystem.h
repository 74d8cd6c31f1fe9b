#pragma once
// Drives every moving enemy straight ahead along its own forward axis at the common `speed`.
// `isMove` is the master switch; each enemy's own switch is its record's isMove.

#include "engine/SceneObject.h"
#include "framework/GameSystem.h"
#include "framework/IIniting.h"
#include "framework/IUpdating.h"

namespace ironroad {

class MovementEmpitySystem : public Vantrel::GameSystem, public Vantrel::IIniting, public Vantrel::IUpdating {
    IRONROAD_CLASS(MovementEmpitySystem, Vantrel::GameSystem)
public:
    static void bind(engine::ClassBuilder<MovementEmpitySystem>& c) {
        c.field("speed", &MovementEmpitySystem::speed);
        c.field("isMove", &MovementEmpitySystem::isMove);
    }

    /// Switches every listed enemy on (when the master switch is on).
    void OnInit() override;
    void OnUpdate() override;
    /// Sets the switch of the enemy whose root is `enemy`; an unlisted enemy changes nothing.
    void UpdateStatusMoveEnemy(bool isMove, engine::SceneObject& enemy);

    float speed = 10;
    bool isMove = true;
};

} // namespace ironroad

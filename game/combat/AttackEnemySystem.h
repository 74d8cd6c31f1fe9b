#pragma once
// The undodged attack: the attacker's pose, the attack camera and, 0.3 s later, the loss.
// Also the game's one way of setting "animType" on enemies.

#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "framework/GameSystem.h"
#include "framework/IIniting.h"
#include "framework/IUpdating.h"

namespace ironroad {

class AttackEnemySystem : public Vantrel::GameSystem, public Vantrel::IIniting, public Vantrel::IUpdating {
    IRONROAD_CLASS(AttackEnemySystem, Vantrel::GameSystem)
public:
    static void bind(engine::ClassBuilder<AttackEnemySystem>& c) {
        c.field("isStartCorutine", &AttackEnemySystem::isStartCorutine, engine::Access::Private);
    }

    void OnInit() override {}
    void OnUpdate() override {}
    /// `enemy` is an attacking enemy's root; nothing happens when it is no longer listed.
    void Attack(engine::SceneObject& enemy);
    /// Sets "animType" on one registered enemy (throws std::invalid_argument when `enemy` is not
    /// a registered enemy root, changing nothing) or, with null, on every listed enemy.
    void UpdateAnimation(int animKey, engine::SceneObject* enemy);

    bool attackStarted() const { return isStartCorutine; }

private:
    engine::Routine timeAttack();

    bool isStartCorutine = false;
};

} // namespace ironroad

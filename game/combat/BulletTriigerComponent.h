#pragma once
// On every projectile (the truck's bullets, the enemy's shells): announces each contact on the
// signal hub, then offers it to the touched object's health component. It decides nothing.

#include "engine/Component.h"

namespace ironroad {

class BulletTriigerComponent : public engine::Component {
    IRONROAD_CLASS(BulletTriigerComponent, engine::Component)
public:
    static void bind(engine::ClassBuilder<BulletTriigerComponent>& c) {
        c.field("isPlayerBullet", &BulletTriigerComponent::isPlayerBullet);
    }

    /// True on the truck's bullet, false on the enemy's shell.
    bool isPlayerBullet = false;

protected:
    void onTriggerEntered(engine::Collider& other) override;
};

} // namespace ironroad

#pragma once
// An enemy's health, armour and health bar, on the enemy's root object. Truck bullets wear
// down the armour pieces first (one fragment per hit), then the health (10 per hit).

#include "engine/Assets.h"
#include "engine/Routine.h"
#include "engine/anim/Animator.h"
#include "engine/render/MeshRenderer.h"
#include "engine/audio/Sound.h"
#include "engine/ui/Slider.h"
#include "game/combat/DataBronyaComponent.h"

#include <memory>
#include <vector>

namespace ironroad {

class MovementEmpitySystem;

class HealthEmpity : public engine::Component {
    IRONROAD_CLASS(HealthEmpity, engine::Component)
public:
    // Room for an enemy's parts, taken when it is built (ahead of the fight), so that the first
    // hits do not grow the lists.
    HealthEmpity() {
        dataBronyas.reserve(8);
        flashed_.reserve(48);
        renderers_.reserve(48);
        fragments_.reserve(16);
    }
    static void bind(engine::ClassBuilder<HealthEmpity>& c);

    /// The damage rule for one contact of a projectile with `other` (a part of this enemy).
    /// Throws when the hit cannot be applied (no bullet component, no health bar); the caller
    /// contains it.
    void BulletChange(engine::Transform& other, engine::Transform& bullet);
    void HealthBronyaChange();
    void HealthChange();

    float healthEnemy = 100;
    std::shared_ptr<const engine::Template> effectExplousion;
    std::shared_ptr<const engine::Template> effectBullet;
    engine::Ref<engine::Animator> animator;
    engine::Ref<MovementEmpitySystem> movementEmpity;
    engine::Ref<engine::Slider> slider;
    /// Least part of the bar shown while the enemy lives (handed to the bar at the first run).
    float barSliver = 0.05f;
    /// A hit tints the enemy toward this colour for hitFlashSeconds of game time.
    engine::Color hitFlashColor{1, 1, 1, 1};
    float hitFlashAmount = 0.65f;
    float hitFlashSeconds = 0.07f;
    /// Played once, when the health first runs out.
    engine::Sound soundWrecked;

    bool armoured() const { return isBronya; }
    bool flashing() const { return !flashed_.empty(); }
    const DataBronyaComponent* currentPiece() const { return dataBronya.get(); }

protected:
    void onFirstRun() override;

private:
    engine::Slider& bar() const;
    engine::Routine timeAnimDifferend();
    void startHitFlash();
    engine::Routine hitFlash();

    engine::Ref<DataBronyaComponent> dataBronya;
    std::vector<engine::Ref<DataBronyaComponent>> dataBronyas;
    bool isBronya = false;
    // Renderers tinted by the running hit flash, with the tint each had before it.
    std::vector<std::pair<engine::Ref<engine::MeshRenderer>, engine::Color>> flashed_;
    std::vector<engine::MeshRenderer*> renderers_; // scratch of startHitFlash, kept for its capacity
    std::vector<engine::RigidBody*> fragments_;    // scratch of HealthBronyaChange, the same
    bool wreckSounded_ = false;
};

} // namespace ironroad

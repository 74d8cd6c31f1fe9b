#pragma once
// At the level's end: a victory raises the player's level; a loss frees the current camera,
// switches off "ColliderRayShoot", shoves the truck and rolls its "Car" body onto its roof.

#include "engine/Routine.h"
#include "engine/audio/Sound.h"
#include "framework/GameSystem.h"
#include "framework/IIniting.h"

namespace ironroad {

class FlippingOverCarSystem : public Vantrel::GameSystem, public Vantrel::IIniting {
    IRONROAD_CLASS(FlippingOverCarSystem, Vantrel::GameSystem)
public:
    static void bind(engine::ClassBuilder<FlippingOverCarSystem>& c);

    void OnInit() override;

    /// Played as the truck is shoved over after a loss (the crash and scrape).
    engine::Sound soundCrash;

private:
    engine::Routine timeAttack();
};

} // namespace ironroad

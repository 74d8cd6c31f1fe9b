#pragma once
// Keeps the fighting camera on the nearest chaser: every frame of the fight it hands the enemy
// nearest the truck to the camera's framing (VirtualCamera::frameTarget), which turns and
// zooms so the chaser shows large enough to aim at and clear of the thumb. How it frames is the
// camera's data; this system only says whom.

#include "engine/SceneObject.h"
#include "framework/GameSystem.h"
#include "framework/IIniting.h"
#include "framework/IUpdating.h"

namespace ironroad {

class FightCameraSystem : public Vantrel::GameSystem, public Vantrel::IIniting, public Vantrel::IUpdating {
    IRONROAD_CLASS(FightCameraSystem, Vantrel::GameSystem)
public:
    static void bind(engine::ClassBuilder<FightCameraSystem>& c) { c.field("indexCamera", &FightCameraSystem::indexCamera); }

    void OnInit() override { OnUpdate(); }
    void OnUpdate() override;

    /// The enemy root nearest the truck, or null when there is no truck or no enemy.
    engine::SceneObject* nearestChaser() const;

    int indexCamera = 1; ///< the camera framed, by the camera controller's index
};

} // namespace ironroad

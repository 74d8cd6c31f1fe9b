#pragma once
// The endless road: when the truck enters a layout's trigger, a copy of the current (live)
// layout is placed at its "PointEndLevel" and becomes the current layout.

#include "engine/Math.h"
#include "framework/GameSystem.h"
#include "framework/IIniting.h"

namespace ironroad {

class ControllLevelInfinityDistanceSystem : public Vantrel::GameSystem, public Vantrel::IIniting {
    IRONROAD_CLASS(ControllLevelInfinityDistanceSystem, Vantrel::GameSystem)
public:
    static void bind(engine::ClassBuilder<ControllLevelInfinityDistanceSystem>& c) {
        c.field("updatePosLevel", &ControllLevelInfinityDistanceSystem::updatePosLevel);
    }

    void OnInit() override {}
    /// `other` is the object whose collider entered a level trigger; only "Player" extends the road.
    void SpawnNewLevel(engine::SceneObject& other);
    /// Moves the current layout by updatePosLevel.
    void UdateLevelPos();

    engine::Vec3 updatePosLevel{0, 0, 0};
};

} // namespace ironroad

#pragma once
// On a layout's trigger volume: hands every entering object to the endless-road system.

#include "engine/Component.h"

namespace ironroad {

class TriggerLevelComponent : public engine::Component {
    IRONROAD_CLASS(TriggerLevelComponent, engine::Component)
protected:
    void onTriggerEntered(engine::Collider& other) override;
};

} // namespace ironroad

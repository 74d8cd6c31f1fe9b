#pragma once
// Marks a place in a level layout; a point whose tagObject is "Player" is where the truck is
// placed and which way it faces.

#include "engine/Component.h"

#include <string>

namespace ironroad {

class SpawnPointComponent : public engine::Component {
    IRONROAD_CLASS(SpawnPointComponent, engine::Component)
public:
    static void bind(engine::ClassBuilder<SpawnPointComponent>& c) { c.field("tagObject", &SpawnPointComponent::tagObject); }

    std::string tagObject;
};

} // namespace ironroad

#pragma once
// One visible pose of an Animator, shown while all its conditions hold (the first such state
// in the list wins; none: the rest pose). The pose is relative to what the target shows at
// rest: `offset` is added to its local position, `rotation` (Euler degrees) turns it about its
// own axes, and `tint` multiplies the colour of every MeshRenderer on the target and below.
// The change to this pose takes `blendTime` seconds of game time.
//   {"name": "Hit", "conditions": [{"parameter": "animType", "value": 3}],
//    "offset": [0, 0.3, 0], "rotation": [-10, 0, 0], "tint": [1, 0.4, 0.4], "blendTime": 0.1}

#include "engine/Color.h"
#include "engine/Math.h"
#include "engine/anim/AnimatorCondition.h"

#include <string>
#include <vector>

namespace engine {

struct AnimatorState : Object {
    IRONROAD_CLASS(AnimatorState, Object)
public:
    static void bind(ClassBuilder<AnimatorState>& c) {
        c.field("name", &AnimatorState::name);
        c.field("conditions", &AnimatorState::conditions);
        c.field("offset", &AnimatorState::offset);
        c.field("rotation", &AnimatorState::rotation);
        c.field("tint", &AnimatorState::tint);
        c.field("blendTime", &AnimatorState::blendTime);
    }
    std::string name;
    std::vector<AnimatorCondition> conditions; ///< all must hold; none: always
    Vec3 offset{0, 0, 0};
    Vec3 rotation{0, 0, 0};
    Color tint{1, 1, 1, 1};
    float blendTime = 0.15f;
};

} // namespace engine

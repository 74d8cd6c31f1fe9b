#pragma once
// One test of an Animator parameter: {"parameter": "animType", "mode": "Equals", "value": 3}
// or {"parameter": "Uvorot", "mode": "True"}. A boolean parameter reads as 1 or 0 in the number
// tests; True and False test a whole number for non-zero / zero.

#include "engine/ClassRegistry.h"

#include <string>

namespace engine {

enum class AnimatorConditionMode { Equals, NotEquals, Greater, Less, True, False };

struct AnimatorCondition : Object {
    IRONROAD_CLASS(AnimatorCondition, Object)
public:
    static void bind(ClassBuilder<AnimatorCondition>& c) {
        c.field("parameter", &AnimatorCondition::parameter);
        c.field("mode", &AnimatorCondition::mode);
        c.field("value", &AnimatorCondition::value);
    }
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::Equals;
    int value = 0;

    bool holds(int actual) const { return holds(mode, value, actual); }
    static bool holds(AnimatorConditionMode mode, int value, int actual) {
        switch (mode) {
        case AnimatorConditionMode::Equals: return actual == value;
        case AnimatorConditionMode::NotEquals: return actual != value;
        case AnimatorConditionMode::Greater: return actual > value;
        case AnimatorConditionMode::Less: return actual < value;
        case AnimatorConditionMode::True: return actual != 0;
        case AnimatorConditionMode::False: return actual == 0;
        }
        return false;
    }
};

} // namespace engine

#pragma once
// Parameters of an Animator, authored with their starting values and changed at run time:
//   "integers": [{"name": "animType", "value": 0}], "booleans": [{"name": "Uvorot"}]

#include "engine/ClassRegistry.h"

#include <string>

namespace engine {

struct AnimatorInteger : Object {
    IRONROAD_CLASS(AnimatorInteger, Object)
public:
    static void bind(ClassBuilder<AnimatorInteger>& c) {
        c.field("name", &AnimatorInteger::name);
        c.field("value", &AnimatorInteger::value);
    }
    std::string name;
    int value = 0;
};

struct AnimatorBool : Object {
    IRONROAD_CLASS(AnimatorBool, Object)
public:
    static void bind(ClassBuilder<AnimatorBool>& c) {
        c.field("name", &AnimatorBool::name);
        c.field("value", &AnimatorBool::value);
    }
    std::string name;
    bool value = false;
};

} // namespace engine

/*
 * Registers the animator's condition modes and its parameter, condition, state and component types
 * with the engine, in a single call.
 */
#include "engine/EngineTypes.h"
#include "engine/Enum.h"
#include "engine/anim/Animator.h"

namespace engine {

void registerAnimationTypes() {
    // These strings are the spellings a condition's "mode" takes in authored data, so renaming one
    // here breaks the data that uses it. A mode added to the enum also needs an entry here.
    registerEnum<AnimatorConditionMode>("AnimatorConditionMode", {{"Equals", AnimatorConditionMode::Equals},
                                                                  {"NotEquals", AnimatorConditionMode::NotEquals},
                                                                  {"Greater", AnimatorConditionMode::Greater},
                                                                  {"Less", AnimatorConditionMode::Less},
                                                                  {"True", AnimatorConditionMode::True},
                                                                  {"False", AnimatorConditionMode::False}});
    registerClass<AnimatorInteger>();
    registerClass<AnimatorBool>();
    registerClass<AnimatorCondition>();
    registerClass<AnimatorState>();
    registerClass<Animator>();
}

} // namespace engine

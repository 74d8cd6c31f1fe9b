#pragma once
// An animation controller: whole-number and boolean parameters set by game code, and an
// authored list of states mapping parameter values to a visible pose of the animator's object,
// or of a child named by `target` ("Body", "Body/Turret"). See AnimatorState for the pose.
//   {"class": "Animator", "target": "Body", "integers": [{"name": "animType"}],
//    "states": [{"name": "Attack", "conditions": [{"parameter": "animType", "value": 1}],
//                "offset": [0, 0, 0.5]}]}
//
// Setting a parameter picks the new state at once; the pose then blends over the state's
// blendTime (restBlendTime back to rest) in game time, applied instantly when that is 0. The
// pose is applied as a change on top of what the target has (its position and rotation may be
// moved by other code meanwhile); transforms and colours are written only while a change is
// under way. Setting or reading a parameter that was never declared (authored, or named by a
// condition) logs one warning per animator and name, and then declares it.

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/anim/AnimatorParameter.h"
#include "engine/anim/AnimatorState.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class MeshRenderer;

class Animator : public Component {
    IRONROAD_CLASS(Animator, Component)
public:
    // Room for a vehicle's parts, taken when the object is built (copies are built ahead of a
    // fight), so that its first run in the fight does not grow the list.
    Animator() {
        tinted_.reserve(48);
        conditions_.reserve(32);
        stateConditions_.reserve(16);
    }
    static void bind(ClassBuilder<Animator>& c);

    std::string target; ///< path of the posed child; empty: this object
    std::vector<AnimatorInteger> integers;
    std::vector<AnimatorBool> booleans;
    std::vector<AnimatorState> states;
    float restBlendTime = 0.15f;

    void setInteger(std::string_view name, int value);
    int getInteger(std::string_view name);
    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name);

    /// Index into `states` of the state shown (or being blended to); -1 for the rest pose.
    int currentState() const { return current_; }
    /// The tint the pose applies now (white at rest).
    const Color& currentTint() const { return applied_.tint; }
    bool blending() const { return blendElapsed_ < blendDuration_; }

protected:
    void onFirstRun() override;
    void onFrame() override;

private:
    struct Pose {
        Vec3 offset{0, 0, 0};
        Quat rotation{1, 0, 0, 0};
        Color tint{1, 1, 1, 1};
    };
    struct Condition {
        bool isBool;
        int index; // into booleans or integers
        AnimatorConditionMode mode;
        int value;
        bool holds(const Animator& a) const;
    };
    struct Tinted {
        Ref<MeshRenderer> renderer;
        Color rest;
    };

    void setUp();
    int integerIndex(std::string_view name, bool warn);
    int boolIndex(std::string_view name, bool warn);
    void warnUndeclared(std::string_view name, const char* kind);
    int evaluate() const;
    Pose poseOf(int state) const;
    void select();
    void apply(const Pose& pose);

    bool setUp_ = false;
    Ref<SceneObject> posed_;
    std::vector<Condition> conditions_;                // flattened, per state in order
    std::vector<std::pair<int, int>> stateConditions_; // start and count in conditions_
    std::vector<Tinted> tinted_;
    bool usesTint_ = false;
    int current_ = -1;
    Pose from_, to_, applied_;
    float blendElapsed_ = 0;
    float blendDuration_ = 0;
};

} // namespace engine

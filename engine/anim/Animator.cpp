/*
 * Poses an object, or one of its children, according to parameter values set by game code. setUp
 * resolves the authored names into indices once, and the setters and getters call it first, so
 * they work even before the first run. Setting a parameter makes select evaluate the states again,
 * and a change of state starts a blend that onFrame advances and apply writes out. applied_ holds
 * the pose currently laid over the target. The next write removes it before adding its own, so
 * applied_ has to match what was really written.
 */
#include "engine/anim/Animator.h"

#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/render/MeshRenderer.h"

#include <algorithm>

namespace engine {

void Animator::bind(ClassBuilder<Animator>& c) {
    c.field("target", &Animator::target);
    c.field("integers", &Animator::integers);
    c.field("booleans", &Animator::booleans);
    c.field("states", &Animator::states);
    c.field("restBlendTime", &Animator::restBlendTime);
}

namespace {
bool isWhite(const Color& c) { return c.r == 1 && c.g == 1 && c.b == 1 && c.a == 1; }
Color multiply(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
Color mix(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
} // namespace

void Animator::warnUndeclared(std::string_view name, const char* kind) {
    log::warning(formatText("Animator on '{0}': no {1} parameter '{2}' (declared now)", {object().path(), kind, name}));
}

// The first entry with the name wins when there are duplicates. New parameters are appended at the
// end, so the indices already stored in conditions_ stay valid.
int Animator::integerIndex(std::string_view name, bool warn) {
    for (std::size_t i = 0; i < integers.size(); ++i)
        if (integers[i].name == name) return static_cast<int>(i);
    if (warn) warnUndeclared(name, "integer");
    AnimatorInteger p;
    p.name = std::string(name);
    integers.push_back(std::move(p));
    return static_cast<int>(integers.size() - 1);
}

int Animator::boolIndex(std::string_view name, bool warn) {
    for (std::size_t i = 0; i < booleans.size(); ++i)
        if (booleans[i].name == name) return static_cast<int>(i);
    if (warn) warnUndeclared(name, "boolean");
    AnimatorBool p;
    p.name = std::string(name);
    booleans.push_back(std::move(p));
    return static_cast<int>(booleans.size() - 1);
}

void Animator::setUp() {
    if (setUp_) return;
    setUp_ = true;

    SceneObject* posed = &object();
    if (!target.empty()) {
        if (Transform* t = transform().find(target)) {
            posed = &t->object();
        } else {
            log::warning(formatText("Animator on '{0}': no child '{1}' to pose; posing the object itself", {object().path(), target}));
        }
    }
    posed_ = posed->ref();

    // Conditions name their parameters; a name declared nowhere else is declared by its use.
    conditions_.clear();
    stateConditions_.clear();
    usesTint_ = false;
    for (const AnimatorState& s : states) {
        // Records where the state's conditions begin and how many follow. Two states with two
        // conditions and one condition give (0, 2) and (2, 1); a state without conditions gets a
        // count of 0.
        stateConditions_.emplace_back(static_cast<int>(conditions_.size()), static_cast<int>(s.conditions.size()));
        for (const AnimatorCondition& c : s.conditions) {
            bool boolMode = c.mode == AnimatorConditionMode::True || c.mode == AnimatorConditionMode::False;
            auto inBools = std::find_if(booleans.begin(), booleans.end(), [&](const AnimatorBool& b) { return b.name == c.parameter; });
            auto inInts = std::find_if(integers.begin(), integers.end(), [&](const AnimatorInteger& b) { return b.name == c.parameter; });
            // A name found in both lists means the boolean for the True and False modes and the
            // integer for the number tests. A name found in only one list uses that one whatever
            // the mode.
            bool isBool = inBools != booleans.end() && (boolMode || inInts == integers.end());
            // With the name in neither list, the mode alone decides which kind of parameter gets
            // declared.
            if (inBools == booleans.end() && inInts == integers.end()) isBool = boolMode;
            int index = isBool ? boolIndex(c.parameter, false) : integerIndex(c.parameter, false);
            conditions_.push_back({isBool, index, c.mode, c.value});
        }
        // Renderers are gathered only if some state has a tint other than white; otherwise their
        // colours are never written.
        if (!isWhite(s.tint)) usesTint_ = true;
    }

    tinted_.clear();
    if (usesTint_) {
        // One list for every set-up (nothing here calls out), so a spawn allocates none.
        static thread_local std::vector<MeshRenderer*> renderers;
        renderers.clear();
        posed->findAllInChildren<MeshRenderer>(renderers, true);
        for (MeshRenderer* r : renderers) tinted_.push_back({Ref<MeshRenderer>(r), r->color});
    }

    // The state the authored values select shows from the start, without a blend.
    applied_ = Pose{};
    // applied_ was just reset to the neutral pose, so the first apply has nothing to take away and
    // simply adds the state's pose.
    current_ = evaluate();
    blendElapsed_ = blendDuration_ = 0;
    if (current_ >= 0) apply(poseOf(current_));
}

bool Animator::Condition::holds(const Animator& a) const {
    int actual = isBool ? (a.booleans[static_cast<std::size_t>(index)].value ? 1 : 0) : a.integers[static_cast<std::size_t>(index)].value;
    return AnimatorCondition::holds(mode, value, actual);
}

// States are tried in list order, so a state without conditions holds at once and hides all those
// after it. Placed last, it serves as the default instead of the rest pose, -1.
int Animator::evaluate() const {
    for (std::size_t s = 0; s < stateConditions_.size(); ++s) {
        auto [start, count] = stateConditions_[s];
        bool all = true;
        for (int i = start; i < start + count && all; ++i) all = conditions_[static_cast<std::size_t>(i)].holds(*this);
        if (all) return static_cast<int>(s);
    }
    return -1;
}

// An index outside the list, -1 included, gives the neutral pose: no offset, no turn, white tint.
Animator::Pose Animator::poseOf(int state) const {
    Pose p;
    if (state < 0 || state >= static_cast<int>(states.size())) return p;
    const AnimatorState& s = states[static_cast<std::size_t>(state)];
    p.offset = s.offset;
    p.rotation = fromEuler(s.rotation);
    p.tint = s.tint;
    return p;
}

void Animator::select() {
    int next = evaluate();
    // A parameter change that selects the same state leaves a running blend undisturbed.
    if (next == current_) return;
    current_ = next;
    // Starts from the pose shown now, which may be halfway through an earlier blend, so an
    // interrupted blend does not jump.
    from_ = applied_;
    to_ = poseOf(next);
    float duration = next >= 0 ? states[static_cast<std::size_t>(next)].blendTime : restBlendTime;
    blendElapsed_ = 0;
    blendDuration_ = duration > 0 ? duration : 0;
    // A zero duration never counts as blending, so onFrame would not write this pose. It also
    // keeps the division there away from zero.
    if (blendDuration_ <= 0) apply(to_);
}

void Animator::apply(const Pose& pose) {
    if (SceneObject* o = posed_.get()) {
        // Undo what was applied before, so moves made by other code in the meantime are kept.
        Transform& t = o->transform();
        // With the target at 5 and an applied offset of 0.2, a new offset of 0.3 gives 5 - 0.2 +
        // 0.3 = 5.1.
        t.setLocalPosition(t.localPosition() - applied_.offset + pose.offset);
        // The conjugate of a unit quaternion is its inverse. Multiplying on the right first takes
        // off the old turn, then adds the new one about the target's own axes; normalizing stops
        // rounding errors from building up over many frames.
        t.setLocalRotation(glm::normalize(t.localRotation() * glm::conjugate(applied_.rotation) * pose.rotation));
    }
    // Colours are computed from the recorded rest colour rather than from the current one, because
    // a tint channel of 0 could not be divided out again.
    if (usesTint_)
        for (const Tinted& tr : tinted_)
            if (MeshRenderer* r = tr.renderer.get()) r->color = multiply(tr.rest, pose.tint);
    applied_ = pose;
}

void Animator::onFirstRun() { setUp(); }

void Animator::onFrame() {
    if (!setUp_ || !blending()) return;
    // The clamp makes the last step land exactly on t = 1, after which blending() is false. For a
    // duration of 0.15 and frames of 0.1, t is about 0.67 and then 1.
    blendElapsed_ = std::min(blendElapsed_ + world().time().delta(), blendDuration_);
    float t = blendElapsed_ / blendDuration_;
    Pose p;
    p.offset = glm::mix(from_.offset, to_.offset, t);
    p.rotation = glm::normalize(glm::slerp(from_.rotation, to_.rotation, t));
    p.tint = mix(from_.tint, to_.tint, t);
    apply(p);
}

void Animator::setInteger(std::string_view name, int value) {
    setUp();
    integers[static_cast<std::size_t>(integerIndex(name, true))].value = value;
    select();
}

// Not const, since reading an unknown name declares it with the value 0.
int Animator::getInteger(std::string_view name) {
    setUp();
    return integers[static_cast<std::size_t>(integerIndex(name, true))].value;
}

void Animator::setBool(std::string_view name, bool value) {
    setUp();
    booleans[static_cast<std::size_t>(boolIndex(name, true))].value = value;
    select();
}

bool Animator::getBool(std::string_view name) {
    setUp();
    return booleans[static_cast<std::size_t>(boolIndex(name, true))].value;
}

} // namespace engine

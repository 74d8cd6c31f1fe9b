// Interpolate of My: a per-frame stepper from a start toward an end.

#include "util/My.h"

#include "engine/World.h"

#include <cmath>

namespace ironroad {
namespace {

float frameSeconds() {
    engine::World* world = engine::World::currentOrNull();
    return world ? world->time().delta() : 0.0f;
}

// One frame's step of one number; `percent` (when given) receives the progress before the
// move, or 1 once the value sits at the end.
float step(float target, float start, float end, float timeTo, bool smooth, float dt, float* percent) {
    const float d = end - start;
    // No run to make: the value comes back unchanged, and the run counts as done.
    if (d == 0) {
        if (percent) *percent = 1;
        return target;
    }
    // No time to make it in: the steps would divide by zero (or NaN), so the value is at the end.
    // A negative time is a number and is stepped like any other: it moves the value backwards.
    if (timeTo == 0 || std::isnan(timeTo)) {
        if (percent) *percent = 1;
        return end;
    }
    // Out of range (a value left over from another run): start again just past Start.
    if ((d > 0 && (target > start + d || target < end - d)) || (d < 0 && (target < start + d || target > end - d)))
        target = start + d * dt / (timeTo * 100);
    const float progress = (target - start) / d;
    if (percent) *percent = progress;
    if (target != end) {
        float move = d * dt;
        if (smooth) {
            const float rising = 8 * progress > 0.27f ? 8 * progress : 0.27f;
            const float falling = 8 * (1 - progress) > 0.27f ? 8 * (1 - progress) : 0.27f;
            float factor = 2;
            if (rising < factor) factor = rising;
            if (falling < factor) factor = falling;
            move *= factor;
        }
        target += move / timeTo;
    }
    if ((d > 0 && target > end) || (d < 0 && target < end)) {
        target = end;
        if (percent) *percent = 1;
    }
    return target;
}

} // namespace

float My::Interpolate(float Target, float Start, float End, float TimeTo, bool Smooth) {
    return step(Target, Start, End, TimeTo, Smooth, frameSeconds(), nullptr);
}

float My::Interpolate(float Target, float Start, float End, float TimeTo, float& Percent, bool Smooth) {
    return step(Target, Start, End, TimeTo, Smooth, frameSeconds(), &Percent);
}

engine::Vec3 My::Interpolate(const engine::Vec3& Target, const engine::Vec3& Start, const engine::Vec3& End, float TimeTo, bool Smooth) {
    const float dt = frameSeconds();
    return {step(Target.x, Start.x, End.x, TimeTo, Smooth, dt, nullptr), step(Target.y, Start.y, End.y, TimeTo, Smooth, dt, nullptr),
            step(Target.z, Start.z, End.z, TimeTo, Smooth, dt, nullptr)};
}

engine::Vec2 My::Interpolate(const engine::Vec2& Target, const engine::Vec2& Start, const engine::Vec2& End, float TimeTo, bool Smooth) {
    const float dt = frameSeconds();
    return {step(Target.x, Start.x, End.x, TimeTo, Smooth, dt, nullptr), step(Target.y, Start.y, End.y, TimeTo, Smooth, dt, nullptr)};
}

engine::Quat My::Interpolate(const engine::Quat& Target, const engine::Quat& Start, const engine::Quat& End, float TimeTo, bool Smooth) {
    const float dt = frameSeconds();
    engine::Quat q;
    q.x = step(Target.x, Start.x, End.x, TimeTo, Smooth, dt, nullptr);
    q.y = step(Target.y, Start.y, End.y, TimeTo, Smooth, dt, nullptr);
    q.z = step(Target.z, Start.z, End.z, TimeTo, Smooth, dt, nullptr);
    q.w = step(Target.w, Start.w, End.w, TimeTo, Smooth, dt, nullptr);
    return q;
}

} // namespace ironroad

/*
 * Works out the position, rotation and field of view a virtual camera asks for and eases its
 * stored state toward them. Each update settles the position first, because aiming and framing
 * both look from the damped position, not from the wanted one. The stored state carries over
 * between updates as the starting point of the damping, and enabling marks it invalid so that the
 * next update snaps. Enabling also enters the camera in the world's live list, which it leaves
 * when disabled, destroyed or destructed.
 */
#include "engine/camera/VirtualCamera.h"

#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/camera/CameraNoise.h"
#include "engine/World.h"

#include <algorithm>
#include <cmath>

namespace engine {

void VirtualCamera::bind(ClassBuilder<VirtualCamera>& c) {
    c.field("priority", &VirtualCamera::priority);
    c.field("follow", &VirtualCamera::follow);
    c.field("lookAt", &VirtualCamera::lookAt);
    c.field("followOffset", &VirtualCamera::followOffset);
    c.field("followSpace", &VirtualCamera::followSpace);
    c.field("damping", &VirtualCamera::damping);
    c.field("lookAtDamping", &VirtualCamera::lookAtDamping);
    c.field("fieldOfView", &VirtualCamera::fieldOfView);
    c.field("blendTime", &VirtualCamera::blendTime);
    c.field("frameTarget", &VirtualCamera::frameTarget);
    c.field("frameOffset", &VirtualCamera::frameOffset);
    c.field("frameSize", &VirtualCamera::frameSize);
    c.field("frameWidth", &VirtualCamera::frameWidth);
    c.field("frameScreenY", &VirtualCamera::frameScreenY);
    c.field("minFieldOfView", &VirtualCamera::minFieldOfView);
    c.field("maxFieldOfView", &VirtualCamera::maxFieldOfView);
}

VirtualCamera::~VirtualCamera() { leaveLiveList(); }

void VirtualCamera::onEnabled() {
    auto& list = world().live<VirtualCamera>();
    list.add(this);
    listed_ = true;
    // The entry just added is the last one, so its serial is read before another camera can join.
    enableSerial_ = list.entries().back().serial;
    stateValid_ = false;
}
void VirtualCamera::onDisabled() { leaveLiveList(); }
void VirtualCamera::onDestroyed() { leaveLiveList(); }
void VirtualCamera::leaveLiveList() {
    // Several teardown paths can run for one camera; the flag lets only the first reach the
    // world's list.
    if (listed_) world().live<VirtualCamera>().remove(this);
    listed_ = false;
}

CameraNoise* VirtualCamera::noise() const { return find<CameraNoise>(); }

namespace {
// Share of the gap closed in dt with time constant tau (frame-rate independent).
float dampFactor(float dt, float tau) {
    if (tau <= 0) return 1;
    if (dt <= 0) return 0;
    // Splitting a step changes nothing: with tau 0.5, one step of 0.1 leaves exp(-0.2) = 0.82 of
    // the gap, as do two of 0.05.
    return 1.0f - std::exp(-dt / tau);
}
constexpr float kDegrees = 57.29578f;
} // namespace

float VirtualCamera::framingFieldOfView(float distance, float aspect) const {
    float lo = std::max(1.0f, minFieldOfView), hi = std::min(179.0f, std::max(lo, maxFieldOfView));
    if (frameWidth <= 0 || distance <= 0 || aspect <= 0) return hi;
    // The full view is frameSize / frameWidth wide at this distance. Size 3, share 0.5 and
    // distance 10 give a half-width tangent of 0.3; aspect 2 makes it 0.15 vertically, about 17
    // degrees.
    float halfWidthTan = frameSize / (2.0f * frameWidth * distance);
    float fov = 2.0f * std::atan(halfWidthTan / aspect) * kDegrees;
    return std::clamp(fov, lo, hi);
}

void VirtualCamera::updateState(float dt) {
    Transform& t = transform();
    Vec3 wantPos = t.position();
    if (SceneObject* target = follow.get()) {
        const Transform& tt = target->transform();
        Vec3 offset = followSpace == FollowSpace::Target ? tt.rotation() * followOffset : followOffset;
        wantPos = tt.position() + offset;
    }
    Vec3 pos = stateValid_ ? glm::mix(statePosition_, wantPos, dampFactor(dt, damping)) : wantPos;

    Quat wantRot = t.rotation();
    float wantFov = fieldOfView;
    if (SceneObject* framed = framing() ? frameTarget.get() : nullptr) {
        Vec3 dir = framed->transform().position() + frameOffset - pos;
        float distance = glm::length(dir);
        // A target at the camera's position gives no direction, so the object's rotation and
        // fieldOfView stand.
        if (distance > 1e-6f) {
            wantFov = framingFieldOfView(distance, world().screen().aspect());
            // Looking down by this angle lifts the point from the centre to frameScreenY.
            float lift = (0.5f - frameScreenY) * 2.0f * std::tan(wantFov * 0.5f / kDegrees);
            // The right-hand factor pitches about the camera's own right axis. With frameScreenY
            // 0.25 and 60 degrees, lift is 0.29, a pitch of about 16 degrees.
            wantRot = lookRotation(dir / distance, kUp) * glm::angleAxis(std::atan(lift), kRight);
        }
    } else if (SceneObject* target = lookAt.get()) {
        Vec3 dir = target->transform().position() - pos;
        if (glm::dot(dir, dir) > 1e-12f) wantRot = lookRotation(glm::normalize(dir), kUp);
    }
    // Rotation and field of view share this factor, so turn and zoom progress together.
    float turn = stateValid_ ? dampFactor(dt, lookAtDamping) : 1.0f;
    Quat rot = glm::normalize(glm::slerp(stateRotation_, wantRot, turn));
    // A camera that keeps the main camera's view (<= 0) hands over no field of view to damp.
    float fov = wantFov;
    if (stateValid_ && wantFov > 0 && stateFieldOfView_ > 0) fov = stateFieldOfView_ + (wantFov - stateFieldOfView_) * turn;

    statePosition_ = pos;
    stateRotation_ = rot;
    stateFieldOfView_ = fov;
    stateValid_ = true;
    // Only write when something drives the camera, so a camera that follows nothing keeps its
    // transform untouched (its parent may be moving it).
    if (follow.alive() || lookAt.alive() || framing()) t.setPositionAndRotation(pos, rot);
}

} // namespace engine

/*
 * Keeps a damped pose that updateState() moves toward the wanted one each frame, settling the
 * position first because the look-at direction starts from it. The pose is stored for the rig and,
 * when a target drives the camera, also written to the transform. Enabling joins the live list and
 * discards the stored pose.
 */
#include "engine/camera/VirtualCamera.h"

#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/camera/CameraNoise.h"
#include "engine/World.h"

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
}

VirtualCamera::~VirtualCamera() { leaveLiveList(); }

void VirtualCamera::onEnabled() {
    auto& list = world().live<VirtualCamera>();
    list.add(this);
    listed_ = true;
    // add() appends, so the back entry is this camera's. The new serial also lets the rig notice a
    // camera switched off and on between frames.
    enableSerial_ = list.entries().back().serial;
    stateValid_ = false;
}
void VirtualCamera::onDisabled() { leaveLiveList(); }
void VirtualCamera::onDestroyed() { leaveLiveList(); }
void VirtualCamera::leaveLiveList() {
    if (listed_) world().live<VirtualCamera>().remove(this);
    listed_ = false;
}

CameraNoise* VirtualCamera::noise() const { return find<CameraNoise>(); }

namespace {
// Share of the gap closed in dt with time constant tau (frame-rate independent).
float dampFactor(float dt, float tau) {
    // Testing tau first avoids dividing by zero and lets an undamped camera snap even when dt is
    // 0; a damped one holds still then.
    if (tau <= 0) return 1;
    if (dt <= 0) return 0;
    // With dt equal to tau, about 63% of the gap closes. Two half steps leave the same gap as one
    // whole step.
    return 1.0f - std::exp(-dt / tau);
}
} // namespace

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
    if (SceneObject* target = lookAt.get()) {
        // Aims from the damped position rather than the wanted one, so the target stays centred
        // while the camera lags, if lookAtDamping is 0.
        Vec3 dir = target->transform().position() - pos;
        // A target at the camera's own position gives no direction to normalize, so the object's
        // rotation remains the wanted one.
        if (glm::dot(dir, dir) > 1e-12f) wantRot = lookRotation(glm::normalize(dir), kUp);
    }
    Quat rot = stateValid_ ? glm::slerp(stateRotation_, wantRot, dampFactor(dt, lookAtDamping)) : wantRot;
    rot = glm::normalize(rot);

    statePosition_ = pos;
    stateRotation_ = rot;
    stateValid_ = true;
    // Only write when something drives the camera, so a camera that follows nothing keeps its
    // transform untouched (its parent may be moving it).
    if (follow.alive() || lookAt.alive()) t.setPositionAndRotation(pos, rot);
}

} // namespace engine

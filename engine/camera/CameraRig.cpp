/*
 * Chooses the live virtual camera each late frame and writes its view to the main camera. All
 * enabled virtual cameras update first, then a change of live camera is detected by address and
 * enable serial, which either starts a blend from the main camera's present view or cuts. The pose
 * is blended, then shaken by noise, then written.
 */
#include "engine/camera/CameraRig.h"

#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraNoise.h"
#include "engine/camera/VirtualCamera.h"

#include <algorithm>

namespace engine {

// Ties differ from liveCamera(): here equal priorities keep scene order, there the latest enabled
// wins, so the first element is not necessarily the live camera.
std::vector<VirtualCamera*> CameraRig::sortedByPriority(const World& world) {
    std::vector<VirtualCamera*> all = world.findAll<VirtualCamera>();
    std::erase_if(all, [](VirtualCamera* v) { return !v->activeAndEnabled(); });
    std::stable_sort(all.begin(), all.end(), [](VirtualCamera* a, VirtualCamera* b) { return a->priority > b->priority; });
    return all;
}

VirtualCamera* CameraRig::liveCamera(const World& world) {
    VirtualCamera* best = nullptr;
    for (const auto& e : world.live<VirtualCamera>().entries()) {
        VirtualCamera* v = e.item;
        if (!v->activeAndEnabled()) continue;
        // Entries are in enable order, so >= lets the later of two equals win.
        if (!best || v->priority >= best->priority) best = v;
    }
    return best;
}

void CameraRig::sceneUnloading(World&) {
    // With no previous camera recorded, the next scene's first live camera cuts in without a
    // blend.
    live_ = nullptr;
    liveSerial_ = 0;
    blendElapsed_ = blendDuration_ = 0;
}

namespace {
// Eases in and out with zero slope at both ends: 0.25 gives about 0.16, 0.5 gives 0.5.
float smooth(float t) { return t * t * (3.0f - 2.0f * t); }
} // namespace

void CameraRig::lateFrame(World& world) {
    float dt = world.time().delta();
    for (const auto& e : world.live<VirtualCamera>().entries())
        if (e.item->activeAndEnabled()) e.item->updateState(dt);

    Camera* cam = Camera::main(world);
    VirtualCamera* live = liveCamera(world);
    if (!cam || !live) {
        live_ = live;
        liveSerial_ = live ? live->enableSerial() : 0;
        return;
    }
    Transform& ct = cam->transform();
    // A camera switched off and on again is a new live camera too (it snapped to a new pose).
    bool changed = live != live_ || live->enableSerial() != liveSerial_;
    if (changed) {
        if (live_ != nullptr && live->blendTime > 0) {
            // Starting from what the main camera shows now, even halfway through another blend,
            // avoids a jump; elapsed time 0 then reproduces this view for the current frame.
            fromPosition_ = ct.position();
            fromRotation_ = ct.rotation();
            fromFov_ = cam->fieldOfView;
            blendElapsed_ = 0;
            blendDuration_ = live->blendTime;
        } else {
            blendElapsed_ = blendDuration_ = 0;
        }
        live_ = live;
        liveSerial_ = live->enableSerial();
    } else if (blending()) {
        // Once the clamp makes both times equal, blending() turns false and the live pose is used
        // unmixed.
        blendElapsed_ = std::min(blendElapsed_ + dt, blendDuration_);
    }

    Vec3 pos = live->statePosition();
    Quat rot = live->stateRotation();
    float fov = live->stateFieldOfView() > 0 ? live->stateFieldOfView() : cam->fieldOfView;
    if (blending()) {
        float s = smooth(blendDuration_ > 0 ? blendElapsed_ / blendDuration_ : 1.0f);
        pos = glm::mix(fromPosition_, pos, s);
        rot = glm::normalize(glm::slerp(fromRotation_, rot, s));
        fov = fromFov_ + (fov - fromFov_) * s;
    }
    if (const CameraNoise* noise = live->noise(); noise && noise->activeAndEnabled()) {
        CameraNoise::Shake shake = noise->sample(world.time().now());
        // The offset is turned into world axes with the unshaken rotation, so it must be added
        // before the rotation shake is applied. Coming after the blend, the shake has full
        // strength during one.
        pos += rot * shake.position;
        rot = glm::normalize(rot * fromEuler(shake.rotation));
    }
    ct.setPositionAndRotation(pos, rot);
    if (live->stateFieldOfView() > 0 || blending()) cam->fieldOfView = fov;
}

} // namespace engine

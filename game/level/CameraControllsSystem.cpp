/*
 * Turns the scene's virtual cameras into a sorted list and works on them by index. OnInit has to
 * fill the list before the other methods can find a camera. They look cameras up through cameraAt,
 * which gives null for an index outside the list or a camera that is gone, and then they change
 * nothing more. A shake runs as a routine over several frames and keeps its noise stage in
 * channelPerlin, which later shakes share.
 */
#include "game/level/CameraControllsSystem.h"

#include "engine/World.h"

#include <algorithm>

namespace ironroad {

void CameraControllsSystem::bind(engine::ClassBuilder<CameraControllsSystem>& c) {
    c.field("virtualCameras", &CameraControllsSystem::virtualCameras);
    c.field("currentCamera", &CameraControllsSystem::currentCamera);
    c.field("channelPerlin", &CameraControllsSystem::channelPerlin);
}

void CameraControllsSystem::OnInit() {
    std::vector<engine::VirtualCamera*> found = world().findAll<engine::VirtualCamera>();
    // The sort is stable, so cameras of equal priority stay in the order findAll gave them.
    std::stable_sort(found.begin(), found.end(),
                     [](const engine::VirtualCamera* a, const engine::VirtualCamera* b) { return a->priority > b->priority; });
    virtualCameras.clear();
    for (engine::VirtualCamera* cam : found) virtualCameras.emplace_back(cam);
    UpdateCameras(true, kStartCamera);
}

engine::VirtualCamera* CameraControllsSystem::cameraAt(int index) const {
    if (index < 0 || index >= static_cast<int>(virtualCameras.size())) return nullptr;
    return virtualCameras[static_cast<std::size_t>(index)].get();
}

void CameraControllsSystem::UpdateCameras(bool disabled, int indexCamera) {
    // With `disabled` false the chosen camera is switched on beside those already active.
    if (disabled)
        for (const auto& cam : virtualCameras)
            if (cam) cam->object().setActive(false);
    engine::VirtualCamera* cam = cameraAt(indexCamera);
    if (!cam) return; // the start, fighting and attack cameras are required scene data
    cam->object().setActive(true);
    currentCamera = engine::Ref<engine::VirtualCamera>(cam);
}

void CameraControllsSystem::SetTargetCamera(int indexCamera, engine::SceneObject& target) {
    if (engine::VirtualCamera* cam = cameraAt(indexCamera)) {
        cam->follow = target.ref();
        cam->lookAt = target.ref();
    }
}

void CameraControllsSystem::SetPosCamera(int indexCameraTarget, int indexCameraParent) {
    engine::VirtualCamera* moved = cameraAt(indexCameraTarget);
    engine::VirtualCamera* parent = cameraAt(indexCameraParent);
    if (moved && parent) moved->transform().setPosition(parent->transform().position());
}

void CameraControllsSystem::ShakeActivateCamera(int indexCamera) { startRoutine(timeShake(indexCamera)); }

engine::Routine CameraControllsSystem::timeShake(int indexCamera) {
    engine::VirtualCamera* cam = cameraAt(indexCamera);
    engine::CameraNoise* noise = cam ? cam->noise() : nullptr;
    if (!noise) co_return; // a shaken camera needs a noise stage
    channelPerlin = engine::Ref<engine::CameraNoise>(noise);
    noise->amplitudeGain = 3;
    co_await engine::seconds(1.5);
    // A later shake takes over channelPerlin; this routine then helps it fall.
    while (engine::CameraNoise* current = channelPerlin.get()) {
        if (current->amplitudeGain <= 0) break;
        // The delta is game time: after the 1.5 s hold, a gain of 3 needs about 3 s to fall to 0,
        // or half that while two routines lower the same stage.
        current->amplitudeGain -= world().time().delta();
        co_await engine::nextFrame();
    }
}

} // namespace ironroad

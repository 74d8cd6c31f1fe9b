#pragma once
// Orders the scene's virtual cameras by priority (index 0 = highest), switches exactly one on
// by index, points a camera at a target and shakes a camera for a moment.

#include "engine/Routine.h"
#include "engine/camera/CameraNoise.h"
#include "engine/camera/VirtualCamera.h"
#include "framework/GameSystem.h"
#include "framework/IIniting.h"

#include <vector>

namespace ironroad {

class CameraControllsSystem : public Vantrel::GameSystem, public Vantrel::IIniting {
    IRONROAD_CLASS(CameraControllsSystem, Vantrel::GameSystem)
public:
    static void bind(engine::ClassBuilder<CameraControllsSystem>& c);

    // Camera indices; the scene's priorities put its cameras in this order.
    static constexpr int kStartCamera = 0;    ///< follows the truck from its placement
    static constexpr int kFightingCamera = 1; ///< from the start of the fight; shaken after a dodge
    static constexpr int kAttackCamera = 2;   ///< an attack that was not dodged

    /// Gathers the active virtual cameras, sorts them (highest priority first) and switches on
    /// the start camera.
    void OnInit() override;
    void UpdateCameras(bool disabled, int indexCamera);
    void SetTargetCamera(int indexCamera, engine::SceneObject& target);
    void SetPosCamera(int indexCameraTarget, int indexCameraParent);
    /// Amplitude gain 3 for 1.5 s of game time, then falling by 1 per second.
    void ShakeActivateCamera(int indexCamera);

    std::vector<engine::Ref<engine::VirtualCamera>> virtualCameras;
    engine::Ref<engine::VirtualCamera> currentCamera;
    engine::Ref<engine::CameraNoise> channelPerlin;

private:
    engine::VirtualCamera* cameraAt(int index) const;
    engine::Routine timeShake(int indexCamera);
};

} // namespace ironroad

#pragma once
// Adapts cameras authored for one aspect ratio to the screen's: each camera keeps, at the
// screen's ratio, the horizontal angle it had at the target ratio. Works from the values stored
// when a camera is added, so repeated Resize() calls do not compound. Orthographic cameras get
// the same formula applied to their orthographic size (the number stands in for an angle).
// Logs "Current screen size is WxH. Aspect ratio is s" on every resize.

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/camera/Camera.h"

#include <utility>
#include <vector>

namespace Vantrel {

class CameraInstaller : public engine::Component {
    IRONROAD_CLASS(CameraInstaller, engine::Component)
public:
    static void bind(engine::ClassBuilder<CameraInstaller>& c);

    bool scaleFOV = false;
    bool allCameras = false;
    bool clampAspectRatio = false;
    std::vector<engine::Ref<engine::Camera>> cameras;
    engine::Vec2 targetResolution{1080, 1920};
    engine::Vec2 screenRatioClamp{0, 1};
    /// Each adapted camera with its authored value (vertical field of view in degrees, or
    /// orthographic size), in the order they were added.
    std::vector<std::pair<engine::Ref<engine::Camera>, float>> fovDictionary;

    /// Stores the camera's current value and, when autoResize, resizes at once.
    void AddCamera(engine::Camera& camera, bool autoResize);
    void Resize();

    /// The new vertical value for an authored value v at target ratio t and screen ratio s.
    static float AdaptedValue(float v, float targetRatio, float screenRatio);

protected:
    void onFirstRun() override;
};

} // namespace Vantrel

#pragma once
// The virtual-camera rig: in the frame's late step it updates every enabled virtual camera of
// the world and hands the live one's pose and field of view to the world's main camera
// (Camera::main), blended over the new camera's blendTime when the live camera changes, then
// adds the live camera's noise (its turn scaled down with a framing camera's zoom). Without a live virtual camera the main camera is left alone.
// Add it to the world before the modules that read the main camera in their late step (UI).

#include "engine/Math.h"
#include "engine/WorldModule.h"

#include <vector>

namespace engine {

class VirtualCamera;
class World;

class CameraRig : public WorldModule {
public:
    /// Every virtual camera on an active object of the world's scene whose component is
    /// enabled, highest priority first; equal priorities keep the scene's order (roots in
    /// order, depth first). The game indexes its cameras by this order.
    static std::vector<VirtualCamera*> sortedByPriority(const World& world);

    /// The live virtual camera of a world: enabled, highest priority, ties to the most
    /// recently enabled. Null when none.
    static VirtualCamera* liveCamera(const World& world);

    /// The camera that drove the main camera in the last late step (null before any).
    VirtualCamera* currentLive() const { return live_; }
    /// True while blending from the previous view to the live camera.
    bool blending() const { return blendElapsed_ < blendDuration_; }

    void lateFrame(World& world) override;
    void sceneUnloading(World& world) override;

private:
    VirtualCamera* live_ = nullptr; // compared by address only: never dereferenced unless found live
    std::uint64_t liveSerial_ = 0;
    Vec3 fromPosition_{0, 0, 0};
    Quat fromRotation_{1, 0, 0, 0};
    float fromFov_ = 60;
    float blendElapsed_ = 0;
    float blendDuration_ = 0;
};

} // namespace engine

/*
 * Registers the camera component classes and the FollowSpace enum, whose values go by the names
 * Target and World, in one call.
 */
#include "engine/EngineTypes.h"
#include "engine/Enum.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraNoise.h"
#include "engine/camera/VirtualCamera.h"

namespace engine {

void registerCameraTypes() {
    registerEnum<FollowSpace>("FollowSpace", {{"Target", FollowSpace::Target}, {"World", FollowSpace::World}});
    registerClass<Camera>();
    registerClass<VirtualCamera>();
    registerClass<CameraNoise>();
}

} // namespace engine

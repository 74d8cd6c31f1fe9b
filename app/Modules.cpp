#include "app/Modules.h"

#include "app/Options.h"
#include "engine/World.h"
#include "engine/audio/Audio.h"
#include "engine/camera/CameraRig.h"
#include "engine/http/HttpClient.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/render/Font.h"
#include "engine/render/GlState.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiModule.h"
#include "game/settings/GameSettings.h"

#include <memory>

namespace ironroad {

void installModules(engine::World& world, const Options& options) {
    // Input first: the UI reads this frame's pointer in its begin step. The camera rig moves the
    // main camera in the late step before the UI lays out world-space widgets; the renderer
    // draws last.
    engine::Input::install(world);
    engine::HttpClient::ensure(world);
    // No device for --validate, nor headless unless SDL's disk driver is asked for.
    engine::Audio::install(world, !options.validate && engine::Audio::deviceWanted(options.headless));
    engine::PhysicsModule::install(world);
    if (!world.module<engine::CameraRig>()) world.addModule(std::make_unique<engine::CameraRig>());
    if (!world.module<engine::UiModule>()) world.addModule(std::make_unique<engine::UiModule>());
    if (engine::GlState::available() && !world.module<engine::Renderer>())
        world.addModule(std::make_unique<engine::Renderer>(engine::Font::defaultPath(world.assets().root())));
    // The player's stored switches (vibration...) hold from the first frame on.
    GameSettings::apply(world);
}

} // namespace ironroad

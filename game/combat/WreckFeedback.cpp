/*
 * Spawns the wreck burst and starts separate routines that fade the flash image and shake the
 * fighting camera. Play does not wait for them. Each routine resolves its reference again every
 * frame, so the image or camera may disappear midway, and both advance by the game-time delta.
 */
#include "game/combat/WreckFeedback.h"

#include "engine/World.h"
#include "engine/camera/CameraNoise.h"
#include "framework/Bootstrap.h"
#include "game/level/CameraControllsSystem.h"

#include <algorithm>

namespace ironroad {

void WreckFeedback::bind(engine::ClassBuilder<WreckFeedback>& c) {
    c.field("effectWreck", &WreckFeedback::effectWreck);
    c.field("flash", &WreckFeedback::flash);
    c.field("effectSeconds", &WreckFeedback::effectSeconds);
    c.field("flashAlpha", &WreckFeedback::flashAlpha);
    c.field("flashSeconds", &WreckFeedback::flashSeconds);
    c.field("shakeGain", &WreckFeedback::shakeGain);
    c.field("shakeSeconds", &WreckFeedback::shakeSeconds);
}

void WreckFeedback::Play(engine::Vec3 where, bool winning) {
    if (effectWreck) {
        engine::SceneObject& effect = world().spawn(*effectWreck, where, engine::kIdentityRotation);
        world().destroy(effect, effectSeconds);
    }
    if (winning && flash.alive()) startRoutine(fadeFlash());
    startRoutine(shake());
}

engine::Routine WreckFeedback::fadeFlash() {
    for (float left = flashSeconds; left > 0; left -= static_cast<float>(world().time().delta())) {
        // A linear fall: with the defaults, half of flashSeconds left gives 0.8 * 0.5 = 0.4. The
        // division is sound because the loop body runs only when flashSeconds is above zero.
        if (engine::Image* image = flash.get()) image->color.a = flashAlpha * left / flashSeconds;
        co_await engine::nextFrame();
    }
    // The last alpha set in the loop is still above zero, so the image is cleared explicitly.
    if (engine::Image* image = flash.get()) image->color.a = 0;
}

engine::Routine WreckFeedback::shake() {
    auto* cameras = Vantrel::Bootstrap::GetSystem<CameraControllsSystem>();
    const int index = CameraControllsSystem::kFightingCamera;
    // The list is empty until the camera system's OnInit has run, and a scene may hold fewer than
    // two cameras.
    if (!cameras || static_cast<int>(cameras->virtualCameras.size()) <= index) co_return;
    engine::VirtualCamera* camera = cameras->virtualCameras[static_cast<std::size_t>(index)].get();
    engine::CameraNoise* found = camera ? camera->object().find<engine::CameraNoise>() : nullptr;
    if (!found) co_return;
    engine::Ref<engine::CameraNoise> noise(found);
    // Adds to whatever the camera shakes with already (a dodge's shake may be running) and only
    // takes back what it added, so the dodge's own fall-off is left as it was.
    float added = 0;
    for (float t = 0; t < shakeSeconds; t += static_cast<float>(world().time().delta())) {
        engine::CameraNoise* n = noise.get();
        if (!n) co_return;
        const float want = shakeGain * (1 - t / shakeSeconds);
        // Applies only the change since the last frame. With the defaults 2.5 is added at t = 0;
        // by t = 0.3 want is 1.25, so half of it has been taken back.
        n->amplitudeGain += want - added;
        added = want;
        co_await engine::nextFrame();
    }
    if (engine::CameraNoise* n = noise.get()) n->amplitudeGain -= added;
}

} // namespace ironroad

/*
 * Plays out the end of a level, choosing its branch by the victory flag that HealthCharacterSystem
 * sets before it asks for the Finish state. A win is passed to LevelSpawnSystem and nothing else
 * happens. A loss runs the crash sound, the camera release and the collider switch in order, then
 * leaves the shove and the roll to a coroutine, which spreads the roll over frames.
 */
#include "game/combat/FlippingOverCarSystem.h"

#include "engine/World.h"
#include "engine/audio/Audio.h"
#include "engine/physics/RigidBody.h"
#include "framework/Bootstrap.h"
#include "game/level/CameraControllsSystem.h"
#include "game/level/LevelSpawnSystem.h"
#include "util/My.h"

namespace ironroad {

using Vantrel::Bootstrap;

namespace {
constexpr float kSideShove = 1500;
constexpr float kUpShove = 1000;
constexpr float kRollPerFrame = 3;
constexpr float kRollStop = 170;
} // namespace

void FlippingOverCarSystem::bind(engine::ClassBuilder<FlippingOverCarSystem>& c) {
    c.field("soundCrash", &FlippingOverCarSystem::soundCrash);
}

void FlippingOverCarSystem::OnInit() {
    if (!game) return;
    if (game->isVictory) {
        if (auto* levels = Bootstrap::GetSystem<LevelSpawnSystem>()) levels->AddLevelVictory();
        return;
    }
    engine::SceneObject* truck = game->CarPlayer.get();
    if (truck)
        engine::playSoundAt(world(), soundCrash, truck->transform().position());
    else
        engine::playSound(world(), soundCrash);
    // Detached with its world pose kept, so a camera hanging on the truck does not tumble along
    // with it.
    if (auto* cameras = Bootstrap::GetSystem<CameraControllsSystem>())
        if (engine::VirtualCamera* current = cameras->currentCamera.get()) current->transform().setParent(nullptr, true);
    engine::Transform* rayShoot = truck ? truck->transform().find("ColliderRayShoot") : nullptr;
    if (!rayShoot) return;
    rayShoot->object().setActive(false);
    startRoutine(timeAttack());
}

engine::Routine FlippingOverCarSystem::timeAttack() {
    engine::Ref<engine::SceneObject> truck = game->CarPlayer;
    if (!truck) co_return;
    if (auto* body = truck->findInChildren<engine::RigidBody>()) {
        body->addForce(engine::Vec3(-kSideShove, 0, 0));
        body->addForce(engine::Vec3(0, kUpShove, 0));
    }
    engine::Transform* found = My::FindChildByTag(truck->transform(), "Car");
    engine::Ref<engine::SceneObject> car = found ? found->object().ref() : engine::Ref<engine::SceneObject>();
    // The reference is read again on each pass because the body may be destroyed between frames.
    // From a z angle of 0, the 57th turn of 3 degrees gives 171, and the next check ends the loop.
    while (engine::SceneObject* rolled = car.get()) {
        if (engine::toEuler(rolled->transform().rotation()).z >= kRollStop) break;
        rolled->transform().rotate(engine::Vec3(0, 0, kRollPerFrame));
        co_await engine::nextFrame();
    }
}

} // namespace ironroad

/*
 * Runs the player's aiming and firing while the fight lasts. OnInit switches to the fighting
 * camera, starts the fight's tally and looks up the player's parts, which the other methods then
 * reach through references that may be empty. OnUpdate turns the player while the pointer is held
 * and starts one Shoot routine for a press. That routine then runs by itself, checking the game
 * state and the pointer before every shot.
 */
#include "game/level/ComtrollerAmmoSystem.h"

#include "engine/World.h"
#include "engine/audio/Audio.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/RigidBody.h"
#include "framework/Bootstrap.h"
#include "game/AnimType.h"
#include "game/level/CameraControllsSystem.h"
#include "game/level/LevelSpawnSystem.h"
#include "game/settings/GameSettings.h"
#include "game/level/PauseUI.h"

#include <algorithm>

namespace ironroad {

namespace {
constexpr float kAimDistance = 100;
constexpr float kTurnRate = 15;        // slerp factor per second of game time
constexpr float kBulletForce = 400000; // times the frame time, one continuous-force step
constexpr double kShotInterval = 0.15;
} // namespace

void ComtrollerAmmoSystem::bind(engine::ClassBuilder<ComtrollerAmmoSystem>& c) {
    c.field("cameraMain", &ComtrollerAmmoSystem::cameraMain);
    c.field("Player", &ComtrollerAmmoSystem::Player);
    c.field("PrefabBullet", &ComtrollerAmmoSystem::PrefabBullet);
    c.field("animator", &ComtrollerAmmoSystem::animator);
    c.field("effectAmmo", &ComtrollerAmmoSystem::effectAmmo);
    c.field("isShootPlayer", &ComtrollerAmmoSystem::isShootPlayer);
    c.field("soundFire", &ComtrollerAmmoSystem::soundFire);
}

void ComtrollerAmmoSystem::OnInit() {
    if (auto* cameras = Vantrel::Bootstrap::GetSystem<CameraControllsSystem>())
        cameras->UpdateCameras(true, CameraControllsSystem::kFightingCamera);
    cameraMain = engine::Ref<engine::Camera>(engine::Camera::main(world()));
    // The challenge setting is noted as the fight begins; the tally may be absent, and then
    // nothing is counted.
    if (auto* tally = LevelSpawnSystem::currentTally()) {
        tally->fightStart = world().time().realNow();
        tally->challengeThroughout = GameSettings::get(world(), GameSwitch::Challenge);
    }
    // With no tagged player the three references are emptied, so aiming, posing and firing do
    // nothing instead of using old objects.
    engine::SceneObject* player = world().findObjectWithTag("Player");
    Player = player ? player->ref() : engine::Ref<engine::SceneObject>();
    animator = engine::Ref<engine::Animator>(player ? player->findInChildren<engine::Animator>() : nullptr);
    effectAmmo = engine::Ref<engine::ParticleBurst>(player ? player->findInChildren<engine::ParticleBurst>() : nullptr);
}

void ComtrollerAmmoSystem::OnUpdate() {
    const engine::Input* input = world().module<engine::Input>();
    if (!input) return;
    if (isShootPlayer && !pressTakenByButton(world())) { // the pause button neither aims nor fires
        if (input->pointerHeld()) aimAtPointer();
        // Only the press itself starts a stream. A press made while isShootPlayer is false fires
        // nothing, even if it is held until the flag is true again.
        if (input->pointerWentDown()) {
            startRoutine(Shoot());
            UpdateAnimation(AnimType::Firing);
        }
    }
    // This stands outside the isShootPlayer check, so a finger lifted during the dodge window
    // still ends the firing pose.
    if (input->pointerWentUp()) UpdateAnimation(AnimType::Normal);
}

void ComtrollerAmmoSystem::aimAtPointer() {
    engine::SceneObject* player = Player.get();
    engine::Camera* camera = cameraMain.get();
    auto* physics = world().module<engine::PhysicsModule>();
    const engine::Input* input = world().module<engine::Input>();
    if (!player || !camera || !physics || !input) return;

    const engine::Ray ray = camera->screenPointToRay(input->pointerPosition());
    engine::RaycastHit hit;
    // When the ray meets nothing within range, the player keeps its present heading.
    if (!physics->raycast(ray.origin, ray.direction, kAimDistance, physics->defaultRaycastMask(), hit)) return;

    engine::Transform& t = player->transform();
    const engine::Vec3 p = t.position();
    // Height is left out, so the player turns about the vertical only. A hit straight above or
    // below gives a zero vector, which cannot be normalized, hence the identity rotation in that
    // case.
    const engine::Vec3 d(hit.point.x - p.x, 0, hit.point.z - p.z);
    const engine::Quat target = glm::dot(d, d) > 0 ? engine::lookRotation(glm::normalize(d), engine::kUp) : engine::kIdentityRotation;
    // At 60 frames per second the factor is 15 / 60 = 0.25, so a quarter of the remaining turn is
    // made in a frame. The cap matters for frames longer than 1/15 s, where slerp would swing past
    // the target.
    const float factor = std::min(world().time().delta() * kTurnRate, 1.0f);
    t.setRotation(glm::normalize(glm::slerp(t.rotation(), target, factor)));
}

void ComtrollerAmmoSystem::UpdateAnimation(int animKey) {
    if (engine::Animator* a = animator.get()) a->setInteger(kAnimTypeParameter, animKey);
}

engine::Routine ComtrollerAmmoSystem::Shoot() {
    for (;;) {
        // Firing belongs to the fight: a finger still held after a victory or a loss neither
        // fires at the wreck nor keeps the firing pose (its release is not seen outside Game).
        if (Vantrel::Bootstrap::GetCurrentGamestate() != Vantrel::EGamestate::Game) {
            UpdateAnimation(AnimType::Normal);
            co_return;
        }
        const engine::Input* input = world().module<engine::Input>();
        if (!input || !input->pointerHeld()) co_return;
        // Looked up again on each pass, because the player may be gone after a wait; a missing
        // player, muzzle or bullet template ends the stream.
        engine::SceneObject* player = Player.get();
        engine::Transform* muzzle = player ? player->transform().find("SpawnBullet") : nullptr;
        if (!muzzle || !PrefabBullet) co_return;

        // The position comes from the muzzle but the rotation from the template; the direction of
        // flight is given by the force below.
        engine::SceneObject& bullet = world().spawn(*PrefabBullet, muzzle->position(), PrefabBullet->rotation());
        if (auto* body = bullet.find<engine::RigidBody>()) body->addForce(muzzle->forward() * kBulletForce * world().time().delta());
        if (engine::ParticleBurst* flash = effectAmmo.get()) flash->Play();
        if (auto* tally = LevelSpawnSystem::currentTally()) ++tally->shots;
        engine::playSoundAt(world(), soundFire, muzzle->position());

        // The extra frame after the interval puts shots slightly more than 0.15 s apart, so a
        // stream stays below seven shots a second.
        co_await engine::seconds(kShotInterval);
        co_await engine::nextFrame();
    }
}

} // namespace ironroad

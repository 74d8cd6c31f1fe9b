/*
 * Fires the main enemy's shells from an endless coroutine that checks the registry after each
 * wait. Shoot wraps the actual launch so that an exception cannot end the loop. The time of the
 * last launch is kept so that moreMayCome can tell whether a shell may still be flying.
 */
#include "game/combat/ShootEmpitySystem.h"

#include "engine/Random.h"
#include "engine/World.h"
#include "engine/physics/RigidBody.h"

#include <exception>
#include <glm/geometric.hpp>

namespace ironroad {

namespace {
constexpr double kShotInterval = 5;
constexpr std::size_t kCrowdLimit = 2;
constexpr float kMinDistance = 65;
constexpr float kSpreadDegrees = 5;
constexpr float kShellForce = 2100;
constexpr double kShellLifetime = 3;
} // namespace

void ShootEmpitySystem::ReserveShells() {
    if (PrefabBullet) world().reserveCopiesOverFrames(*PrefabBullet, 2);
}

void ShootEmpitySystem::OnInit() {
    if (isShoot) startRoutine(timeShoot());
}

// A shell counts as airborne for its full 3 s lifetime, even if it landed sooner, so the answer
// can stay true a little too long.
bool ShootEmpitySystem::moreMayCome() const {
    if (lastShell_ >= 0 && world().time().now() - lastShell_ <= kShellLifetime) return true;
    return isShoot && game && !game->Enemys.empty() && game->Enemys.front()->isMainEnemy;
}

engine::Routine ShootEmpitySystem::timeShoot() {
    for (;;) {
        if (!isShoot) co_return;
        co_await engine::seconds(kShotInterval);
        // Checked after the wait, as the list may have emptied meanwhile. This ends the shooting
        // for good, whereas a crowd of three only skips a turn.
        if (!game || game->Enemys.empty()) co_return;
        if (game->Enemys.front()->isMainEnemy && game->Enemys.size() <= kCrowdLimit) Shoot();
        co_await engine::nextFrame();
    }
}

void ShootEmpitySystem::Shoot() {
    try {
        shootOnce();
    } catch (const std::exception&) {}
}

void ShootEmpitySystem::shootOnce() {
    if (!game || game->Enemys.empty() || !PrefabBullet) return;
    engine::SceneObject* enemy = game->Enemys.front()->EnemyObject.get();
    engine::SceneObject* truck = game->CarPlayer.get();
    if (!enemy || !truck) return;
    if (glm::distance(enemy->transform().position(), truck->transform().position()) < kMinDistance) return;
    engine::Transform* muzzle = enemy->transform().find("SpawnBullet");
    if (!muzzle) return;

    const float yaw = engine::sharedRandom().range(-kSpreadDegrees, kSpreadDegrees);
    // Replaces the muzzle's rotation instead of adding to it, so the spread does not build up from
    // shot to shot.
    muzzle->setRotation(engine::fromEuler({0, yaw, 0}));
    engine::SceneObject& shell = world().spawn(*PrefabBullet, muzzle->position(), muzzle->rotation());
    if (auto* body = shell.find<engine::RigidBody>()) body->addForce(muzzle->forward() * kShellForce);
    world().destroy(shell, kShellLifetime);
    lastShell_ = world().time().now();
}

} // namespace ironroad

/*
 * Chooses which enemy the fighting camera frames. Each update searches the enemy list for the
 * active one nearest the truck and passes it to the camera, touching the camera only when the
 * choice changes.
 */
#include "game/level/FightCameraSystem.h"

#include "engine/World.h"
#include "engine/camera/VirtualCamera.h"
#include "framework/Bootstrap.h"
#include "framework/GameData.h"
#include "game/level/CameraControllsSystem.h"

#include <limits>

namespace ironroad {

engine::SceneObject* FightCameraSystem::nearestChaser() const {
    engine::SceneObject* truck = game ? game->CarPlayer.get() : nullptr;
    if (!truck) return nullptr;
    const engine::Vec3 from = truck->transform().position();
    engine::SceneObject* nearest = nullptr;
    // Starting from infinity lets the first active enemy win whatever its distance.
    float best = std::numeric_limits<float>::infinity();
    for (const auto& enemy : game->Enemys) {
        engine::SceneObject* root = enemy ? enemy->EnemyObject.get() : nullptr;
        if (!root || !root->activeInHierarchy()) continue;
        const engine::Vec3 d = root->transform().position() - from;
        // Squared lengths give the same order as distances without a square root: offsets of 3 and
        // 4 compare as 9 and 16. On a tie the enemy listed first stays chosen.
        const float d2 = glm::dot(d, d);
        if (d2 < best) best = d2, nearest = root;
    }
    return nearest;
}

void FightCameraSystem::OnUpdate() {
    auto* cameras = Vantrel::Bootstrap::GetSystem<CameraControllsSystem>();
    // The camera list is empty until the camera controller has been set up, so the index is
    // checked on every update.
    if (!cameras || indexCamera < 0 || indexCamera >= static_cast<int>(cameras->virtualCameras.size())) return;
    engine::VirtualCamera* cam = cameras->virtualCameras[static_cast<std::size_t>(indexCamera)].get();
    if (!cam) return;
    engine::SceneObject* chaser = nearestChaser();
    // No chaser on the road: keep the last one framed (its wreck) rather than swing away.
    if (chaser && cam->frameTarget.get() != chaser) cam->frameTarget = chaser->ref();
}

} // namespace ironroad

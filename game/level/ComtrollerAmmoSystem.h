#pragma once
// The player's shooting in Game: a held pointer turns the player object toward the point under
// it and fires a stream of bullets from its "SpawnBullet" muzzle; a release stops the stream at
// the routine's next check.

#include "engine/Assets.h"
#include "engine/Routine.h"
#include "engine/anim/Animator.h"
#include "engine/audio/Sound.h"
#include "engine/camera/Camera.h"
#include "engine/render/ParticleBurst.h"
#include "framework/GameSystem.h"
#include "framework/IIniting.h"
#include "framework/IUpdating.h"

#include <memory>

namespace ironroad {

class ComtrollerAmmoSystem : public Vantrel::GameSystem, public Vantrel::IIniting, public Vantrel::IUpdating {
    IRONROAD_CLASS(ComtrollerAmmoSystem, Vantrel::GameSystem)
public:
    static void bind(engine::ClassBuilder<ComtrollerAmmoSystem>& c);

    void OnInit() override;
    void OnUpdate() override;
    /// Sets "animType" on the player object's animator (AnimType::Firing or AnimType::Normal).
    void UpdateAnimation(int animKey);

    engine::Ref<engine::Camera> cameraMain;
    engine::Ref<engine::SceneObject> Player;
    std::shared_ptr<const engine::Template> PrefabBullet;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::ParticleBurst> effectAmmo;
    /// Firing may start; the dodge switches it off during its window.
    bool isShootPlayer = true;
    /// Played with every shot.
    engine::Sound soundFire;

private:
    engine::Routine Shoot();
    void aimAtPointer();
};

} // namespace ironroad

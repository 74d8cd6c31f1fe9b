#pragma once
// The main enemy lobs a shell every 5 s of game time while it leads the list, at most two
// enemies are listed and it is at least 65 units from the truck.

#include "engine/Assets.h"
#include "engine/Routine.h"
#include "framework/GameSystem.h"
#include "framework/IIniting.h"
#include "framework/IUpdating.h"

#include <memory>

namespace ironroad {

class ShootEmpitySystem : public Vantrel::GameSystem, public Vantrel::IIniting, public Vantrel::IUpdating {
    IRONROAD_CLASS(ShootEmpitySystem, Vantrel::GameSystem)
public:
    static void bind(engine::ClassBuilder<ShootEmpitySystem>& c) {
        c.field("isShoot", &ShootEmpitySystem::isShoot);
        c.field("PrefabBullet", &ShootEmpitySystem::PrefabBullet, engine::Access::Private);
    }

    void OnInit() override;
    void OnUpdate() override {}
    /// Fires one shell when the distance allows; any failure ends it silently.
    void Shoot();
    /// Builds the shells a fight keeps in the air ahead of it (one lives 3 s, one flies every 5 s).
    void ReserveShells();
    /// Whether another little enemy may still come: the main enemy leads the list and may fire,
    /// or a shell it fired is still in the air. False means the listed enemies are all there is.
    bool moreMayCome() const;

    bool isShoot = false;

private:
    engine::Routine timeShoot();
    void shootOnce();

    std::shared_ptr<const engine::Template> PrefabBullet;
    double lastShell_ = -1; ///< game time of the last shell fired; negative: none yet
};

} // namespace ironroad

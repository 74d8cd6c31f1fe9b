#pragma once
// Chooses the main enemy's look: the templates are used in order, one step per play, and the
// cycle goes on across scene reloads.

#include "engine/Assets.h"
#include "framework/GameSystem.h"
#include "framework/IIniting.h"

#include <memory>
#include <vector>

namespace ironroad {

class RandomSkinEnemySystem : public Vantrel::GameSystem, public Vantrel::IIniting {
    IRONROAD_CLASS(RandomSkinEnemySystem, Vantrel::GameSystem)
public:
    static void bind(engine::ClassBuilder<RandomSkinEnemySystem>& c) { c.field("PrefabsEnemy", &RandomSkinEnemySystem::PrefabsEnemy); }

    void OnInit() override;

    std::vector<std::shared_ptr<const engine::Template>> PrefabsEnemy;
    /// Position in the cycle; belongs to the process, not to a scene.
    static inline int skin = 0;
};

} // namespace ironroad

#pragma once
// Places the layout for the stored level index (a random one past the last layout), shows
// "Level N" on the start screen and reports the level start.

#include "engine/Assets.h"
#include "framework/GameSystemWithScreen.h"
#include "framework/IIniting.h"
#include "game/level/MenuUI.h"

#include <memory>
#include <vector>

namespace ironroad {

class LevelSpawnSystem : public Vantrel::GameSystemWithScreen<MenuUI>, public Vantrel::IIniting {
    IRONROAD_CLASS(LevelSpawnSystem, Vantrel::GameSystemWithScreen<MenuUI>)
public:
    static void bind(engine::ClassBuilder<LevelSpawnSystem>& c);

    void OnInit() override;
    /// Raises the player's level by one (the largest index stays as it is) and saves the record.
    void AddLevelVictory();

    /// Level layouts in play order; entry i is the layout of level index i.
    std::vector<std::shared_ptr<const engine::Template>> PrefabLevel;
    /// Index into PrefabLevel of the layout placed this time.
    int level = 0;
};

} // namespace ironroad

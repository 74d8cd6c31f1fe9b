#pragma once
// Base of every game system: a component on a direct child of its state's setup object. A system
// declares its lifecycle steps by also implementing IIniting, IUpdating, IFixedUpdating and
// IDisposing; GameSystem itself implements none of them.
//
// `player`, `config` and `game` are filled by injection after every system's first run and
// before any OnInit: use them from OnInit on, never in onFirstRun.

#include "engine/Component.h"
#include "engine/Log.h"
#include "framework/GameConfig.h"
#include "framework/GameData.h"
#include "framework/PlayerData.h"

#include <memory>

namespace Vantrel {

class GameSystem : public engine::Component {
    IRONROAD_CLASS(GameSystem, engine::Component)
public:
    static void bind(engine::ClassBuilder<GameSystem>& c);
    ~GameSystem() override = 0; // abstract: only concrete systems are placed in scenes

protected:
    std::shared_ptr<PlayerData> player;
    std::shared_ptr<GameConfig> config;
    std::shared_ptr<GameData> game;
};

} // namespace Vantrel

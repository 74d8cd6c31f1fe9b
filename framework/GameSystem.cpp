#include "framework/GameSystem.h"

namespace Vantrel {

// Pure in the class, yet it needs a body because every derived destructor calls it.
GameSystem::~GameSystem() = default;

void GameSystem::bind(engine::ClassBuilder<GameSystem>& c) {
    // Protected and not private, since private fields are not inherited for injection.
    c.field("player", &GameSystem::player, engine::Access::Protected);
    c.field("config", &GameSystem::config, engine::Access::Protected);
    c.field("game", &GameSystem::game, engine::Access::Protected);
}

} // namespace Vantrel

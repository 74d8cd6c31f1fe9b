#include "game/level/RandomSkinEnemySystem.h"

#include "framework/Bootstrap.h"
#include "game/level/CharacterSpawnSystem.h"

namespace ironroad {

void RandomSkinEnemySystem::OnInit() {
    auto* spawner = Vantrel::Bootstrap::GetSystem<CharacterSpawnSystem>();
    const int count = static_cast<int>(PrefabsEnemy.size());
    if (!spawner || count == 0) return;
    // A scene with fewer looks than the last one left the counter past its end.
    if (skin < 0 || skin >= count) skin = 0;
    spawner->PrefabEnemy = PrefabsEnemy[static_cast<std::size_t>(skin)];
    if (skin < count) ++skin;
    if (skin >= count) skin = 0;
    spawner->ReserveEnemies();
}

} // namespace ironroad

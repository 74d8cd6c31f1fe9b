#include "game/GameTypes.h"

#include "game/combat/AttackEnemySystem.h"
#include "game/combat/BulletTriigerComponent.h"
#include "game/combat/DataBronyaComponent.h"
#include "game/combat/FlippingOverCarSystem.h"
#include "game/combat/HealthBronyaComponent.h"
#include "game/combat/HealthCharacterSystem.h"
#include "game/combat/HealthEmpity.h"
#include "game/combat/ShootEmpitySystem.h"
#include "game/combat/TriggerCarComponent.h"
#include "game/combat/UvorotAttackEnemySystem.h"
#include "game/level/CameraControllsSystem.h"
#include "game/level/CharacterSpawnSystem.h"
#include "game/level/ComtrollerAmmoSystem.h"
#include "game/level/ControllLevelInfinityDistanceSystem.h"
#include "game/level/DisabledDataGameSystem.h"
#include "game/level/FinishjUI.h"
#include "game/level/GameUI.h"
#include "game/level/LayoutMusic.h"
#include "game/level/LevelDATACompoent.h"
#include "game/level/LevelSpawnSystem.h"
#include "game/level/MenuUI.h"
#include "game/level/ModeSwitchUI.h"
#include "game/level/StarsUI.h"
#include "game/level/MovementCarPlayerSystem.h"
#include "game/level/MovementEmpitySystem.h"
#include "game/level/PauseUI.h"
#include "game/level/RandomSkinEnemySystem.h"
#include "game/level/SettingsUI.h"
#include "game/level/SpawnPointComponent.h"
#include "game/level/TriggerLevelComponent.h"
#include "game/level/UIResultSystem.h"
#include "game/level/FightHudSystem.h"
#include "game/level/FightCameraSystem.h"
#include "game/level/TargetMarkersSystem.h"
#include "game/combat/WreckFeedback.h"

namespace ironroad {

void registerGameTypes() {
    // Screens.
    engine::registerClass<MenuUI>();
    engine::registerClass<GameUI>();
    engine::registerClass<FinishjUI>();
    engine::registerClass<PauseUI>();
    engine::registerClass<SettingsUI>();
    engine::registerClass<ModeSwitchUI>();
    engine::registerClass<StarsUI>();
    // Level flow.
    engine::registerClass<LevelSpawnSystem>();
    engine::registerClass<ControllLevelInfinityDistanceSystem>();
    engine::registerClass<TriggerLevelComponent>();
    engine::registerClass<SpawnPointComponent>();
    engine::registerClass<CharacterSpawnSystem>();
    engine::registerClass<RandomSkinEnemySystem>();
    engine::registerClass<DisabledDataGameSystem>();
    engine::registerClass<MovementCarPlayerSystem>();
    engine::registerClass<MovementEmpitySystem>();
    engine::registerClass<ComtrollerAmmoSystem>();
    engine::registerClass<CameraControllsSystem>();
    engine::registerClass<UIResultSystem>();
    engine::registerClass<FightHudSystem>();
    engine::registerClass<FightCameraSystem>();
    engine::registerClass<TargetMarkersSystem>();
    engine::registerClass<LevelDATACompoent>();
    engine::registerClass<LayoutMusic>();
    // Combat.
    engine::registerClass<BulletTriigerComponent>();
    engine::registerClass<HealthEmpity>();
    engine::registerClass<DataBronyaComponent>();
    engine::registerClass<HealthBronyaComponent>();
    engine::registerClass<HealthCharacterSystem>();
    engine::registerClass<ShootEmpitySystem>();
    engine::registerClass<AttackEnemySystem>();
    engine::registerClass<TriggerCarComponent>();
    engine::registerClass<UvorotAttackEnemySystem>();
    engine::registerClass<FlippingOverCarSystem>();
    engine::registerClass<WreckFeedback>();
}

} // namespace ironroad

/*
 * Registers the game's own classes by calling staticClass() on each, in three groups: screens,
 * level flow and combat. The results are ignored, so the calls are made purely for their side
 * effect. A new game class needs its header included and its call added here.
 */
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

// The list is kept by hand and nothing here checks that it is complete: a class left out still
// compiles. No call passes anything to the next one.
void registerGameTypes() {
    // Screens.
    MenuUI::staticClass();
    GameUI::staticClass();
    FinishjUI::staticClass();
    PauseUI::staticClass();
    SettingsUI::staticClass();
    ModeSwitchUI::staticClass();
    // Level flow.
    LevelSpawnSystem::staticClass();
    ControllLevelInfinityDistanceSystem::staticClass();
    TriggerLevelComponent::staticClass();
    SpawnPointComponent::staticClass();
    CharacterSpawnSystem::staticClass();
    RandomSkinEnemySystem::staticClass();
    DisabledDataGameSystem::staticClass();
    MovementCarPlayerSystem::staticClass();
    MovementEmpitySystem::staticClass();
    ComtrollerAmmoSystem::staticClass();
    CameraControllsSystem::staticClass();
    UIResultSystem::staticClass();
    FightHudSystem::staticClass();
    FightCameraSystem::staticClass();
    TargetMarkersSystem::staticClass();
    LevelDATACompoent::staticClass();
    LayoutMusic::staticClass();
    // Combat.
    BulletTriigerComponent::staticClass();
    HealthEmpity::staticClass();
    DataBronyaComponent::staticClass();
    HealthBronyaComponent::staticClass();
    HealthCharacterSystem::staticClass();
    ShootEmpitySystem::staticClass();
    // AttackEnemySystem names its private field in a static bind(), as the text "isStartCorutine".
    // Renaming the member alone leaves that bound name as it was, so the two have to be kept in
    // step by hand.
    AttackEnemySystem::staticClass();
    TriggerCarComponent::staticClass();
    UvorotAttackEnemySystem::staticClass();
    FlippingOverCarSystem::staticClass();
    WreckFeedback::staticClass();
}

} // namespace ironroad

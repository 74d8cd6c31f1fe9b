/*
 * Makes the framework's types known to the engine by name, in a single function that holds no
 * state. The state enumeration goes first, followed by the data records, the systems and
 * installers, the screens and the demo classes.
 */
#include "framework/FrameworkTypes.h"

#include "engine/Enum.h"
#include "framework/Bootstrap.h"
#include "framework/EGamestate.h"
#include "framework/Enemy.h"
#include "framework/GameConfig.h"
#include "framework/GameData.h"
#include "framework/GameStateInstaller.h"
#include "framework/GameStateSetuper.h"
#include "framework/GameSystem.h"
#include "framework/InjectionsInstaller.h"
#include "framework/PlayerData.h"
#include "framework/PlayerDataInstaller.h"
#include "framework/demo/DemoPlaySystem.h"
#include "framework/demo/DemoRestartSystem.h"
#include "framework/demo/DemoResultUI.h"
#include "framework/demo/DemoTimerSystem.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIScreen.h"

namespace Vantrel {

// The list of names is written by hand, so a new EGamestate value needs a pair here as well as in
// the enumeration. Zero has no pair because it stands for no state. A new framework class likewise
// needs its own line below before a scene that uses it is loaded.
void registerFrameworkTypes() {
    // Names first: fields of type EGamestate describe themselves by the enumeration's name.
    engine::registerEnum<EGamestate>("EGamestate", {
                                                       {"Loading", EGamestate::Loading},
                                                       {"Menu", EGamestate::Menu},
                                                       {"Game", EGamestate::Game},
                                                       {"Finish", EGamestate::Finish},
                                                       {"Result", EGamestate::Result},
                                                       {"CurrencyShared", EGamestate::CurrencyShared},
                                                   });
    // GameConfig has no bind function of its own, as it has no fields to describe.
    engine::registerClass<GameConfig>();
    engine::registerClass<Enemy>();
    // Its bind describes the three object handles and isVictory; the enemy list and the map are
    // left out and are filled at run time through AddEnemy.
    engine::registerClass<GameData>();
    engine::registerClass<PlayerData>();
    engine::registerClass<GameSystem>();
    engine::registerClass<GameStateSetuper>();
    engine::registerClass<GameStateInstaller>();
    engine::registerClass<InjectionsInstaller>();
    engine::registerClass<PlayerDataInstaller>();
    // Registration also runs no start-up logic: the order in which components start comes from run
    // orders such as Bootstrap's 500, not from the order of these lines.
    engine::registerClass<Bootstrap>();
    engine::registerClass<UIScreen>();
    engine::registerClass<UIManager>();
    engine::registerClass<DemoResultUI>();
    engine::registerClass<DemoTimerSystem>();
    engine::registerClass<DemoPlaySystem>();
    engine::registerClass<DemoRestartSystem>();
}

} // namespace Vantrel

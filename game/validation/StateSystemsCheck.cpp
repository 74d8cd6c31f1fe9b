// The systems the game needs, each in the state that runs it, and the transitions the game
// makes: the first tap leaves the start state for Game, a victory or a loss leaves Game for Finish.

#include "framework/GameStateSetuper.h"
#include "game/combat/AttackEnemySystem.h"
#include "game/combat/FlippingOverCarSystem.h"
#include "game/combat/HealthCharacterSystem.h"
#include "game/combat/ShootEmpitySystem.h"
#include "game/combat/UvorotAttackEnemySystem.h"
#include "game/level/CameraControllsSystem.h"
#include "game/level/CharacterSpawnSystem.h"
#include "game/level/ComtrollerAmmoSystem.h"
#include "game/level/ControllLevelInfinityDistanceSystem.h"
#include "game/level/DisabledDataGameSystem.h"
#include "game/level/LevelSpawnSystem.h"
#include "game/level/MovementCarPlayerSystem.h"
#include "game/level/MovementEmpitySystem.h"
#include "game/level/RandomSkinEnemySystem.h"
#include "game/level/UIResultSystem.h"
#include "game/validation/GameChecks.h"
#include "game/validation/GameScene.h"

#include <algorithm>

namespace ironroad::validation {
namespace {

using State = Vantrel::StateLayout::State;

/// A system of class T held by a state; by `inState` when one is named.
template <class T> void require(engine::SceneCheck& scene, const GameScene& game, const char* inState = nullptr) {
    // Looks the system up by class across all states, then compares the state that holds it. A
    // class found in the wrong state therefore gets the "belongs to" fault below instead of being
    // called missing.
    const Vantrel::StateLayout::System* s = game.states.system(T::staticClass());
    if (!s) {
        if (game.states.misplacedClasses.count(&T::staticClass())) return; // already reported where it stands
        const State* home = inState ? game.states.state(inState) : nullptr;
        // The fault goes to the state that should hold the system. When no state was named, or the
        // scene has no such state, it falls back to the scene's top object.
        if (home)
            scene.fault(*home->object, "no " + T::className() + " among the systems of the " + inState + " state");
        else
            scene.fault(*game.top, "no " + T::className() + " among the states' systems");
        return;
    }
    // Without a named state, being held by any state is enough.
    if (inState && s->state->key != inState)
        scene.fault(*s->object, T::className() + ": belongs to the state " + inState + ", not " + s->state->key);
}

// Tells whether the state's setup lists key among its allowed transitions; an empty list allows
// nothing here.
bool allows(const State& state, Vantrel::EGamestate key) {
    const auto& keys = state.setup->AllowedTransitions();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

} // namespace

// First requires each system, then checks the two transitions. Systems required without a state
// may stand in whichever state holds them; those with play or finish are tied to the state with
// that key.
void checkStateSystems(engine::SceneCheck& scene) {
    const GameScene& game = scene.facts<GameScene>();
    if (!game.isGame) return;
    // These must equal the state keys of the layout exactly, as require compares them as strings
    // and prints them in its faults.
    const char* play = "Game";
    const char* finish = "Finish";
    require<LevelSpawnSystem>(scene, game);
    require<CharacterSpawnSystem>(scene, game);
    require<RandomSkinEnemySystem>(scene, game);
    require<CameraControllsSystem>(scene, game);
    require<ControllLevelInfinityDistanceSystem>(scene, game);
    require<ComtrollerAmmoSystem>(scene, game, play);
    require<MovementCarPlayerSystem>(scene, game, play);
    require<MovementEmpitySystem>(scene, game, play);
    require<HealthCharacterSystem>(scene, game, play);
    require<ShootEmpitySystem>(scene, game, play);
    require<AttackEnemySystem>(scene, game);
    require<UvorotAttackEnemySystem>(scene, game, play);
    require<DisabledDataGameSystem>(scene, game, finish);
    require<UIResultSystem>(scene, game, finish);
    require<FlippingOverCarSystem>(scene, game, finish);

    using Vantrel::EGamestate;
    // The start state is not looked up by name: it is taken to be the one that holds
    // CharacterSpawnSystem. If no state holds that system, require has dealt with it above and the
    // transition is skipped.
    if (const auto* s = game.states.system(CharacterSpawnSystem::staticClass()); s && !allows(*s->state, EGamestate::Game))
        scene.fault(*s->state->object, "GameStateSetuper.allowedTransitions: the start state " + s->state->key +
                                           " must allow Game (the first tap changes to it)");
    // Without a Game state there is no transition to test; the systems required in it were
    // reported above as missing or as held by another state.
    if (const State* g = game.states.state("Game"); g && !allows(*g, EGamestate::Finish))
        scene.fault(*g->object, "GameStateSetuper.allowedTransitions: Game must allow Finish (victory and loss change to it)");
}

} // namespace ironroad::validation

#pragma once
// The dodge: an enemy reaching the truck opens a 1.5 s (real time) window in slow motion with
// the prompt shown; a held touch dodges, otherwise the enemy attacks. With the challenge switch
// on (read when a window opens) only a touch that goes down inside the window dodges. A press on
// a button that calls a method (the pause button) is not a dodge.

#include "engine/Color.h"
#include "engine/Routine.h"
#include "engine/audio/Sound.h"
#include "framework/GameSystemWithScreen.h"
#include "framework/IIniting.h"
#include "framework/IUpdating.h"
#include "game/level/GameUI.h"

namespace ironroad {

class UvorotAttackEnemySystem : public Vantrel::GameSystemWithScreen<GameUI>, public Vantrel::IIniting, public Vantrel::IUpdating {
    IRONROAD_CLASS(UvorotAttackEnemySystem, Vantrel::GameSystemWithScreen<GameUI>)
public:
    static void bind(engine::ClassBuilder<UvorotAttackEnemySystem>& c);

    void OnInit() override {}
    void OnUpdate() override;
    /// Opens a window for the enemy whose root is `other`.
    void ChangeTriggerCar(engine::SceneObject& other);
    void UvorotAttack();

    /// Played as the window opens (the drop into slow motion) and on the dodge.
    engine::Sound soundSlowMotion;
    engine::Sound soundDodge;

    bool windowOpen() const { return isUvorot; }
    bool windowPending() const { return static_cast<bool>(enumerator); }

protected:
    /// A scene that unloads during a window must not leave the next one in slow motion.
    void onDestroyed() override;

private:
    engine::Routine timeUvorot(engine::Ref<engine::SceneObject> enemy);
    engine::Routine timeEffectUvorot();
    void setPromptVisible(bool visible);

    bool isUvorot = false;
    bool onlyNewTouches = false; // the challenge switch, as it was when the window opened
    engine::RoutineHandle enumerator;
    engine::Color colorUronImage{1, 0, 0, 1};
};

} // namespace ironroad

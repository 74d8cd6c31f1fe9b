/*
 * Runs the dodge as two coroutines around one flag and one handle. ChangeTriggerCar opens the
 * window and starts the first, which slows time, blocks the truck's fire and, if it runs out, lets
 * the enemy attack. OnUpdate watches for the touch, and UvorotAttack then stops that countdown and
 * starts the second, which swerves the truck and fades the overlay. The flag says that a touch
 * counts as a dodge; the handle stays set beyond it, so no new window opens while the truck is
 * still recovering.
 */
#include "game/combat/UvorotAttackEnemySystem.h"

#include "engine/World.h"
#include "engine/anim/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/input/Input.h"
#include "framework/Bootstrap.h"
#include "game/AnimType.h"
#include "game/combat/AttackEnemySystem.h"
#include "game/level/CameraControllsSystem.h"
#include "game/level/ComtrollerAmmoSystem.h"
#include "game/level/LevelSpawnSystem.h"
#include "game/level/MovementEmpitySystem.h"
#include "game/level/PauseUI.h"
#include "game/settings/GameSettings.h"

#include <stdexcept>

namespace ironroad {

using Vantrel::Bootstrap;

namespace {
constexpr double kWindowRealSeconds = 1.5;
constexpr float kSlowScale = 0.5f;
constexpr float kNormalStep = 0.02f;
constexpr float kDodgeSpeed = 10;
constexpr float kChaseSpeed = 40;
constexpr double kSwerveSeconds = 0.3;
constexpr double kRecoverSeconds = 1;
constexpr float kFadeSeconds = 1.5f;

// The physics step shrinks with the time scale, so the number of steps per real second stays the
// same: at 0.5 the step is 0.01, still 50 a second.
void setTime(engine::World& world, float scale) {
    world.time().setScale(scale);
    world.time().setFixedStep(scale * kNormalStep);
}
} // namespace

void UvorotAttackEnemySystem::bind(engine::ClassBuilder<UvorotAttackEnemySystem>& c) {
    c.field("isUvorot", &UvorotAttackEnemySystem::isUvorot, engine::Access::Private);
    c.field("colorUronImage", &UvorotAttackEnemySystem::colorUronImage, engine::Access::Private);
    c.field("soundSlowMotion", &UvorotAttackEnemySystem::soundSlowMotion);
    c.field("soundDodge", &UvorotAttackEnemySystem::soundDodge);
}

void UvorotAttackEnemySystem::setPromptVisible(bool visible) {
    GameUI* ui = screen.get();
    if (engine::Button* prompt = ui ? ui->buttonUvorotAttack.get() : nullptr) prompt->object().setActive(visible);
}

void UvorotAttackEnemySystem::ChangeTriggerCar(engine::SceneObject& other) {
    // Both are tested because UvorotAttack clears the flag at once, while the handle is cleared
    // only near the end of timeEffectUvorot.
    if (!other.hasTag("Enemy") || isUvorot || enumerator) return;
    auto* attack = Bootstrap::GetSystem<AttackEnemySystem>();
    if (!attack) return;
    try {
        // Comes before any state is touched, so an object that is refused leaves no prompt, slow
        // motion or tally entry behind.
        attack->UpdateAnimation(AnimType::Attack, &other);
    } catch (const std::invalid_argument&) {
        return; // not an enemy's root: no window
    }
    setPromptVisible(true);
    onlyNewTouches = GameSettings::get(world(), GameSwitch::Challenge);
    enumerator = startRoutine(timeUvorot(other.ref()));
    isUvorot = true;
    if (auto* tally = LevelSpawnSystem::currentTally()) {
        ++tally->prompts;
        // Once a window opens with the challenge off, this stays false for the rest of the tally,
        // even if the switch is turned on later.
        tally->challengeThroughout = tally->challengeThroughout && onlyNewTouches;
    }
}

// Takes a reference, not a pointer, because the enemy may be destroyed while the window is open;
// in that case no attack follows.
engine::Routine UvorotAttackEnemySystem::timeUvorot(engine::Ref<engine::SceneObject> enemy) {
    double timer = kWindowRealSeconds;
    setTime(world(), kSlowScale);
    engine::playSound(world(), soundSlowMotion);
    if (auto* ammo = Bootstrap::GetSystem<ComtrollerAmmoSystem>()) ammo->isShootPlayer = false;
    while (timer > 0) {
        // Counted in real time: at half speed, 1.5 s of game time would keep the window open for 3
        // s.
        timer -= world().time().realDelta();
        co_await engine::nextFrame();
    }
    setTime(world(), 1);
    auto* attack = Bootstrap::GetSystem<AttackEnemySystem>();
    if (engine::SceneObject* attacker = enemy.get(); attack && attacker) attack->Attack(*attacker);
}

void UvorotAttackEnemySystem::onDestroyed() {
    // Either one being set means that time may still be slowed. Setting the scale to 1 when it is
    // already normal does no harm.
    if (isUvorot || enumerator) setTime(world(), 1);
}

void UvorotAttackEnemySystem::OnUpdate() {
    const engine::Input* input = world().module<engine::Input>();
    // A press that a button has taken is dropped before the touch test, so pausing does not also
    // dodge.
    if (!isUvorot || !input || pressTakenByButton(world())) return;
    // By default any held touch dodges, the fire touch too; the challenge asks for a new touch,
    // which may be a second finger while the first keeps aiming.
    if (onlyNewTouches ? input->touchWentDown() : input->pointerHeld()) UvorotAttack();
}

void UvorotAttackEnemySystem::UvorotAttack() {
    // Cleared first, so a touch held over several frames triggers one dodge and not one per frame.
    isUvorot = false;
    if (auto* tally = LevelSpawnSystem::currentTally()) ++tally->dodges;
    setPromptVisible(false);
    setTime(world(), 1);
    engine::playSound(world(), soundDodge);
    // Without this the countdown would run on and launch the attack that was just dodged.
    world().stopRoutine(enumerator); // a finished routine is ignored; the handle stays set
    if (auto* ammo = Bootstrap::GetSystem<ComtrollerAmmoSystem>()) ammo->isShootPlayer = true;
    if (auto* attack = Bootstrap::GetSystem<AttackEnemySystem>()) attack->UpdateAnimation(AnimType::Normal, nullptr);
    startRoutine(timeEffectUvorot());
    if (auto* cameras = Bootstrap::GetSystem<CameraControllsSystem>()) cameras->ShakeActivateCamera(CameraControllsSystem::kFightingCamera);
}

engine::Routine UvorotAttackEnemySystem::timeEffectUvorot() {
    GameUI* ui = screen.get();
    engine::Ref<engine::Image> overlay = ui ? ui->UronImage : engine::Ref<engine::Image>();
    if (engine::Image* image = overlay.get()) image->color = colorUronImage;
    float fade = kFadeSeconds;
    auto* movement = Bootstrap::GetSystem<MovementEmpitySystem>();
    // Slows the chase from 40 to 10 until the truck has recovered.
    if (movement) movement->speed = kDodgeSpeed;
    engine::SceneObject* truck = game ? game->CarPlayer.get() : nullptr;
    engine::Ref<engine::Animator> swerve(truck ? truck->find<engine::Animator>() : nullptr);
    if (engine::Animator* a = swerve.get()) a->setBool("Uvorot", true);
    co_await engine::seconds(kSwerveSeconds);

    if (engine::Animator* a = swerve.get()) a->setBool("Uvorot", false);
    co_await engine::seconds(kRecoverSeconds);

    // Reached 1.3 s after the dodge (0.3 swerve and 1 recovery). The movement system is looked up
    // again because it may have changed during the waits.
    if ((movement = Bootstrap::GetSystem<MovementEmpitySystem>())) movement->speed = kChaseSpeed;
    // From here a new window may open, even though the overlay is still fading.
    enumerator = {};
    // The remaining time doubles as alpha. It starts at 1.5, so the overlay holds at full strength
    // for about half a second before it fades over the last one.
    while (fade > 0) {
        fade -= world().time().delta();
        if (engine::Image* image = overlay.get()) image->color.a = fade;
        co_await engine::nextFrame();
    }
}

} // namespace ironroad

/*
 * Applies truck bullets to one enemy. A hit goes to the current armour piece if there is one,
 * otherwise to the health, and the bar drops by the same amount, since it was filled at the start
 * with armour and health added together. Armour hits shed fragments until the piece breaks and a
 * short reaction plays; health hits end in a report to HealthCharacterSystem. Each applied hit
 * also starts a tint flash, unless one is running, and uses up the bullet. The timed parts are
 * coroutines that look their targets up again after waiting.
 */
#include "game/combat/HealthEmpity.h"

#include "engine/Random.h"
#include "engine/World.h"
#include "engine/audio/Audio.h"
#include "game/AnimType.h"
#include "game/combat/BulletTriigerComponent.h"
#include "game/combat/HealthCharacterSystem.h"
#include "game/level/LevelSpawnSystem.h"
#include "game/level/MovementEmpitySystem.h"

#include <algorithm>
#include <stdexcept>

namespace ironroad {

namespace {
constexpr float kArmourDamage = 1;
constexpr float kHealthDamage = 10;
constexpr double kHitEffectSeconds = 1.5;
constexpr double kBreakEffectSeconds = 3;
constexpr float kFragmentForce = 3500;
constexpr double kHitReactionSeconds = 0.3;
} // namespace

void HealthEmpity::bind(engine::ClassBuilder<HealthEmpity>& c) {
    c.field("healthEnemy", &HealthEmpity::healthEnemy);
    c.field("dataBronya", &HealthEmpity::dataBronya, engine::Access::Private);
    c.field("dataBronyas", &HealthEmpity::dataBronyas, engine::Access::Private);
    c.field("isBronya", &HealthEmpity::isBronya, engine::Access::Private);
    c.field("effectExplousion", &HealthEmpity::effectExplousion);
    c.field("effectBullet", &HealthEmpity::effectBullet);
    c.field("animator", &HealthEmpity::animator);
    c.field("movementEmpity", &HealthEmpity::movementEmpity);
    c.field("slider", &HealthEmpity::slider);
    c.field("barSliver", &HealthEmpity::barSliver);
    c.field("hitFlashColor", &HealthEmpity::hitFlashColor);
    c.field("hitFlashAmount", &HealthEmpity::hitFlashAmount);
    c.field("hitFlashSeconds", &HealthEmpity::hitFlashSeconds);
    c.field("soundWrecked", &HealthEmpity::soundWrecked);
}

// Relies on each armour piece having counted its fragments in its own onCreated. The bar then
// spans everything the enemy can lose: pieces of 5 and 3 fragments with 100 health give a maximum
// of 108.
void HealthEmpity::onFirstRun() {
    animator = engine::Ref<engine::Animator>(object().findInChildren<engine::Animator>());
    movementEmpity = engine::Ref<MovementEmpitySystem>(world().findFirst<MovementEmpitySystem>());
    float armour = 0;
    dataBronyas.clear();
    if (isBronya) {
        // One list for every first run (nothing here calls out), so a spawn allocates none.
        static thread_local std::vector<DataBronyaComponent*> pieces;
        pieces.clear();
        object().findAllInChildren<DataBronyaComponent>(pieces);
        for (DataBronyaComponent* piece : pieces) {
            dataBronyas.emplace_back(piece);
            if (HealthBronyaComponent* h = piece->healthBronya.get()) armour += h->healthBronya;
        }
    }
    if (engine::Slider* s = slider.get()) {
        s->minimumFill = barSliver;
        s->setMinValue(0);
        s->setMaxValue(armour + healthEnemy);
        s->setValue(armour + healthEnemy);
    }
}

// Throws instead of returning null; during a contact, BulletTriigerComponent catches it and the
// hit is dropped.
engine::Slider& HealthEmpity::bar() const {
    engine::Slider* s = slider.get();
    if (!s) throw std::runtime_error("HealthEmpity on '" + object().path() + "' has no health bar");
    return *s;
}

void HealthEmpity::BulletChange(engine::Transform& other, engine::Transform& bullet) {
    auto* projectile = bullet.object().find<BulletTriigerComponent>();
    if (!projectile) throw std::runtime_error("projectile '" + bullet.object().path() + "' has no BulletTriigerComponent");
    if (!other.object().hasTag("Enemy") || !projectile->isPlayerBullet) return;
    if (auto* tally = LevelSpawnSystem::currentTally()) tally->countHit(bullet.object(), world().time().frameCount());

    // A chosen piece stays the target until it breaks, so damage is not spread over several.
    // Pieces are tried in the order they were found, and those with no health left are passed
    // over. If none qualifies, the reference stays empty and the hit goes to the health.
    if (isBronya && !dataBronya) {
        for (const auto& piece : dataBronyas) {
            DataBronyaComponent* p = piece.get();
            HealthBronyaComponent* h = p ? p->healthBronya.get() : nullptr;
            if (h && h->healthBronya > 0) {
                dataBronya = piece;
                break;
            }
        }
    }

    // Fetched before any damage is done, so an enemy without a bar throws here with its armour and
    // health unchanged.
    engine::Slider& healthBar = bar();
    if (DataBronyaComponent* piece = dataBronya.get()) {
        HealthBronyaComponent* h = piece->healthBronya.get();
        if (!h) throw std::runtime_error("armour piece '" + piece->object().path() + "' has no HealthBronyaComponent");
        h->healthBronya -= kArmourDamage;
        healthBar.setValue(healthBar.value() - kArmourDamage);
        HealthBronyaChange();
    } else {
        // Health loses 10 per hit where armour loses 1, so the default 100 lasts ten hits once the
        // armour is gone.
        healthEnemy -= kHealthDamage;
        healthBar.setValue(healthBar.value() - kHealthDamage);
        HealthChange();
    }

    startHitFlash();
    if (effectBullet) {
        engine::SceneObject& effect = world().spawn(*effectBullet, bullet.position(), engine::kIdentityRotation);
        world().destroy(effect, kHitEffectSeconds);
    }
    // Destroyed last, since the hit effect above takes its position from the bullet.
    world().destroy(bullet.object());
}

// Runs after the damage is taken off. A piece with 3 fragments goes to 2 and 1, dropping a
// fragment each time; the third hit reaches 0 and breaks it with the last fragment still attached.
void HealthEmpity::HealthBronyaChange() {
    DataBronyaComponent* piece = dataBronya.get();
    HealthBronyaComponent* h = piece ? piece->healthBronya.get() : nullptr;
    if (!piece || !h) return;

    if (h->healthBronya > 0) {
        std::vector<engine::RigidBody*>& fragments = fragments_;
        fragments.clear();
        piece->collectFragments(fragments);
        if (fragments.empty()) return;
        engine::Random& random = engine::sharedRandom();
        engine::RigidBody* fragment = fragments[static_cast<std::size_t>(random.range(0, static_cast<int>(fragments.size())))];
        // Unparenting takes the fragment out of the next collectFragments, so it cannot be picked
        // twice, and keeps it in the scene when the piece is switched off.
        fragment->transform().setParent(nullptr, /*keepWorld=*/true);
        // The upper bound is excluded, as the index above needs, so 0 to 4 out of ten values push
        // one way and 5 to 9 the other.
        const float side = random.range(0, 10) <= 4 ? 1.0f : -1.0f;
        fragment->addForce(engine::Vec3(side * kFragmentForce, 0, 0));
        return;
    }

    // The piece breaks: whatever still hangs on it vanishes with it.
    piece->object().setActive(false);
    if (effectExplousion) {
        const engine::SceneObject* at = piece->spawnEffectPoint.get();
        const engine::Vec3 where = at ? at->transform().position() : piece->transform().position();
        engine::SceneObject& effect = world().spawn(*effectExplousion, where, engine::kIdentityRotation);
        // Hung on the enemy's root, not on the piece, which has just been deactivated and would
        // hide the effect.
        effect.transform().setParent(&transform(), /*keepWorld=*/true);
        world().destroy(effect, kBreakEffectSeconds);
    }
    startRoutine(timeAnimDifferend());
    // Cleared so that the next hit looks for another piece with health left.
    dataBronya.reset();
}

engine::Routine HealthEmpity::timeAnimDifferend() {
    if (engine::Animator* a = animator.get()) a->setInteger(kAnimTypeParameter, AnimType::Hit);
    if (MovementEmpitySystem* m = movementEmpity.get()) m->UpdateStatusMoveEnemy(false, object());
    // The enemy is held still for this wait. Its animator and the movement system may be gone by
    // the end, hence the second lookup of both.
    co_await engine::seconds(kHitReactionSeconds);
    if (engine::Animator* a = animator.get()) a->setInteger(kAnimTypeParameter, AnimType::Normal);
    if (MovementEmpitySystem* m = movementEmpity.get()) m->UpdateStatusMoveEnemy(true, object());
}

void HealthEmpity::startHitFlash() {
    // While flashed_ has entries, the renderers carry the flash tint. Starting again would save
    // that tint as the original colour and leave the enemy stained.
    if (!flashed_.empty() || !(hitFlashSeconds > 0) || !(hitFlashAmount > 0)) return; // one flash at a time
    renderers_.clear();
    object().findAllInChildren<engine::MeshRenderer>(renderers_);
    const float k = std::min(hitFlashAmount, 1.0f);
    for (engine::MeshRenderer* r : renderers_) {
        flashed_.emplace_back(engine::Ref<engine::MeshRenderer>(r), r->color);
        engine::Color& c = r->color;
        // Each channel moves the fraction k toward the flash colour: 0.2 toward 1 with k = 0.65
        // becomes 0.72. Alpha is left alone, so transparency does not change.
        c = {c.r + (hitFlashColor.r - c.r) * k, c.g + (hitFlashColor.g - c.g) * k, c.b + (hitFlashColor.b - c.b) * k, c.a};
    }
    if (!flashed_.empty()) startRoutine(hitFlash());
}

engine::Routine HealthEmpity::hitFlash() {
    co_await engine::seconds(hitFlashSeconds);
    for (auto& [renderer, tint] : flashed_)
        if (engine::MeshRenderer* r = renderer.get()) r->color = tint;
    // Emptying the list also lets the next hit start a new flash.
    flashed_.clear();
}

void HealthEmpity::HealthChange() {
    if (healthEnemy > 0) return;
    // Later bullets can still reach an enemy whose health is out and come through here again; the
    // flag keeps the sound to one play.
    if (!wreckSounded_) {
        wreckSounded_ = true;
        engine::playSoundAt(world(), soundWrecked, transform().position());
    }
    if (auto* characters = world().findFirst<HealthCharacterSystem>()) characters->HealthChange(transform(), healthEnemy);
    bar().object().setActive(false);
}

} // namespace ironroad

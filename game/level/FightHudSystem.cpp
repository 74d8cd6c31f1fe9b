#include "game/level/FightHudSystem.h"

#include "engine/World.h"
#include "engine/input/Input.h"
#include "framework/Bootstrap.h"
#include "game/level/ComtrollerAmmoSystem.h"

#include <cstdio>

namespace ironroad {

void FightHudSystem::bind(engine::ClassBuilder<FightHudSystem>& c) {
    c.field("dodgeHintShown", &FightHudSystem::dodgeHintShown_, engine::Access::Private);
}

std::string FightHudSystem::statusLine(int levelIndex, std::size_t enemiesLeft) {
    return "Level " + std::to_string(static_cast<long long>(levelIndex) + 1) + " \u00b7 " + std::to_string(enemiesLeft) + " left";
}

bool FightHudSystem::seen(const char* key) const { return world().settings().get(key) == std::optional<std::string>("1"); }

void FightHudSystem::remember(const char* key) { world().settings().set(key, "1"); }

void FightHudSystem::OnInit() {
    GameUI* ui = screen.get();
    if (!ui) return;
    if (engine::SceneObject* hint = ui->fireHint.get()) hint->setActive(!seen(kFireHintKey));
    if (engine::SceneObject* hint = ui->dodgeHint.get()) hint->setActive(false);
    dodgeHintShown_ = false;
    // The tap that started the fight is still down in this frame; it fired nothing.
    startFrame_ = world().time().frameCount();
    OnUpdate();
}

void FightHudSystem::OnUpdate() {
    GameUI* ui = screen.get();
    if (!ui || !game || !player) return;

    if (engine::Text* status = ui->statusText.get()) {
        // Built again only when what it shows changed: a frame of the fight formats no text.
        const int level = player->Level;
        const std::size_t left = game->Enemys.size();
        if (!lineBuilt_ || level != lineLevel_ || left != lineEnemies_) {
            // Written into the kept string: it has room after the first line, so no allocation.
            char buf[64];
            std::snprintf(buf, sizeof buf, "Level %lld \u00b7 %zu left", static_cast<long long>(level) + 1, left);
            line_.assign(buf);
            lineLevel_ = level;
            lineEnemies_ = left;
            lineBuilt_ = true;
        }
        if (status->text != line_) status->text = line_;
    }

    engine::SceneObject* fireHint = ui->fireHint.get();
    if (fireHint && fireHint->activeSelf()) {
        const engine::Input* input = world().module<engine::Input>();
        const auto* ammo = Vantrel::Bootstrap::GetSystem<ComtrollerAmmoSystem>();
        // A press while firing may start is a shot: the first one ever retires the hint.
        if (input && input->pointerWentDown() && world().time().frameCount() != startFrame_ && (!ammo || ammo->isShootPlayer)) {
            fireHint->setActive(false);
            remember(kFireHintKey);
        }
    }

    if (engine::SceneObject* dodgeHint = ui->dodgeHint.get()) {
        const engine::Button* prompt = ui->buttonUvorotAttack.get();
        const bool promptShown = prompt && prompt->object().activeInHierarchy();
        if (dodgeHintShown_) {
            if (!promptShown) {
                dodgeHint->setActive(false);
                dodgeHintShown_ = false;
            }
        } else if (promptShown && player->Level == 0 && !seen(kDodgeHintKey)) {
            dodgeHint->setActive(true);
            dodgeHintShown_ = true;
            remember(kDodgeHintKey);  // shown once, whether or not this dodge succeeds
        }
    }
}

} // namespace ironroad

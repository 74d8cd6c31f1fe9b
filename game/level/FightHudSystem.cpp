#include "game/level/FightHudSystem.h"

#include "engine/World.h"
#include "engine/input/Input.h"
#include "framework/Bootstrap.h"
#include "game/combat/ShootEmpitySystem.h"
#include "game/level/ComtrollerAmmoSystem.h"

#include <cstdio>

namespace ironroad {

void FightHudSystem::bind(engine::ClassBuilder<FightHudSystem>& c) {
    c.field("dodgeHintShown", &FightHudSystem::dodgeHintShown_, engine::Access::Private);
}

namespace {
// Into a caller's buffer, so that the fight's frames format without allocating.
void formatStatus(char (&buf)[64], int levelIndex, std::size_t enemies, bool final) {
    const char* word = final ? "left" : enemies == 1 ? "chaser" : "chasers";
    std::snprintf(buf, sizeof buf, "Level %lld \u00b7 %zu %s", static_cast<long long>(levelIndex) + 1, enemies, word);
}
} // namespace

std::string FightHudSystem::statusLine(int levelIndex, std::size_t enemies, bool final) {
    char buf[64];
    formatStatus(buf, levelIndex, enemies, final);
    return buf;
}

// A key that was never stored gives an empty optional, which differs from "1" and so counts as not
// seen.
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
    // Fills in the status line at once. It has to follow the startFrame_ assignment, which the
    // press check compares against.
    OnUpdate();
}

void FightHudSystem::OnUpdate() {
    GameUI* ui = screen.get();
    if (!ui || !game || !player) return;

    if (engine::Text* status = ui->statusText.get()) {
        // Built again only when what it shows changed: a frame of the fight formats no text.
        const int level = player->Level;
        const std::size_t left = game->Enemys.size();
        const auto* shooter = Vantrel::Bootstrap::GetSystem<ShootEmpitySystem>();
        const bool final = !shooter || !shooter->moreMayCome();
        if (!lineBuilt_ || level != lineLevel_ || left != lineEnemies_ || final != lineFinal_) {
            // Written into the kept string: it has room after the first line, so no allocation.
            char buf[64];
            formatStatus(buf, level, left, final);
            line_.assign(buf);
            lineLevel_ = level;
            lineEnemies_ = left;
            lineFinal_ = final;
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
            remember(kDodgeHintKey); // shown once, whether or not this dodge succeeds
        }
    }
}

} // namespace ironroad

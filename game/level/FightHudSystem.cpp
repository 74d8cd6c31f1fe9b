#include "game/level/FightHudSystem.h"

#include <charconv>

#include "engine/World.h"
#include "engine/input/Input.h"
#include "framework/Bootstrap.h"
#include "game/level/ComtrollerAmmoSystem.h"

namespace ironroad {

void FightHudSystem::bind(engine::ClassBuilder<FightHudSystem>& c) {
    c.field("dodgeHintShown", &FightHudSystem::dodgeHintShown_, engine::Access::Private);
}

std::string FightHudSystem::statusLine(int levelIndex, std::size_t enemiesLeft) {
    std::string line;
    writeStatusLine(line, levelIndex, enemiesLeft);
    return line;
}

void FightHudSystem::writeStatusLine(std::string& out, int levelIndex, std::size_t enemiesLeft) {
    char digits[24];
    out.assign("Level ");
    auto level = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(levelIndex) + 1);
    out.append(digits, level.ptr);
    out.append(" \u00b7 ");
    auto left = std::to_chars(digits, digits + sizeof digits, enemiesLeft);
    out.append(digits, left.ptr);
    out.append(" left");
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
        writeStatusLine(statusScratch_, player->Level, game->Enemys.size());
        if (status->text != statusScratch_) status->text = statusScratch_;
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

/*
 * Stops and restarts a running fight, switching the world, the audio module and the panel together
 * under one flag, paused_. Buttons reach it through the methods registered in bind, while the back
 * key, lost focus and the application's pause arrive through overridden hooks. Pause does nothing
 * outside the Game state or when already paused, so the hooks call it without checking.
 */
#include "game/level/PauseUI.h"

#include "engine/World.h"
#include "engine/audio/Audio.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiModule.h"
#include "framework/Bootstrap.h"
#include "game/level/SettingsUI.h"

namespace ironroad {

void PauseUI::bind(engine::ClassBuilder<PauseUI>& c) {
    c.field("Panel", &PauseUI::Panel);
    c.field("settings", &PauseUI::settings);
    c.method("Pause", &PauseUI::Pause);
    c.method("Resume", &PauseUI::Resume);
    c.field("quitButton", &PauseUI::quitButton);
    c.method("OpenSettings", &PauseUI::OpenSettings);
    c.method("Quit", &PauseUI::Quit);
}

void PauseUI::onCreated() {
    if (engine::SceneObject* quit = quitButton.get(); quit && quitHidden) quit->setActive(false);
}

void PauseUI::Quit() {
    // The record is saved before the quit is requested.
    Vantrel::Bootstrap::SaveGame();
    world().requestQuit();
}

bool PauseUI::onBack() {
    // Tested before paused_: with the settings open over the pause panel, this back press leaves
    // the fight paused.
    if (SettingsUI* s = settings.get(); s && s->isOpen()) return false; // the settings close themselves
    if (paused_) {
        Resume();
        return true;
    }
    if (Vantrel::Bootstrap::GetCurrentGamestate() != Vantrel::EGamestate::Game) return false;
    Pause();
    return true;
}

void PauseUI::Pause() {
    if (paused_ || Vantrel::Bootstrap::GetCurrentGamestate() != Vantrel::EGamestate::Game) return;
    paused_ = true;
    world().setPaused(true);
    // What sounds now (engine, music) holds with the world; the panel's presses still sound.
    if (auto* audio = world().module<engine::Audio>()) audio->setPaused(true);
    if (engine::SceneObject* panel = Panel.get()) panel->setActive(true);
}

void PauseUI::Resume() {
    if (!paused_) return;
    // Close puts back the pause state found when the settings opened, which is paused if they were
    // opened from this panel. The setPaused(false) below must come after it, or the world would
    // stay still.
    if (SettingsUI* s = settings.get(); s && s->isOpen()) s->Close();
    if (engine::SceneObject* panel = Panel.get()) panel->setActive(false);
    paused_ = false;
    world().setPaused(false);
    if (auto* audio = world().module<engine::Audio>()) audio->setPaused(false);
}

void PauseUI::OpenSettings() {
    if (SettingsUI* s = settings.get()) s->Open();
}

void PauseUI::onFocusChanged(bool focused) {
    if (!focused) Pause();
}

void PauseUI::onPauseChanged(bool paused) {
    if (paused) Pause();
}

void PauseUI::onDestroyed() {
    if (paused_) {
        world().setPaused(false);
        if (auto* audio = world().module<engine::Audio>()) audio->setPaused(false);
    }
    paused_ = false;
}

bool pressTakenByButton(const engine::World& world) {
    const auto* ui = world.module<engine::UiModule>();
    const engine::Button* b = ui ? ui->pressedButton() : nullptr;
    // A button with no method does not claim the press.
    return b && !b->method.empty();
}

} // namespace ironroad

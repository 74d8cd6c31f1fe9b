#include "game/level/FinishjUI.h"

#include "framework/Bootstrap.h"

namespace ironroad {

void FinishjUI::bind(engine::ClassBuilder<FinishjUI>& c) {
    c.field("Victory", &FinishjUI::Victory);
    c.field("Loss", &FinishjUI::Loss);
    c.method("RestartGame", &FinishjUI::RestartGame);
}

void FinishjUI::UpdateScreen(bool isVictory) {
    if (engine::SceneObject* panel = isVictory ? Victory.get() : Loss.get()) panel->setActive(true);
}

void FinishjUI::RestartGame() { Vantrel::Bootstrap::GameRestart(0); }

} // namespace ironroad

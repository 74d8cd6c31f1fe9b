#pragma once
// The result screen: a victory and a loss panel (both authored off) and the restart button,
// which calls RestartGame by name.

#include "framework/ui/UIScreen.h"

namespace ironroad {

class FinishjUI : public Vantrel::UIScreen {
    IRONROAD_CLASS(FinishjUI, Vantrel::UIScreen)
public:
    static void bind(engine::ClassBuilder<FinishjUI>& c);

    /// Switches on the panel of the outcome; the other one is left as authored.
    void UpdateScreen(bool isVictory);
    /// Saves and reloads scene 0.
    void RestartGame();

    engine::Ref<engine::SceneObject> Victory;
    engine::Ref<engine::SceneObject> Loss;
};

} // namespace ironroad

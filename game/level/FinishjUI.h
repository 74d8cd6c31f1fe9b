#pragma once
// The result screen: a victory and a loss panel (both authored off) and the restart button,
// which calls RestartGame by name. Optionally a line on the victory panel counts the wrecks,
// the button's label says what it does (continueText after a victory, retryText after a
// loss), a figures line gives the fight's time, shots, hit share, dodges and the best time on
// the layout, a row shows the stars and badge the victory earned with a line naming the next
// star's time, and the whole panel fades in over fadeSeconds once the result is shown.

#include "engine/Routine.h"
#include "engine/ui/Text.h"
#include "framework/ui/UIScreen.h"
#include "game/level/LevelStars.h"
#include "game/level/StarsUI.h"

#include <string>
#include <vector>

namespace ironroad {

class FinishjUI : public Vantrel::UIScreen {
    IRONROAD_CLASS(FinishjUI, Vantrel::UIScreen)
public:
    static void bind(engine::ClassBuilder<FinishjUI>& c);

    /// Switches on the panel of the outcome; the other one is left as authored.
    void UpdateScreen(bool isVictory);
    /// Saves and reloads scene 0.
    void RestartGame();
    /// Writes the wreck count into victoryLine (when set).
    void ShowWrecked(int wrecked);
    /// What the fight came to, for the figures line.
    struct Figures {
        double fightSeconds = 0;
        int shots = 0, hits = 0, dodges = 0;
        double bestSeconds = -1; ///< the layout's best winning time; negative: none yet
        bool newBest = false;    ///< this victory set it
    };
    /// Writes the figures into figuresLine (when set).
    void ShowFigures(const Figures& figures);
    /// "fight 24.3 s · 2 dodges\n61 shots · 48% hit\nbest 21.0 s" (the last line "new best!"
    /// when this fight set it, absent when the layout has no winning time).
    static std::string figuresText(const Figures& figures);
    /// Shows what the victory earned in stars (when set) and starsLine (when set).
    void ShowStars(const LevelStars::Award& award, const std::vector<float>& parTimes);
    /// "3 stars!", or the stars won and the time of the next one: "2 stars · 3 within 25.0 s".
    static std::string starsText(int won, const std::vector<float>& parTimes);
    /// Brings every image, text and button of the panel from transparent to its own colour
    /// over fadeSeconds of real time. The panel is usable at once.
    void FadeIn();

    /// "1 chaser scrapped", "3 chasers scrapped".
    static std::string wreckedLine(int wrecked);

    engine::Ref<engine::SceneObject> Victory;
    engine::Ref<engine::SceneObject> Loss;
    engine::Ref<engine::Text> victoryLine;
    engine::Ref<engine::Text> restartLabel;
    engine::Ref<engine::Text> figuresLine;
    engine::Ref<StarsUI> stars;
    engine::Ref<engine::Text> starsLine;
    std::string continueText = "CONTINUE";
    std::string retryText = "RETRY";
    float fadeSeconds = 1;

private:
    struct Faded {
        engine::Ref<engine::Component> widget;
        engine::Color* color; // into the widget, valid while it lives
        float alpha;
    };
    engine::Routine fade();
    void setFade(float k);

    std::vector<Faded> faded_;
};

} // namespace ironroad

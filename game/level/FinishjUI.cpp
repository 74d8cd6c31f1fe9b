/*
 * Fills the end-of-level screen and fades it in. UpdateScreen shows the victory or loss panel, and
 * the Show methods write their lines into whichever text widgets the scene provides; the text
 * itself is built by static functions that need no scene. FadeIn records the widgets and their
 * alphas in faded_, which setFade and the fade routine then share. Colours should be set before
 * FadeIn is called, since it takes the alphas of that moment as the final ones.
 */
#include "game/level/FinishjUI.h"

#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "framework/Bootstrap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ironroad {

void FinishjUI::bind(engine::ClassBuilder<FinishjUI>& c) {
    c.field("Victory", &FinishjUI::Victory);
    c.field("Loss", &FinishjUI::Loss);
    c.field("victoryLine", &FinishjUI::victoryLine);
    c.field("restartLabel", &FinishjUI::restartLabel);
    c.field("figuresLine", &FinishjUI::figuresLine);
    c.field("stars", &FinishjUI::stars);
    c.field("starsLine", &FinishjUI::starsLine);
    c.field("continueText", &FinishjUI::continueText);
    c.field("retryText", &FinishjUI::retryText);
    c.field("fadeSeconds", &FinishjUI::fadeSeconds);
    c.method("RestartGame", &FinishjUI::RestartGame);
}

void FinishjUI::UpdateScreen(bool isVictory) {
    if (engine::SceneObject* panel = isVictory ? Victory.get() : Loss.get()) panel->setActive(true);
    if (engine::Text* label = restartLabel.get()) label->text = isVictory ? continueText : retryText;
}

std::string FinishjUI::figuresText(const Figures& f) {
    char buf[160];
    const char* dodgeWord = f.dodges == 1 ? "dodge" : "dodges";
    int n = std::snprintf(buf, sizeof buf, "fight %.1f s \u00b7 %d %s\n", f.fightSeconds, f.dodges, dodgeWord);
    // snprintf returns a negative count on failure; the max turns that into empty text, where a
    // plain cast would give a huge length.
    std::string text(buf, static_cast<std::size_t>(std::max(n, 0)));
    // This check also keeps the division below from a zero shot count. As an example, 7 hits from
    // 9 shots is 77.8, shown as 78%.
    if (f.shots > 0) {
        const long hitShare = std::lround(100.0 * f.hits / f.shots);
        n = std::snprintf(buf, sizeof buf, "%d %s \u00b7 %ld%% hit", f.shots, f.shots == 1 ? "shot" : "shots", hitShare);
    } else {
        n = std::snprintf(buf, sizeof buf, "no shots");
    }
    text.append(buf, static_cast<std::size_t>(std::max(n, 0)));
    if (f.newBest) {
        text += "\nnew best!";
    } else if (f.bestSeconds >= 0) {
        n = std::snprintf(buf, sizeof buf, "\nbest %.1f s", f.bestSeconds);
        text.append(buf, static_cast<std::size_t>(std::max(n, 0)));
    }
    return text;
}

void FinishjUI::ShowFigures(const Figures& figures) {
    if (engine::Text* line = figuresLine.get()) line->text = figuresText(figures);
}

std::string FinishjUI::starsText(int won, const std::vector<float>& parTimes) {
    std::string text = std::to_string(won);
    text += won == 1 ? " star" : " stars";
    if (won >= LevelStars::kMaxStars) {
        text += '!';
        return text;
    }
    // The next star's time: parTimes[0] is the third star's, parTimes[1] the second's.
    const int next = won + 1;
    // With one star won, next is 2 and the index is 3 - 2 = 1, the second star's time. With none
    // won the index is 2, so a list of two times adds nothing.
    const auto at = static_cast<std::size_t>(LevelStars::kMaxStars - next);
    if (at >= parTimes.size()) return text;
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, " \u00b7 %d within %.1f s", next, static_cast<double>(parTimes[at]));
    text.append(buf, static_cast<std::size_t>(std::max(n, 0)));
    return text;
}

void FinishjUI::ShowStars(const LevelStars::Award& award, const std::vector<float>& parTimes) {
    if (StarsUI* row = stars.get()) row->Show(award.won, award.badgeWon);
    // An award of no stars clears the line, so text from an earlier showing does not remain.
    if (engine::Text* line = starsLine.get()) line->text = award.won > 0 ? starsText(award.won, parTimes) : std::string();
}

void FinishjUI::RestartGame() { Vantrel::Bootstrap::GameRestart(0); }

std::string FinishjUI::wreckedLine(int wrecked) {
    return std::to_string(wrecked) + (wrecked == 1 ? " chaser scrapped" : " chasers scrapped");
}

void FinishjUI::ShowWrecked(int wrecked) {
    if (engine::Text* line = victoryLine.get()) line->text = wreckedLine(wrecked);
}

void FinishjUI::FadeIn() {
    engine::SceneObject* panel = Panel();
    // Written this way the test also turns away a NaN, and fade() can divide by fadeSeconds.
    if (!panel || !(fadeSeconds > 0)) return;
    // Without this, a widget caught at half its alpha would have that half recorded as its full
    // value.
    setFade(1); // a fade still running is finished first, so its colours are the authored ones
    faded_.clear();
    auto collect = [&](auto tag) {
        using W = typename decltype(tag)::type;
        std::vector<W*> widgets;
        // Inactive widgets are included, so one switched on during the fade appears at the right
        // strength.
        panel->findAllInChildren<W>(widgets, /*includeInactive=*/true);
        for (W* w : widgets) faded_.push_back({engine::Ref<engine::Component>(w), &w->color, w->color.a});
    };
    collect(std::type_identity<engine::Image>{});
    collect(std::type_identity<engine::Text>{});
    collect(std::type_identity<engine::Button>{});
    // Everything is made transparent before the routine starts, so the panel does not flash at
    // full strength first.
    setFade(0);
    startRoutine(fade());
}

void FinishjUI::setFade(float k) {
    for (const Faded& f : faded_)
        if (f.widget.alive()) f.color->a = f.alpha * k;
}

engine::Routine FinishjUI::fade() {
    // Real time drives the fade, so its length does not depend on the speed of game time.
    for (double t = 0; t < fadeSeconds; t += world().time().realDelta()) {
        const float k = static_cast<float>(t / fadeSeconds);
        // Eases both ends of the fade: k = 0.25 gives 0.0625 * 2.5, about 0.16, while 0.5 stays
        // 0.5.
        setFade(k * k * (3 - 2 * k));
        co_await engine::nextFrame();
    }
    // The loop ends without drawing k = 1, so this last step restores the exact recorded alphas.
    setFade(1);
    faded_.clear();
}

} // namespace ironroad

#pragma once
// The pause: the fighting screen's pause button calls Pause, the panel's buttons Resume and
// OpenSettings. While paused the world stands still (engine::World::setPaused) and the panel
// shows. The application losing focus or going to the background pauses a running fight too,
// and it stays paused when the application comes back, until the player presses Resume.
// Outside a fight (start and result screens) nothing pauses. The focus and pause changes reach
// every other listener (analytics, saving) as they did: this only listens beside them.
// The back key (Escape) pauses a running fight and resumes a paused one; outside a fight it is
// left to the application, which quits. The panel's Quit button (quitButton) ends the game on
// the desktop; a page cannot close itself, so the browser build hides it.

#include "engine/Component.h"

namespace engine {
class World;
}

namespace ironroad {

class SettingsUI;

class PauseUI : public engine::Component {
    IRONROAD_CLASS(PauseUI, engine::Component)
public:
    static void bind(engine::ClassBuilder<PauseUI>& c);

    /// Pauses a running fight and shows the panel; does nothing outside a fight or when paused.
    void Pause();
    /// Hides the panel (and the settings) and lets the world run again.
    void Resume();
    void OpenSettings();
    /// Stores the player record and ends the game after this frame.
    void Quit();
    bool isPaused() const { return paused_; }

    engine::Ref<engine::SceneObject> Panel;      ///< shown while paused
    engine::Ref<SettingsUI> settings;            ///< opened by OpenSettings
    engine::Ref<engine::SceneObject> quitButton; ///< calls Quit; hidden where nothing can quit
    /// The Quit button is hidden: in the browser (a page ends with its tab), and in the replay
    /// of a run recorded there.
#ifdef __EMSCRIPTEN__
    static inline bool quitHidden = true;
#else
    static inline bool quitHidden = false;
#endif

protected:
    void onFocusChanged(bool focused) override;
    void onPauseChanged(bool paused) override;
    void onCreated() override;
    bool onBack() override;
    /// A scene that unloads while paused must not leave the next one standing still.
    void onDestroyed() override;

private:
    bool paused_ = false;
};

/// The pointer's press went down on a button that calls a method (pause, settings...): the
/// press is the button's, not a touch of the game (start, fire, dodge).
bool pressTakenByButton(const engine::World& world);

} // namespace ironroad

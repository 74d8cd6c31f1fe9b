#pragma once
// The settings panel: four switches (sound, music, vibration, challenge), each a button whose
// click calls Toggle with the switch's key ("sound", "music", "vibration", "challenge"); a
// child Text named "State" shows ON or OFF and the button takes onColor or offColor. Two
// volumes (effects, music) in steps of a tenth: buttons calling VolumeDown or VolumeUp with the
// volume's key ("effectsVolume", "musicVolume"), each shown by a Slider (0..1). Opened
// from the start screen's gear and from the pause panel; while it is open the world stands
// still (so a tap on it does not start the level behind it), and closing it brings back the
// pause state it found.

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"

#include <string>

namespace ironroad {

class SettingsUI : public engine::Component {
    IRONROAD_CLASS(SettingsUI, engine::Component)
public:
    static void bind(engine::ClassBuilder<SettingsUI>& c);

    void Open();
    void Close();
    /// Flips the switch stored under `key` and shows its new state.
    void Toggle(std::string key);
    bool isOpen() const { return open_; }
    /// Moves the volume stored under `key` a step down or up (held within 0..1) and shows it.
    void VolumeDown(std::string key);
    void VolumeUp(std::string key);
    static constexpr float kVolumeStep = 0.1f;
    /// Shows the stored state of every switch and volume.
    void Refresh();

    engine::Ref<engine::SceneObject> Panel;
    engine::Ref<engine::Button> sound;
    engine::Ref<engine::Button> music;
    engine::Ref<engine::Button> vibration;
    engine::Ref<engine::Button> challenge;
    engine::Ref<engine::Slider> effectsVolume;
    engine::Ref<engine::Slider> musicVolume;
    engine::Color onColor{0.2f, 0.7f, 0.35f, 1};
    engine::Color offColor{0.35f, 0.35f, 0.4f, 1};

protected:
    void onDestroyed() override;
    /// The back key closes an open panel.
    bool onBack() override;

private:
    void stepVolume(const std::string& key, int steps);

    bool open_ = false;
    bool pausedBefore_ = false;
};

} // namespace ironroad

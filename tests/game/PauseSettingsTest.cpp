// The pause (button, focus loss, the world standing still, resuming where it stood) and the
// settings panel (stored switches, vibration gating the haptics, the challenge dodge), through
// the real systems of a small game scene.

#include "GameFixture.h"

#include "engine/Screen.h"
#include "engine/SettingsStore.h"
#include "engine/audio/Audio.h"
#include "engine/input/Haptics.h"
#include "engine/input/InputScript.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "extras/VibrationEX.h"
#include "game/combat/AttackEnemySystem.h"
#include "game/combat/HealthEmpity.h"
#include "game/combat/UvorotAttackEnemySystem.h"
#include "game/level/ModeSwitchUI.h"
#include "game/level/PauseUI.h"
#include "game/level/SettingsUI.h"
#include "game/settings/GameSettings.h"
#include "util/My.h"

#include <map>
#include <string>

namespace ironroad::testing {
namespace {

using Vantrel::Bootstrap;
using Vantrel::EGamestate;

// The helpers look their objects up anew on each call, so they stay usable after the scene is
// loaded again. mainEnemy() takes the front of the enemy list and needs a fight that has started,
// since the list must not be empty.
class PauseAndSettings : public GameFixture {
protected:
    PauseUI& pause() { return harness().component<PauseUI>("Canvas/PauseScreen"); }
    SettingsUI& settings() { return harness().component<SettingsUI>("Canvas/SettingsScreen"); }
    engine::SceneObject& mainEnemy() { return *game().Enemys.front()->EnemyObject; }
    /// A press and release over a button's rectangle: the click comes with the release.
    void click(const std::string& path) {
        // Aiming at the centre keeps the press inside the rectangle wherever the anchors put it.
        // The click also works while the world is paused, which is how the settings rows are
        // pressed.
        const auto& r = harness().component<engine::Button>(path).screenRect();
        input().pointerDown(r.x + r.width / 2, r.y + r.height / 2);
        step();
        input().pointerUp();
        step();
    }

    // Holds no scale, so a change of scale alone would go unnoticed by same().
    struct Pose {
        engine::Vec3 position;
        engine::Quat rotation;
    };
    /// Every object's world pose by path.
    std::map<std::string, Pose> poses() {
        // Copies of the layout, like bullets, share a path, so the object's address is added to
        // keep them apart as keys. Keys can therefore be compared only within one test, while the
        // objects live.
        std::map<std::string, Pose> out;
        // An explicit stack takes the place of recursion. The visiting order does not matter,
        // since the map sorts by key.
        std::vector<engine::SceneObject*> todo = world().roots();
        while (!todo.empty()) {
            engine::SceneObject* o = todo.back();
            todo.pop_back();
            out[o->path() + "#" + std::to_string(reinterpret_cast<std::uintptr_t>(o))] = {o->transform().position(),
                                                                                          o->transform().rotation()};
            for (std::size_t i = 0; i < o->transform().childCount(); ++i) todo.push_back(&o->transform().child(i).object());
        }
        return out;
    }
    // Compares exactly, without a tolerance, because in a paused world nothing may move at all.
    // Equal sizes plus a match for each key of the first map mean that no object was added or
    // removed either.
    static bool same(const std::map<std::string, Pose>& a, const std::map<std::string, Pose>& b) {
        if (a.size() != b.size()) return false;
        for (const auto& [k, p] : a) {
            auto it = b.find(k);
            if (it == b.end() || it->second.position != p.position || it->second.rotation != p.rotation) return false;
        }
        return true;
    }
};

TEST_F(PauseAndSettings, APausedMinuteInsideTheDodgeWindowChangesNothingAndResumingGoesOnWhereItStood) {
    startFight();
    step(30); // the fight moves: truck, enemy, road
    auto& dodge = system<UvorotAttackEnemySystem>();
    // Called directly, so the window opens at a known moment; its 1.5 s are counted from here.
    dodge.ChangeTriggerCar(mainEnemy());
    step(25); // half a second of the 1.5 s window (real time)
    ASSERT_TRUE(dodge.windowOpen());

    click("Canvas/GameScreen/Panel/Pause"); // the click comes in the second of these frames
    ASSERT_TRUE(pause().isPaused());
    ASSERT_TRUE(world().paused());
    EXPECT_TRUE(harness().object("Canvas/PauseScreen/Panel").activeSelf());
    step(); // the click's own frame ran; from here on the world stands still

    // Taken after the extra step, since movement in the frame of the click itself would otherwise
    // count as a difference.
    const auto before = poses();
    const double now = world().time().now();
    const float health = mainEnemy().find<HealthEmpity>()->healthEnemy;
    const std::size_t routines = world().routineCount();
    const double unpaused = world().time().unpausedRealNow();
    // 3000 frames of 0.02 s are 60 s, forty times the window's length, so a countdown that ran on
    // would have ended long before.
    step(3000); // a minute
    EXPECT_TRUE(same(before, poses()));
    EXPECT_DOUBLE_EQ(world().time().now(), now);
    EXPECT_DOUBLE_EQ(world().time().unpausedRealNow(), unpaused);
    EXPECT_FLOAT_EQ(mainEnemy().find<HealthEmpity>()->healthEnemy, health);
    EXPECT_EQ(world().routineCount(), routines);
    EXPECT_TRUE(dodge.windowOpen()) << "the window's countdown held";
    EXPECT_FALSE(system<AttackEnemySystem>().attackStarted());
    EXPECT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Game);
    EXPECT_FLOAT_EQ(world().time().scale(), 0.5f) << "still in slow motion";

    pause().Resume();
    EXPECT_FALSE(harness().object("Canvas/PauseScreen/Panel").activeSelf());
    step();
    EXPECT_FALSE(same(before, poses())) << "the fight moves again";
    // The rest of the window: the attack comes after about 1.5 s of unpaused real time in all.
    const double contact = unpaused - 27 * 0.02;
    while (!system<AttackEnemySystem>().attackStarted() && world().time().unpausedRealNow() - contact < 3) step();
    // contact is the moment the window opened: 25 frames plus the press and release of the click,
    // so 27 frames or 0.54 s before the pause took hold. About 0.96 s, or 48 frames, remain after
    // resuming, and the tolerance allows two frames either way. The loop above gives up after 3 s
    // of unpaused time, so an attack that does not come fails here.
    EXPECT_NEAR(world().time().unpausedRealNow() - contact, 1.5, 0.05);
}

TEST_F(PauseAndSettings, FocusLossPausesAFightAndItStaysPausedUntilResume) {
    start();
    // Focus loss and application pause are two separate messages. Both are sent and taken back on
    // the start screen, so neither is still in force when the fight starts.
    world().dispatchFocus(false); // the start screen: nothing to pause
    world().dispatchPause(true);
    EXPECT_FALSE(world().paused());
    world().dispatchFocus(true);
    world().dispatchPause(false);

    tap();
    ASSERT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Game);
    world().dispatchFocus(false);
    EXPECT_TRUE(world().paused());
    world().dispatchFocus(true); // coming back does not resume by itself
    step(10);
    EXPECT_TRUE(world().paused());
    EXPECT_TRUE(harness().object("Canvas/PauseScreen/Panel").activeSelf());
    pause().Resume();
    EXPECT_FALSE(world().paused());

    // The second way into the pause, tried on its own now that the focus is back.
    world().dispatchPause(true); // the application going to the background
    EXPECT_TRUE(world().paused());
    pause().Resume();
    step(50);
    EXPECT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Game);
}

TEST_F(PauseAndSettings, ThePauseButtonNeitherFiresNorDodges) {
    startFight();
    step(5);
    auto& dodge = system<UvorotAttackEnemySystem>();
    // Challenge is off by default, so an ordinary held touch would dodge. The window can stay open
    // below only if the press on the button is kept from the dodge.
    dodge.ChangeTriggerCar(mainEnemy());
    const auto& r = harness().component<engine::Button>("Canvas/GameScreen/Panel/Pause").screenRect();
    input().pointerDown(r.x + r.width / 2, r.y + r.height / 2);
    step();
    // Checked between press and release, because the pause itself comes only with the release.
    EXPECT_TRUE(dodge.windowOpen()) << "a press on the pause button is not a dodge";
    input().pointerUp();
    step();
    EXPECT_TRUE(world().paused());
}

TEST_F(PauseAndSettings, SwitchesAreStoredUnderTheirOwnKeysAndTheSettingsPanelHoldsTheStartScreen) {
    start();
    // Nothing is stored yet, so these are the defaults: on for the first three and off for
    // challenge.
    EXPECT_TRUE(GameSettings::get(world(), GameSwitch::Sound));
    EXPECT_TRUE(GameSettings::get(world(), GameSwitch::Music));
    EXPECT_TRUE(GameSettings::get(world(), GameSwitch::Vibration));
    EXPECT_FALSE(GameSettings::get(world(), GameSwitch::Challenge));

    settings().Open();
    EXPECT_TRUE(world().paused());
    // Frames still run for the UI while the world is paused; the texts are read after one of them.
    step();
    EXPECT_EQ(harness().component<engine::Text>("Canvas/SettingsScreen/Panel/sound/State").text, "ON");
    EXPECT_EQ(harness().component<engine::Text>("Canvas/SettingsScreen/Panel/challenge/State").text, "OFF");
    click("Canvas/SettingsScreen/Panel/sound");
    click("Canvas/SettingsScreen/Panel/challenge");
    // Two clicks take music off and on again, so it ends as a stored 1. Vibration has the same
    // effective value but no entry at all.
    click("Canvas/SettingsScreen/Panel/music");
    click("Canvas/SettingsScreen/Panel/music");
    EXPECT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Menu) << "taps on the panel do not start the level";

    engine::SettingsStore& stored = world().settings();
    EXPECT_EQ(stored.get("sound"), "0");
    EXPECT_EQ(stored.get("music"), "1");
    EXPECT_EQ(stored.get("challenge"), "1");
    EXPECT_FALSE(stored.has("vibration")); // never touched: the default holds
    EXPECT_EQ(harness().component<engine::Text>("Canvas/SettingsScreen/Panel/sound/State").text, "OFF");
    EXPECT_EQ(harness().component<engine::Text>("Canvas/SettingsScreen/Panel/challenge/State").text, "ON");
    // The saved player data may be absent; the empty string then passes the two searches below.
    const std::string saveKey = stored.get("saveKey").value_or("");
    EXPECT_EQ(saveKey.find("sound"), std::string::npos);
    EXPECT_EQ(saveKey.find("challenge"), std::string::npos);

    settings().Close();
    EXPECT_FALSE(world().paused());
    tap();
    EXPECT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Game);
}

// Whatever a stored switch holds beyond "1" and "0" reads as the default, with one warning each
// (a long value is described, not echoed).
TEST_F(PauseAndSettings, UnreadableSwitchesReadAsTheDefaultWithOneWarningEach) {
    start();
    struct Case {
        GameSwitch which;
        std::string stored;
        std::string shown;
    };
    // The second value is given an explicit length of 5, without which it would end before the
    // zero byte. The last is 30 x 1048576 = 31457280 bytes long, the number the warning has to
    // show in place of the content.
    const Case cases[] = {
        {GameSwitch::Sound, "yes", "'yes'"},
        {GameSwitch::Music, std::string("\x1b[2J\0", 5), "'\\x1b[2J\\x00'"},
        {GameSwitch::Vibration, "2", "'2'"},
        {GameSwitch::Challenge, std::string(30u << 20, 'x'), "a 31457280-byte value"},
    };
    for (const Case& c : cases) world().settings().set(GameSettings::key(c.which), c.stored);
    // Cleared after the values are stored and before apply, so the counts below cover just the
    // reading.
    harness().log().clear();
    GameSettings::apply(world());
    for (const Case& c : cases) {
        SCOPED_TRACE(GameSettings::key(c.which));
        // This reads the same bad value that apply has already met; the count of one shows that
        // the warning is not repeated.
        EXPECT_EQ(GameSettings::get(world(), c.which), GameSettings::defaultValue(c.which));
        EXPECT_EQ(harness().log().count(std::string("stored switch '") + GameSettings::key(c.which) + "' holds " + c.shown +
                                        ", not 1 or 0; using the default"),
                  1u);
    }
    // Four in total, so nothing was logged besides the four warnings matched above.
    EXPECT_EQ(harness().log().entries().size(), 4u);
    EXPECT_TRUE(engine::Haptics::of(world()).enabled());
    for (GameSwitch s : {GameSwitch::Sound, GameSwitch::Music, GameSwitch::Vibration, GameSwitch::Challenge}) GameSettings::get(world(), s);
    EXPECT_EQ(harness().log().entries().size(), 4u) << "reading them again says nothing more";
}

TEST_F(PauseAndSettings, SettingsOpenedFromThePausePanelCloseBackIntoThePause) {
    startFight();
    pause().Pause();
    pause().OpenSettings();
    EXPECT_TRUE(settings().isOpen());
    // Settings opened over the pause must not lift it when they close. Opened from the start
    // screen, Close does let the world run again, so the outcome depends on whether the pause was
    // there first.
    settings().Close();
    EXPECT_TRUE(world().paused());
    pause().OpenSettings();
    pause().Resume(); // closes the settings too
    EXPECT_FALSE(settings().isOpen());
    EXPECT_FALSE(world().paused());
}

TEST_F(PauseAndSettings, EscapePausesAFightAndQuitsOnlyOutsideIt) {
    // The key is down for one frame and up for the next, so a further call is a new press and not
    // a held key.
    auto escape = [&] {
        input().key("Escape", true);
        step();
        input().key("Escape", false);
        step();
    };
    start();
    settings().Open();
    // Escape acts on the topmost thing: open settings close first, then the pause panel resumes,
    // and a running fight is paused. One press takes one step, so from settings over the pause it
    // takes two to get back to the fight.
    escape(); // an open panel closes first
    EXPECT_FALSE(settings().isOpen());
    EXPECT_FALSE(world().quitRequested());

    tap();
    ASSERT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Game);
    escape();
    EXPECT_TRUE(world().paused()) << "Escape in a fight pauses it";
    EXPECT_TRUE(harness().object("Canvas/PauseScreen/Panel").activeSelf());
    pause().OpenSettings();
    escape();
    EXPECT_FALSE(settings().isOpen());
    EXPECT_TRUE(world().paused()) << "closing the settings goes back to the pause";
    escape();
    EXPECT_FALSE(world().paused()) << "Escape on the pause panel resumes";
    EXPECT_FALSE(world().quitRequested());

    // From a fight, quitting goes through the pause panel's own Quit.
    pause().Pause();
    pause().Quit();
    EXPECT_TRUE(world().quitRequested());
}

TEST_F(PauseAndSettings, EscapeOnTheStartScreenAsksToQuit) {
    start();
    // No panel is open, so there is nothing to close first, and the request is there after the
    // press frame, before any release.
    input().key("Escape", true);
    step();
    EXPECT_TRUE(world().quitRequested());
    EXPECT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Menu);
}

TEST_F(PauseAndSettings, VibrationOffLeavesTheHapticsRecordEmptyForEveryCaller) {
    start();
    engine::Haptics& haptics = engine::Haptics::of(world());
    // Setting the switch stores it and takes effect at once, without apply. The three calls below
    // ask for a vibration in different ways, and none of them may leave a request.
    GameSettings::set(world(), GameSwitch::Vibration, false);
    EXPECT_EQ(world().settings().get("vibration"), "0");
    haptics.clearRequests();
    My::Vibro(engine::HapticKind::HeavyImpact);
    world().createObject("V").add<VibrationEX>().TapVibrate();
    haptics.pulse(1, 0.1f);
    EXPECT_TRUE(haptics.requests().empty());

    GameSettings::set(world(), GameSwitch::Vibration, true);
    My::Vibro(engine::HapticKind::HeavyImpact);
    // Exactly one: what was asked for while the switch was off was dropped and not kept for later.
    EXPECT_EQ(haptics.requests().size(), 1u);

    // Written straight to the store, past GameSettings::set, so it takes the apply below to carry
    // it to the haptics.
    world().settings().set("vibration", "0"); // as a later start finds it
    GameSettings::apply(world());
    EXPECT_FALSE(haptics.enabled());
}

TEST_F(PauseAndSettings, SoundAndMusicSwitchesReachTheAudioLayerAndThePauseHoldsIt) {
    // SetUp installs no audio, so a test that needs it adds the module itself, before the scene
    // starts.
    engine::Audio& audio = engine::Audio::install(world(), false);
    startFight();
    // Music goes off while sound stays on, and then sound is switched alone, which shows that the
    // two flags do not affect each other.
    GameSettings::set(world(), GameSwitch::Music, false);
    EXPECT_FALSE(audio.musicEnabled());
    EXPECT_TRUE(audio.soundEnabled());
    GameSettings::set(world(), GameSwitch::Sound, false);
    EXPECT_FALSE(audio.soundEnabled());
    GameSettings::set(world(), GameSwitch::Sound, true);
    EXPECT_TRUE(audio.soundEnabled());

    pause().Pause();
    EXPECT_TRUE(audio.paused());
    pause().Resume();
    EXPECT_FALSE(audio.paused());
}

// The two volumes: the panel's steps store them under their own keys, reach the audio
// layer's buses at once, stop at 0 and 1, and a later start reads them back; what is stored
// beyond a number from 0 to 1 reads as the default with one warning each.
TEST_F(PauseAndSettings, VolumesStepStoreApplyAndAreReadAgainAtTheNextStart) {
    engine::Audio& audio = engine::Audio::install(world(), false);
    start();
    EXPECT_EQ(GameSettings::get(world(), GameVolume::Effects), 1.0f);
    // A step is 0.1: three down from 1 give 0.7, stored with three decimals. The effects volume
    // goes to 0.9, back to 1, and stays there on the last step.
    for (int i = 0; i < 3; ++i) settings().VolumeDown("musicVolume");
    settings().VolumeDown("effectsVolume");
    settings().VolumeUp("effectsVolume");
    settings().VolumeUp("effectsVolume"); // already at the top
    EXPECT_EQ(world().settings().get("musicVolume"), "0.700");
    EXPECT_EQ(world().settings().get("effectsVolume"), "1.000");
    EXPECT_FLOAT_EQ(audio.busVolume(engine::AudioBus::Music), 0.7f);
    // From 0.7, seven steps reach 0 and the other five change nothing. The step up afterwards
    // gives 0.100, so the surplus presses were not added up.
    for (int i = 0; i < 12; ++i) settings().VolumeDown("musicVolume");
    EXPECT_EQ(world().settings().get("musicVolume"), "0.000");
    EXPECT_EQ(audio.busVolume(engine::AudioBus::Music), 0.0f);
    settings().VolumeUp("musicVolume");
    EXPECT_EQ(world().settings().get("musicVolume"), "0.100");
    harness().log().clear();
    // An unknown name must end in one warning that quotes it, with no volume of that name being
    // made up.
    settings().VolumeUp("loudness");
    EXPECT_EQ(harness().log().count("no volume named 'loudness'"), 1u);
    const std::string saveKey = world().settings().get("saveKey").value_or("");
    EXPECT_EQ(saveKey.find("Volume"), std::string::npos);

    // A later start: its audio layer begins at full volume, and the start-up apply sets what is
    // stored.
    world().settings().set("effectsVolume", "0.35");
    // next is the same audio object under another name. Setting its buses to full imitates a fresh
    // layer, so the values checked after apply must have come from the store.
    engine::Audio& next = audio;
    next.setBusVolume(engine::AudioBus::Music, 1);
    next.setBusVolume(engine::AudioBus::Effects, 1);
    GameSettings::apply(world());
    EXPECT_FLOAT_EQ(next.busVolume(engine::AudioBus::Music), 0.1f);
    EXPECT_FLOAT_EQ(next.busVolume(engine::AudioBus::Effects), 0.35f);

    struct Case {
        std::string stored;
        std::string shown;
    };
    // Each value fails in its own way: above 1, below 0, not a number, a leading space,
    // hexadecimal notation, empty, and too long to quote. A lenient number parser that skips
    // blanks or accepts hexadecimal would let some of them through.
    for (const Case& c : {Case{"1.5", "'1.5'"}, Case{"-0.2", "'-0.2'"}, Case{"nan", "'nan'"}, Case{" 0.5", "' 0.5'"},
                          Case{"0x0.8", "'0x0.8'"}, Case{"", "''"}, Case{std::string(40, '9'), "a 40-byte value"}}) {
        SCOPED_TRACE(c.stored);
        world().settings().set("musicVolume", c.stored);
        // Cleared for each case, so the single entry at the end also shows that reading after
        // apply adds no second warning.
        harness().log().clear();
        GameSettings::apply(world());
        EXPECT_EQ(GameSettings::get(world(), GameVolume::Music), GameSettings::kDefaultVolume);
        EXPECT_EQ(next.busVolume(engine::AudioBus::Music), GameSettings::kDefaultVolume);
        EXPECT_EQ(harness().log().count("stored volume 'musicVolume' holds " + c.shown + ", not a number from 0 to 1; using the default"),
                  1u);
        EXPECT_EQ(harness().log().entries().size(), 1u);
    }
}

TEST_F(PauseAndSettings, WithChallengeOnAHeldTouchNoLongerDodgesButATapDoes) {
    startFight();
    GameSettings::set(world(), GameSwitch::Challenge, true);
    auto& dodge = system<UvorotAttackEnemySystem>();
    // Pressed a frame before the window opens, so inside the window this touch is an old one.
    input().pointerDown(270, 700); // the fire touch, held when the window opens
    step();
    dodge.ChangeTriggerCar(mainEnemy());
    step(10);
    EXPECT_TRUE(dodge.windowOpen()) << "a held touch does not dodge";
    input().pointerUp();
    step();
    EXPECT_TRUE(dodge.windowOpen());
    // Press and release both arrive before the same step, and the touch must still be noticed as a
    // new one.
    input().pointerDown(270, 700); // a new touch inside the window
    input().pointerUp();
    step();
    EXPECT_FALSE(dodge.windowOpen());
    // 80 frames are 1.6 s, longer than the whole 1.5 s window, so an attack that had not been
    // averted would have started by now.
    step(80);
    EXPECT_FALSE(system<AttackEnemySystem>().attackStarted());
}

TEST_F(PauseAndSettings, InChallengeASecondFingersScriptedTapDodgesWhileTheFirstKeepsAiming) {
    // The first finger holds from before the window to after it; only the second one's tap
    // inside the window is a new touch. Without it (or in Classic, where the hold itself
    // dodges) the outcome differs.
    struct Case {
        const char* name;
        bool challenge;
        const char* script; // frames counted from the window's opening
        bool dodged;
    } cases[] = {
        {"challenge, second finger taps", true, "0 down 270 300\n10 finger 2 tap 100 800\n60 up\n", true},
        {"challenge, held finger alone", true, "0 down 270 300\n60 up\n", false},
        {"challenge, second finger held from before", true, "0 down 270 300\n0 finger 2 down 100 800\n60 up\n", false},
        {"classic, held finger alone", false, "0 down 270 300\n60 up\n", true},
    };
    // The stored challenge switch can carry over from the case before, so each case sets it, also
    // when it is false.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startFight();
        GameSettings::set(world(), GameSwitch::Challenge, c.challenge);
        const engine::InputScript script = engine::InputScript::parse(c.script, "dodge.txt");
        auto& dodge = system<UvorotAttackEnemySystem>();
        // Frame 0 of the script is applied and stepped before the window opens, so its touches,
        // the second finger of the third case included, are held from before.
        script.apply(0, input(), world());
        step();
        dodge.ChangeTriggerCar(mainEnemy());
        // Ends as soon as a dodge closes the window. Otherwise it runs 60 frames or 1.2 s, still
        // short of the 1.5 s, so a window that is open afterwards means that nothing dodged.
        for (std::uint64_t f = 1; f <= 60 && dodge.windowOpen(); ++f) {
            script.apply(f, input(), world());
            step();
        }
        // The comparison is inverted: a dodge means a closed window and no attack, and no dodge
        // means the opposite. The 80 further frames bring an undodged case to 2.8 s after the
        // opening, well past the end of the window.
        EXPECT_NE(dodge.windowOpen(), c.dodged);
        step(80);
        EXPECT_NE(system<AttackEnemySystem>().attackStarted(), c.dodged);
        // A dodge leaves the loop before the script's release at frame 60, and the third case does
        // not lift its second finger at all. Without this, those touches would still be down when
        // the next case starts.
        input().releaseAll();
        step();
    }
}

TEST_F(PauseAndSettings, TheStartScreensModeSwitchFlipsTheStoredChallengeKeyWithoutStartingTheLevel) {
    world().settings().set("challenge", "1"); // as a later start finds it
    start();
    step();
    // Both references stay usable to the end of the test, since the scene is not loaded again;
    // later checks read the changed texts through them.
    auto& label = harness().component<engine::Text>("Canvas/MenuScreen/Panel/Mode/Label");
    auto& hint = harness().component<engine::Text>("Canvas/MenuScreen/Panel/Hint");
    EXPECT_EQ(label.text, "CHALLENGE");
    EXPECT_EQ(hint.text, "tap again to dodge");

    click("Canvas/MenuScreen/Panel/Mode");
    EXPECT_EQ(Bootstrap::GetCurrentGamestate(), EGamestate::Menu) << "a press on the switch does not start the level";
    EXPECT_EQ(world().settings().get("challenge"), "0");
    EXPECT_EQ(label.text, "CLASSIC");
    EXPECT_EQ(hint.text, "touch to dodge");

    // The settings panel's switch is the same key: the start screen shows its change.
    settings().Open();
    step();
    // The click on the start screen left the switch at 0, so this one brings it back to 1.
    click("Canvas/SettingsScreen/Panel/challenge");
    settings().Close();
    // One frame after closing lets the start screen show the new value before the label is read.
    step();
    EXPECT_EQ(label.text, "CHALLENGE");
    EXPECT_EQ(world().settings().get("challenge"), "1");
    EXPECT_EQ(world().settings().get("saveKey").value_or("").find("challenge"), std::string::npos);
}

} // namespace
} // namespace ironroad::testing

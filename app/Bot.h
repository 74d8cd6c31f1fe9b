#pragma once
// The --autoplay player. It plays through the same input path as a person: at the end of every
// frame it feeds pointer presses, moves and releases to engine::Input, which the next frame reads
// exactly as it reads the platform's events. It looks at the game only to choose where and when
// to touch: the open screen, the dodge prompt, the listed enemies and the main camera.
//
// How it plays:
//   start screen   waits a moment (as a person reads it), then taps the middle of the screen
//   fighting       holds on the nearest listed enemy (projected with the main camera) and fires
//                  in bursts: hold, let go briefly, hold again; it never starts a burst on a
//                  button that calls a method (the pause button), it waits for a clear shot
//   dodge prompt   when the prompt shows while its finger is up, it touches after a reaction
//                  delay, always within the 1.5 s window. In the challenge mode a held finger
//                  does not dodge: after the same delay it taps a second finger on the prompt
//                  while the first keeps its aim
//   result screen  waits, then presses and releases the restart button over its rectangle
//   pause panel    (after a focus loss) waits a moment, then presses the resume button
//
// The person profile (--autoplay person) plays as a thumb does instead: its touch lands off the
// target by millimetres on the screen, follows a moving target with a lag while sweeping across
// it, lifts between bursts, and reacts to the prompt as people do, mostly in 250-400 ms with a
// tail of late glances that can run past the window. In the challenge mode it lifts its thumb and
// taps again. The screen's millimetres come from the window's width taken as a phone's 360
// points at 160 points an inch.
//
// Its choices come from its own generator, seeded from --seed, so the game's shared generator
// draws exactly what it would with a person playing. Times are real seconds (the frame's real
// delta), as a person's reactions are. Once warm, a frame allocates nothing.

#include "engine/Math.h"
#include "engine/Random.h"
#include "engine/Ref.h"
#include "engine/WorldModule.h"

#include "app/Options.h"

#include <cstdint>
#include <memory>

namespace Vantrel {
class GameData;
}
namespace engine {
class Button;
class Input;
class SceneObject;
class World;
} // namespace engine

namespace ironroad {

class Bot final : public engine::WorldModule {
public:
    /// Human-like timing and aim, in real seconds and screen pixels.
    struct Tuning {
        double startDelayMin = 0.8, startDelayMax = 1.8;   ///< start screen shown -> tap
        double resultDelayMin = 2.2, resultDelayMax = 3.6; ///< result screen shown -> restart
        double holdMin = 0.8, holdMax = 1.3;               ///< one burst
        double gapMin = 0.35, gapMax = 0.8;                ///< finger up between bursts
        double reactionMin = 0.25, reactionMax = 0.8;      ///< an attentive reaction to the prompt
        /// Share of reactions that come late (none: this bot never misses the 1.5 s window; the
        /// person profile has people's late reactions).
        double slowReactionChance = 0;
        double slowReactionMin = 0.9, slowReactionMax = 2.2; ///< about half of them miss the window
        double tapSeconds = 0.06;                            ///< how long a tap stays down
        float aimJitterPixels = 10;                          ///< aim error, drawn per burst
        float aimHeight = 1.3f;                              ///< aim this far above an enemy's origin
    };

    /// The person profile, in real seconds and millimetres on the screen. Set from what is known
    /// of people, not fitted to the game: reactions to a visual cue have a median near 0.3 s and a
    /// long right tail; a thumb's touch lands within about 7-10 mm of what it aims at.
    struct Person {
        double phoneWidthPoints = 360, pointsPerInch = 160; ///< the window's width is the phone's
        /// Attentive reactions: lognormal, median 0.32 s, 10th-90th percentile 0.26-0.40 s.
        double reactionMedian = 0.32, reactionLogSpread = 0.17;
        /// One reaction in ten the eyes are on the target, and the prompt is seen at a later
        /// glance: an exponential extra delay of mean 1 s (about 3 % of reactions pass 1.5 s).
        double lapseChance = 0.1, lapseMean = 1.0;
        double landingErrorMm = 4.5;                       ///< where a touch lands around its aim: normal, per axis
        double sweepMm = 7.5;                              ///< sideways sweep across the target while firing (amplitude)
        double sweepPeriodMin = 0.7, sweepPeriodMax = 1.1; ///< one sweep there and back
        double followLag = 0.15;                           ///< the thumb follows its moving aim point (first order)
        double holdMin = 0.6, holdMax = 1.6;               ///< one burst
        double liftMin = 0.3, liftMax = 0.7;               ///< the thumb up between bursts
    };

    /// A bot whose own generator starts from `seed`.
    explicit Bot(std::uint64_t seed);
    Bot(std::uint64_t seed, const Tuning& tuning);
    Bot(std::uint64_t seed, BotProfile profile);

    /// Adds the bot to the executable's --autoplay installers (once per process).
    static void registerInstaller();

    const Tuning& tuning() const { return tuning_; }
    const Person& person() const { return person_; }
    BotProfile profile() const { return profile_; }
    /// Counts, for logs and tests.
    int taps() const { return taps_; }
    int dodgeTouches() const { return dodgeTouches_; }
    int restarts() const { return restarts_; }
    /// Draws the delay of the next reaction to the dodge prompt, as this profile reacts (real
    /// seconds). One call per prompt.
    double reactionSeconds() { return profile_ == BotProfile::Person ? personReaction() : reactionDelay(); }

    void endFrame(engine::World& world) override;

private:
    enum class Screen { None, Start, Fight, Result };
    enum class Finger { Up, Tap, Held };

    Screen screenShown() const;
    Vantrel::GameData* gameData(engine::World& world);
    void press(engine::Input& input, engine::Vec2 at, Finger how);
    void release(engine::Input& input);
    void releaseSecond(engine::Input& input);
    void onStart(engine::Input& input, double dt);
    void onFight(engine::World& world, engine::Input& input, double dt);
    void onFightAsPerson(engine::World& world, engine::Input& input, double dt);
    /// Screen pixels per millimetre of the phone the window stands for.
    float pixelsPerMm() const;
    double personReaction();
    double normal();
    /// The pause panel shows (the application was away): lets go and presses Resume after a
    /// moment, as a player coming back does. False when no pause panel shows.
    bool onPaused(engine::World& world, engine::Input& input, double dt);
    void onResult(engine::Input& input, double dt);
    /// The screen point to hold on: the nearest listed enemy when one is in view.
    bool aimPoint(engine::World& world, engine::Vec2& out);
    double draw(double min, double max);
    double reactionDelay();

    Tuning tuning_;
    BotProfile profile_ = BotProfile::Perfect;
    Person person_;
    engine::Random random_;
    Screen screen_ = Screen::None;
    double inScreen_ = 0;                         // real seconds since the current screen showed
    double pausedFor_ = 0;                        // real seconds since the pause panel showed
    engine::Ref<engine::SceneObject> pausePanel_; // the scene's pause panel, looked up once per scene
    int pauseScene_ = -1;
    Finger finger_ = Finger::Up;
    double fingerTime_ = 0;  // real seconds since the finger last went down or up
    double burstLength_ = 0; // how long this hold or gap lasts
    engine::Vec2 jitter_{0, 0};
    engine::Vec2 screenSize_{0, 0}; // the world's screen in pixels, read at the start of each frame's turn
    bool promptSeen_ = false;
    double promptWait_ = 0;   // real seconds until the dodge touch
    bool secondDown_ = false; // the second finger's tap (challenge mode) is down
    double secondTime_ = 0;   // real seconds since it went down
    bool acted_ = false;      // the tap or restart of this screen has been made
    int sceneLoads_ = -1;
    std::weak_ptr<Vantrel::GameData> game_;
    int taps_ = 0, dodgeTouches_ = 0, restarts_ = 0;
    int dodgesAtStart_ = 0;
    // The person's thumb: where it is, its landing offset and sweep for this burst (pixels).
    engine::Vec2 thumb_{0, 0};
    engine::Vec2 landing_{0, 0};
    float sweepPixels_ = 0;
    double sweepPeriod_ = 1, sweepPhase_ = 0;
    bool liftToTap_ = false; // challenge: the thumb was lifted to tap again
    double aimErrorSum_ = 0; // millimetres x seconds held on a target, for the level's log
    double aimedSeconds_ = 0;
};

} // namespace ironroad

/*
 * Plays the game through pointer events, one decision per frame. endFrame reads the screen size,
 * finds which panel shows, resets the per-screen state when that changed, ends taps that have
 * lasted long enough and then runs the handler of that screen; a shown pause panel takes the place
 * of either fight handler. The handlers share one finger state, which press and release change
 * together with its timer, and one burstLength_, which holds whatever wait, hold or gap is
 * running. Random choices come from random_, so an added or dropped draw shifts the ones after it
 * in a seeded run.
 */
#include "app/Bot.h"

#include "app/Autoplay.h"
#include "app/Options.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/camera/Camera.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiModule.h"
#include "framework/Bootstrap.h"
#include "framework/GameData.h"
#include "framework/ui/UIManager.h"
#include "game/level/CharacterSpawnSystem.h"
#include "game/level/FinishjUI.h"
#include "game/level/GameUI.h"
#include "game/level/LevelSpawnSystem.h"
#include "game/level/MenuUI.h"
#include "game/level/PauseUI.h"
#include "game/settings/GameSettings.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>
#include <string>

namespace ironroad {
namespace {

// Mixed into --seed so the bot's draws do not mirror the game's when both start from one number.
constexpr std::uint64_t kSeedSalt = 0x9E3779B97F4A7C15ull;
// A run without --seed still plays the same way every time.
constexpr std::uint64_t kDefaultSeed = 1;

// Rounds to tenths and formats without a stream: 12.34 becomes 123, then "12.3". A single digit
// gets a leading zero first, so 0.52 becomes "05" and then "0.5". Expects a value that is not
// negative; the log also uses it for millimetres.
std::string seconds(double s) {
    std::string text = std::to_string(static_cast<long long>(s * 10 + 0.5));
    if (text.size() < 2) text.insert(0, 1, '0');
    text.insert(text.size() - 1, 1, '.');
    return text;
}

bool panelShown(const Vantrel::UIScreen* screen) {
    const engine::SceneObject* panel = screen ? screen->Panel() : nullptr;
    return panel && panel->activeInHierarchy();
}

engine::Vec2 centreOf(const engine::Widget& w) {
    const auto& r = w.screenRect();
    return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}

// The restart button of the result screen: a usable button there that calls RestartGame.
engine::Button* restartButton() {
    FinishjUI* result = Vantrel::UIManager::GetUIScreen<FinishjUI>();
    engine::SceneObject* panel = result ? result->Panel() : nullptr;
    if (!panel) return nullptr;
    // Only the one button this search returns is tested. When it does not qualify, onResult gets
    // null and asks again in the next frame.
    engine::Button* found = panel->findInChildren<engine::Button>();
    return found && found->usable() && found->method == "RestartGame" ? found : nullptr;
}

// A point on a button that calls a method (the pause button): a press there is not a shot.
bool onControl(const engine::World& world, engine::Vec2 at) {
    const auto* ui = world.module<engine::UiModule>();
    engine::Widget* hit = ui ? ui->widgetAt(at) : nullptr;
    // The widget hit may be a child of the button, so the walk goes up through the parents. The
    // first button met decides, even if it is unusable or calls nothing.
    for (engine::Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
        if (const auto* b = t->object().find<engine::Button>()) return b->usable() && !b->method.empty();
    return false;
}

// The resume button of a shown pause panel: a usable button there that calls Resume.
engine::Button* resumeButton(const engine::SceneObject* panel) {
    // A hidden panel ends the search here, so the list below is built only while the panel shows.
    if (!panel || !panel->activeInHierarchy()) return nullptr;
    std::vector<engine::Button*> buttons;
    panel->findAllInChildren<engine::Button>(buttons, false);
    for (engine::Button* b : buttons)
        if (b->usable() && b->method == "Resume") return b;
    return nullptr;
}

} // namespace

Bot::Bot(std::uint64_t seed) : Bot(seed, Tuning{}) {}

// Xor with a constant is reversible, so different seeds still give the generator different
// starting numbers.
Bot::Bot(std::uint64_t seed, const Tuning& tuning) : tuning_(tuning), random_(seed ^ kSeedSalt) {}

// The profile is set in the body because a delegating constructor may not initialise members
// itself.
Bot::Bot(std::uint64_t seed, BotProfile profile) : Bot(seed) { profile_ = profile; }

// Later calls do nothing, so one process never gets two bots from here. The seed and profile are
// read when the executable runs the installer, not at registration.
void Bot::registerInstaller() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    addBotInstaller([](engine::World& world, const Options& options) {
        // Added after the input layer, so its end-of-frame step runs once Input has cleared the
        // frame's edges: what it feeds there shows in the next frame, as the platform's events do.
        world.addModule(std::make_unique<Bot>(options.seed ? *options.seed : kDefaultSeed, options.botProfile));
        engine::log::info(options.botProfile == BotProfile::Person ? "--autoplay: the person-like bot plays" : "--autoplay: the bot plays");
    });
}

double Bot::draw(double min, double max) { return static_cast<double>(random_.range(static_cast<float>(min), static_cast<float>(max))); }

// Calls the generator twice whichever branch is taken, so the sequence stays in step when only the
// chance is tuned.
double Bot::reactionDelay() {
    // Mostly attentive; sometimes looking elsewhere, and then the window may run out.
    if (random_.value() < static_cast<float>(tuning_.slowReactionChance)) return draw(tuning_.slowReactionMin, tuning_.slowReactionMax);
    return draw(tuning_.reactionMin, tuning_.reactionMax);
}

double Bot::normal() {
    // Box-Muller from two draws; the first kept off 0 so its logarithm stays finite.
    const double u = std::max(static_cast<double>(random_.value()), 1e-9);
    const double v = static_cast<double>(random_.value());
    // Mean 0, deviation 1. The floor of 1e-9 on u limits the size of a result to about 6.4.
    return std::sqrt(-2 * std::log(u)) * std::cos(2 * 3.14159265358979323846 * v);
}

double Bot::personReaction() {
    // The exponential makes the spread a factor, not a sum, so the delay stays above zero. A
    // normal draw of 0 gives the median, 0.32 s; a draw of 1 gives 0.32 * exp(0.17), about 0.38 s.
    double delay = person_.reactionMedian * std::exp(person_.reactionLogSpread * normal());
    if (random_.value() < static_cast<float>(person_.lapseChance)) {
        // Turns a uniform draw into an exponential one: u = 0.5 adds about 0.69 s with a mean of 1
        // s. Keeping u below 1 keeps the logarithm finite and the extra delay under about 21 s.
        const double u = std::min(static_cast<double>(random_.value()), 1 - 1e-9);
        delay += -person_.lapseMean * std::log(1 - u);
    }
    return delay;
}

// A window 1080 pixels wide gives 1080 / 360 * 160 / 25.4, about 18.9 pixels per millimetre.
// Relies on screenSize_, so endFrame must have read it first.
float Bot::pixelsPerMm() const { return static_cast<float>(screenSize_.x / person_.phoneWidthPoints * person_.pointsPerInch / 25.4); }

// The order is a priority: with the result and fight panels both active, the result counts.
Bot::Screen Bot::screenShown() const {
    if (panelShown(Vantrel::UIManager::GetUIScreen<FinishjUI>())) return Screen::Result;
    if (panelShown(Vantrel::UIManager::GetUIScreen<GameUI>())) return Screen::Fight;
    if (panelShown(Vantrel::UIManager::GetUIScreen<MenuUI>())) return Screen::Start;
    return Screen::None;
}

Vantrel::GameData* Bot::gameData(engine::World& world) {
    // A new scene drops the cached record even if something still keeps the old one alive.
    // sceneLoads_ is updated only after a successful read, so a failed one is tried again at the
    // next call.
    if (sceneLoads_ != world.sceneLoads()) game_.reset();
    if (auto live = game_.lock()) return live.get();
    // The per-scene record is handed to every system; read it once per scene from the spawner.
    auto* spawner = Vantrel::Bootstrap::GetSystem<CharacterSpawnSystem>();
    // The field is found by its name, "game", through the class's field table; renaming it there
    // would leave the bot without enemies to aim at.
    const engine::FieldInfo* field = spawner ? spawner->classInfo().findField("game") : nullptr;
    if (!field || !field->get) return nullptr;
    std::any value = field->get(*spawner);
    // The pointer form of any_cast yields null on a different type instead of throwing.
    if (auto* record = std::any_cast<std::shared_ptr<Vantrel::GameData>>(&value); record && *record) {
        // Kept as a weak pointer, so the bot does not prolong the record's life. The raw pointer
        // returned is for use within the current call and must not be stored.
        game_ = *record;
        sceneLoads_ = world.sceneLoads();
        return record->get();
    }
    return nullptr;
}

// Does not check that the finger is up; that is the caller's part. The screen must be at least one
// pixel each way, since std::clamp needs its lower bound not to exceed the upper.
void Bot::press(engine::Input& input, engine::Vec2 at, Finger how) {
    const float w = screenSize_.x, h = screenSize_.y;
    at.x = std::clamp(at.x, 0.0f, w - 1);
    at.y = std::clamp(at.y, 0.0f, h - 1);
    input.pointerDown(at.x, at.y);
    finger_ = how;
    fingerTime_ = 0;
}

void Bot::release(engine::Input& input) {
    // Calling this with the finger already up changes nothing, so the gap timed by fingerTime_
    // runs on even when Screen::None calls it each frame.
    if (finger_ == Finger::Up) return;
    input.pointerUp();
    finger_ = Finger::Up;
    fingerTime_ = 0;
}

// The id must match the one onFight passes to fingerDown. The first finger's state and timer are
// left alone, so its burst goes on.
void Bot::releaseSecond(engine::Input& input) {
    if (!secondDown_) return;
    input.fingerUp(2);
    secondDown_ = false;
}

void Bot::endFrame(engine::World& world) {
    engine::Input* input = world.module<engine::Input>();
    if (!input) return;
    const double dt = world.time().realDelta();
    fingerTime_ += dt;
    secondTime_ += dt;
    // Read before any handler runs, because press, aimPoint and pixelsPerMm all work from it.
    screenSize_ = {static_cast<float>(world.screen().width()), static_cast<float>(world.screen().height())};

    const Screen shown = screenShown();
    if (shown != screen_) {
        if (shown == Screen::Result && screen_ == Screen::Fight) {
            const auto* levels = Vantrel::Bootstrap::GetSystem<LevelSpawnSystem>();
            engine::log::info(engine::formatText(
                "--autoplay: level over in frame {0} after {1} s of fighting; {2} dodge prompt(s) answered; layout {3}",
                {std::to_string(world.time().frameCount()), seconds(inScreen_), std::to_string(dodgeTouches_ - dodgesAtStart_),
                 levels ? std::to_string(levels->level) : std::string("?")}));
            // The average is weighted by time, and the test on aimedSeconds_ also prevents a
            // division by zero when the thumb never held on a target.
            if (profile_ == BotProfile::Person && aimedSeconds_ > 0)
                engine::log::info(engine::formatText("--autoplay: the thumb held {0} s on targets, {1} mm from them on average",
                                                     {seconds(aimedSeconds_), seconds(aimErrorSum_ / aimedSeconds_)}));
        }
        if (shown == Screen::Fight) {
            // dodgeTouches_ counts over the whole run, so the log subtracts this mark: 7 at the
            // start of a fight and 10 at its end are reported as 3.
            dodgesAtStart_ = dodgeTouches_;
            aimErrorSum_ = aimedSeconds_ = 0;
        }
        screen_ = shown;
        inScreen_ = 0;
        acted_ = false;
        promptSeen_ = false;
        if (finger_ != Finger::Up) release(*input);
        releaseSecond(*input);
        liftToTap_ = false;
        // One draw per screen change. The start and result screens compare it with inScreen_, but
        // a fight compares it with fingerTime_, which may have been running since before the fight
        // showed, so the first burst can come sooner than a full gap.
        burstLength_ = shown == Screen::Start           ? draw(tuning_.startDelayMin, tuning_.startDelayMax)
                       : shown == Screen::Result        ? draw(tuning_.resultDelayMin, tuning_.resultDelayMax)
                       : profile_ == BotProfile::Person ? draw(person_.liftMin, person_.liftMax)
                                                        : draw(tuning_.gapMin, tuning_.gapMax);
    } else {
        inScreen_ += dt;
    }
    // Done before the handlers, so they see the finger up in this same frame. At 60 frames a
    // second a 0.06 s tap ends on the fourth frame after the press.
    if (finger_ == Finger::Tap && fingerTime_ >= tuning_.tapSeconds) release(*input);
    if (secondDown_ && secondTime_ >= tuning_.tapSeconds) releaseSecond(*input);

    switch (screen_) {
    case Screen::Start: onStart(*input, dt); break;
    case Screen::Fight:
        if (onPaused(world, *input, dt)) break;
        if (profile_ == BotProfile::Person)
            onFightAsPerson(world, *input, dt);
        else
            onFight(world, *input, dt);
        break;
    case Screen::Result: onResult(*input, dt); break;
    case Screen::None: release(*input); break;
    }
}

void Bot::onStart(engine::Input& input, double) {
    // acted_ allows one tap per showing of the screen.
    if (acted_ || finger_ != Finger::Up || inScreen_ < burstLength_) return;
    const float w = screenSize_.x, h = screenSize_.y;
    // The braces fix the order of the two draws, x before y; ordinary function arguments would
    // leave it unspecified and the seeded run could differ.
    press(input, {w * static_cast<float>(draw(0.3, 0.7)), h * static_cast<float>(draw(0.45, 0.65))}, Finger::Tap);
    acted_ = true;
    ++taps_;
}

void Bot::onResult(engine::Input& input, double) {
    if (acted_ || finger_ != Finger::Up || inScreen_ < burstLength_) return;
    engine::Button* button = restartButton();
    // acted_ is still false here, so the search is repeated each frame until the button is usable.
    if (!button) return;
    press(input, centreOf(*button), Finger::Tap); // the click comes with the release over it
    acted_ = true;
    ++restarts_;
}

void Bot::onFight(engine::World& world, engine::Input& input, double dt) {
    GameUI* ui = Vantrel::UIManager::GetUIScreen<GameUI>();
    engine::Button* prompt = ui ? ui->buttonUvorotAttack.get() : nullptr;
    if (prompt && prompt->object().activeInHierarchy()) {
        // A finger already down dodges by itself, unless only a new touch counts: then a second
        // finger taps while the first keeps aiming. Otherwise touch once the reaction has passed.
        const bool secondFinger = finger_ == Finger::Held && GameSettings::get(world, GameSwitch::Challenge);
        if (finger_ != Finger::Up && !secondFinger) return;
        // The delay is drawn once per prompt, and the countdown starts with the next frame.
        if (!promptSeen_) {
            promptSeen_ = true;
            promptWait_ = reactionSeconds();
            return;
        }
        promptWait_ -= dt;
        if (promptWait_ > 0 || secondDown_) return;
        if (secondFinger) {
            const engine::Vec2 at = centreOf(*prompt);
            // Bypasses press on purpose of state: finger_ and fingerTime_ must go on describing
            // the first finger, which stays down.
            input.fingerDown(2, at.x, at.y);
            secondDown_ = true;
            secondTime_ = 0;
            ++dodgeTouches_;
            promptSeen_ = false;
            return;
        }
        press(input, centreOf(*prompt), Finger::Tap);
        ++dodgeTouches_;
        // If the prompt still shows once this tap is up, it is treated as new, with a fresh delay
        // and another touch.
        promptSeen_ = false;
        burstLength_ = draw(tuning_.gapMin, tuning_.gapMax);
        return;
    }
    promptSeen_ = false;

    engine::Vec2 aim;
    const bool target = aimPoint(world, aim);
    if (finger_ == Finger::Held) {
        if (!target || fingerTime_ >= burstLength_) {
            release(input);
            burstLength_ = draw(tuning_.gapMin, tuning_.gapMax);
        } else {
            input.pointerMove(aim.x + jitter_.x, aim.y + jitter_.y);
        }
    } else if (finger_ == Finger::Up && target && fingerTime_ >= burstLength_) {
        // Drawn before the check for a control, so each frame spent waiting tries another point.
        // Once pressed, the offset stays the same for the whole burst.
        const float j = tuning_.aimJitterPixels;
        jitter_ = {random_.range(-j, j), random_.range(-j, j)};
        if (onControl(world, aim + jitter_)) return; // the enemy shows behind the pause button: wait
        press(input, aim + jitter_, Finger::Held);
        burstLength_ = draw(tuning_.holdMin, tuning_.holdMax);
    }
}

void Bot::onFightAsPerson(engine::World& world, engine::Input& input, double dt) {
    GameUI* ui = Vantrel::UIManager::GetUIScreen<GameUI>();
    engine::Button* prompt = ui ? ui->buttonUvorotAttack.get() : nullptr;
    if (prompt && prompt->object().activeInHierarchy()) {
        const bool challenge = GameSettings::get(world, GameSwitch::Challenge);
        if (liftToTap_) {
            // The thumb came up last frame: now it comes down again, a new touch.
            liftToTap_ = false;
            // thumb_ is where the hold left off, so the tap lands on the same spot unless a button
            // there would take the press.
            press(input, onControl(world, thumb_) ? centreOf(*prompt) : thumb_, Finger::Tap);
            ++dodgeTouches_;
            burstLength_ = draw(person_.liftMin, person_.liftMax);
            return;
        }
        // A held thumb dodges by itself unless only a new touch counts.
        if (finger_ == Finger::Held && !challenge) return;
        if (finger_ == Finger::Tap) return;
        if (!promptSeen_) {
            promptSeen_ = true;
            promptWait_ = reactionSeconds();
            return;
        }
        promptWait_ -= dt;
        if (promptWait_ > 0) return;
        promptSeen_ = false;
        // The lift and the new press go into separate frames, so the input layer sees the finger
        // up before it comes down again.
        if (finger_ == Finger::Held) {
            // One thumb: lift it and tap again, as a phone held in one hand allows.
            release(input);
            liftToTap_ = true;
            return;
        }
        // The resting thumb taps the prompt, which shows in the lower half where it rests.
        press(input, centreOf(*prompt), Finger::Tap);
        ++dodgeTouches_;
        burstLength_ = draw(person_.liftMin, person_.liftMax);
        return;
    }
    promptSeen_ = false;
    // If the prompt vanished between the lift and the tap, the tap is dropped.
    liftToTap_ = false;

    engine::Vec2 target;
    const bool seen = aimPoint(world, target);
    const float mm = pixelsPerMm();
    if (finger_ == Finger::Held) {
        if (!seen || fingerTime_ >= burstLength_) {
            release(input);
            burstLength_ = draw(person_.liftMin, person_.liftMax);
            return;
        }
        const double sweep = std::sin(2 * 3.14159265358979323846 * fingerTime_ / sweepPeriod_ + sweepPhase_);
        const engine::Vec2 goal = target + landing_ + engine::Vec2(sweepPixels_ * static_cast<float>(sweep), 0);
        // First-order lag that does not depend on the frame rate: the thumb covers 1 - exp(-dt /
        // 0.15) of the remaining distance, about 10.5 % in a frame of 1/60 s.
        thumb_ += (goal - thumb_) * static_cast<float>(1 - std::exp(-dt / person_.followLag));
        // pointerMove is called directly here, without the clamping in press, so the thumb is kept
        // on the screen by hand.
        thumb_.x = std::clamp(thumb_.x, 0.0f, screenSize_.x - 1);
        thumb_.y = std::clamp(thumb_.y, 0.0f, screenSize_.y - 1);
        input.pointerMove(thumb_.x, thumb_.y);
        // Measured to the target itself, not to the swept goal, so the landing error, the sweep
        // and the lag all count. Multiplying by dt lets long and short frames weigh fairly.
        aimErrorSum_ += static_cast<double>(glm::distance(thumb_, target) / mm) * dt;
        aimedSeconds_ += dt;
    } else if (finger_ == Finger::Up && seen && fingerTime_ >= burstLength_) {
        const engine::Vec2 landing(static_cast<float>(normal() * person_.landingErrorMm) * mm,
                                   static_cast<float>(normal() * person_.landingErrorMm) * mm);
        const double period = draw(person_.sweepPeriodMin, person_.sweepPeriodMax);
        const double phase = draw(0, 2 * 3.14159265358979323846);
        // The same sine as in the held branch at time 0, so the thumb lands on its sweep path and
        // does not have to jump to it.
        const engine::Vec2 at = target + landing + engine::Vec2(static_cast<float>(person_.sweepMm * std::sin(phase)) * mm, 0);
        if (onControl(world, at)) return; // the enemy shows behind the pause button: wait
        // Stored only once the press is certain; a blocked attempt leaves the old values and draws
        // new ones in the next frame.
        landing_ = landing;
        sweepPixels_ = static_cast<float>(person_.sweepMm) * mm;
        sweepPeriod_ = period;
        sweepPhase_ = phase;
        press(input, at, Finger::Held);
        // Clamped just as press clamps the point it sends, so thumb_ matches the real touch.
        thumb_ = {std::clamp(at.x, 0.0f, screenSize_.x - 1), std::clamp(at.y, 0.0f, screenSize_.y - 1)};
        burstLength_ = draw(person_.holdMin, person_.holdMax);
    }
}

bool Bot::onPaused(engine::World& world, engine::Input& input, double dt) {
    if (pauseScene_ != world.sceneLoads()) {
        // Once per scene: the search walks the scene, which a frame should not do.
        pauseScene_ = world.sceneLoads();
        // Without a PauseUI the reference stays empty, and the scene is not searched again until
        // the next load.
        const PauseUI* pause = world.findFirst<PauseUI>();
        pausePanel_ = pause ? pause->Panel : engine::Ref<engine::SceneObject>();
    }
    engine::Button* resume = resumeButton(pausePanel_.get());
    if (!resume) {
        pausedFor_ = 0;
        return false;
    }
    // Only a hold is let go. A tap is left to the timing in endFrame, so that the click on Resume
    // can complete.
    if (finger_ == Finger::Held) release(input);
    pausedFor_ += dt;
    if (finger_ == Finger::Up && pausedFor_ >= tuning_.startDelayMin) {
        press(input, centreOf(*resume), Finger::Tap); // the click comes with the release over it
        // If the panel still shows after this tap, another full startDelayMin must pass before the
        // next one.
        pausedFor_ = 0;
    }
    return true;
}

// Writes out only when it returns true. Distance is measured from the truck, not the camera, and
// of two equally near enemies the first listed wins.
bool Bot::aimPoint(engine::World& world, engine::Vec2& out) {
    Vantrel::GameData* game = gameData(world);
    engine::Camera* camera = engine::Camera::main(world);
    engine::SceneObject* truck = game ? game->CarPlayer.get() : nullptr;
    if (!game || !camera || !truck) return false;

    const engine::Vec3 from = truck->transform().position();
    const engine::SceneObject* nearest = nullptr;
    float best = std::numeric_limits<float>::infinity();
    for (const auto& enemy : game->Enemys) {
        const engine::SceneObject* root = enemy ? enemy->EnemyObject.get() : nullptr;
        // Entries that are null or have no object are skipped; if none is left, nearest stays null
        // and there is no target.
        if (!root) continue;
        const float d = glm::distance(root->transform().position(), from);
        if (d < best) best = d, nearest = root;
    }
    if (!nearest) return false;

    // Only the nearest enemy is tested for being in view; when it is not, a farther visible one is
    // not taken in its place. A depth of zero or less means it is not in front of the camera.
    const engine::Vec3 p = camera->worldToScreenPoint(nearest->transform().position() + engine::Vec3(0, tuning_.aimHeight, 0));
    const float w = screenSize_.x, h = screenSize_.y;
    if (p.z <= 0 || p.x < 0 || p.x > w || p.y < 0 || p.y > h) return false; // not in view: nothing to point at
    out = {p.x, p.y};
    return true;
}

} // namespace ironroad

// The input layer's frame semantics (what a component reads in which frame), named axes and
// buttons from a set-up file, and the set-up file's faults.

#include "engine/Assets.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Records, every frame, what the pointer and one key and named button read during the frame.
class InputProbe : public Component {
    IRONROAD_CLASS(InputProbe, Component)
public:
    struct Reading {
        bool down, held, up;
        Vec2 at;
        bool keyDown, keyHeld, keyUp;
        bool fireDown, fireHeld, fireUp;
    };
    std::vector<Reading> frames;
    std::function<void(Input&)> duringFrame; // feeds input from inside a frame

protected:
    void onFrame() override {
        Input& in = *world().module<Input>();
        frames.push_back({in.pointerWentDown(), in.pointerHeld(), in.pointerWentUp(), in.pointerPosition(),
                          in.keyWentDown(*keyFromName("Space")), in.keyHeld(*keyFromName("Space")), in.keyWentUp(*keyFromName("Space")),
                          in.buttonWentDown("Fire"), in.buttonHeld("Fire"), in.buttonWentUp("Fire")});
        if (duringFrame) duringFrame(in);
    }
};

std::filesystem::path writeFile(const std::string& name, const std::string& text) {
    auto path = std::filesystem::temp_directory_path() / ("ironroad_input_" + std::to_string(::getpid()) + "_" + name);
    std::ofstream(path) << text;
    return path;
}

const char* kSetup = R"({
  "axes": [
    {"name": "Horizontal", "negativeKeys": ["Left", "A"], "positiveKeys": ["Right", "D"], "pad": 0, "padAxis": "leftx", "deadZone": 0.2},
    {"name": "LeftStickY 2", "pad": 2, "padAxis": "lefty", "invert": true},
    {"name": "DPadX 1", "pad": 1, "negativePadButtons": ["dpleft"], "positivePadButtons": ["dpright"]},
    {"name": "TriggerR 1", "pad": 1, "padAxis": "righttrigger"}
  ],
  "buttons": [
    {"name": "Fire", "keys": ["Left Ctrl"], "mouseButtons": ["Right"], "pad": 1, "padButtons": ["a"]}
  ]
})";

class InputFrames : public ::testing::Test {
protected:
    void SetUp() override {
        registerEngineTypes();
        log::addSink(logSink);
        world = std::make_unique<World>();
        input = &world->addModule(std::make_unique<Input>());
        input->loadSetup(writeFile("setup.json", kSetup));
        probe = &world->createObject("Probe").add<InputProbe>();
    }
    void TearDown() override {
        world.reset();
        log::removeSink(logSink);
    }
    void frame() { world->runFrame(1.0 / 60); }
    const InputProbe::Reading& last() const { return probe->frames.back(); }

    std::shared_ptr<MemoryLogSink> logSink = std::make_shared<MemoryLogSink>();
    std::unique_ptr<World> world;
    Input* input = nullptr;
    InputProbe* probe = nullptr;
};

TEST_F(InputFrames, HeldPointerReadsDownOnceHeldUntilReleasedThenUpOnce) {
    input->pointerDown(10, 20);
    frame();
    EXPECT_TRUE(last().down);
    EXPECT_TRUE(last().held);
    EXPECT_FALSE(last().up);
    EXPECT_EQ(last().at, Vec2(10, 20));

    input->pointerMove(30, 40);
    frame();
    EXPECT_FALSE(last().down);
    EXPECT_TRUE(last().held);
    EXPECT_EQ(last().at, Vec2(30, 40));
    frame();
    EXPECT_TRUE(last().held);

    input->pointerUp();
    frame();
    EXPECT_FALSE(last().down);
    EXPECT_FALSE(last().held);
    EXPECT_TRUE(last().up);
    frame();
    EXPECT_FALSE(last().up);
    EXPECT_FALSE(last().held);
    EXPECT_EQ(last().at, Vec2(30, 40)); // the last position stays
}

// A press released before any frame saw it (a tap shorter than a frame) must still be a press:
// down and held in the next frame, up in the one after. Every kind of control alike.
TEST_F(InputFrames, QuickPressReadsDownAndHeldForAFrameThenUp) {
    struct Control {
        const char* name;
        std::function<void(Input&, bool)> feed;
        std::function<std::array<bool, 3>(const Input&)> read; // down, held, up
    };
    const Control controls[] = {
        {"pointer", [](Input& in, bool d) { d ? in.pointerDown(10, 20) : in.pointerUp(); },
         [](const Input& in) {
             return std::array{in.pointerWentDown(), in.pointerHeld(), in.pointerWentUp()};
         }},
        {"left mouse button", [](Input& in, bool d) { in.mouseButton(MouseButton::Left, d); },
         [](const Input& in) {
             return std::array{in.mouseButtonWentDown(MouseButton::Left), in.mouseButtonHeld(MouseButton::Left), in.pointerWentUp()};
         }},
        {"key", [](Input& in, bool d) { in.key("Space", d); },
         [](const Input& in) {
             auto k = *keyFromName("Space");
             return std::array{in.keyWentDown(k), in.keyHeld(k), in.keyWentUp(k)};
         }},
        {"pad button", [](Input& in, bool d) { in.padButton(3, PadButton::B, d); },
         [](const Input& in) {
             return std::array{in.padButtonWentDown(3, PadButton::B), in.padButtonHeld(3, PadButton::B),
                               in.padButtonWentUp(3, PadButton::B)};
         }},
        {"named button fed", [](Input& in, bool d) { in.button("Fire", d); },
         [](const Input& in) {
             return std::array{in.buttonWentDown("Fire"), in.buttonHeld("Fire"), in.buttonWentUp("Fire")};
         }},
        {"named button through its key", [](Input& in, bool d) { in.key("Left Ctrl", d); },
         [](const Input& in) {
             return std::array{in.buttonWentDown("Fire"), in.buttonHeld("Fire"), in.buttonWentUp("Fire")};
         }},
    };
    using R = std::array<bool, 3>;
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        c.feed(*input, true);
        c.feed(*input, false);
        // Read between frames: what the next frame will read.
        EXPECT_EQ(c.read(*input), (R{true, true, false}));
        frame();
        EXPECT_EQ(c.read(*input), (R{false, false, true}));
        frame();
        EXPECT_EQ(c.read(*input), (R{false, false, false}));
    }
}

TEST_F(InputFrames, QuickTapReadsAtItsDownPositionAndTwoTapsInOneGapBothShow) {
    // Down, a move, up, all before one frame (the SDL back end moves the pointer to the up
    // position): the frame reads the press where it went down, the next the move and the release.
    input->pointerDown(10, 20);
    input->pointerMove(12, 22);
    input->pointerUp();
    frame();
    EXPECT_TRUE(last().down && last().held && !last().up);
    EXPECT_EQ(last().at, Vec2(10, 20));
    frame();
    EXPECT_TRUE(!last().down && !last().held && last().up);
    EXPECT_EQ(last().at, Vec2(12, 22));

    // Two whole taps in one gap: the second waits behind the first, one frame later.
    input->pointerDown(100, 200);
    input->pointerUp();
    input->pointerDown(300, 400);
    input->pointerUp();
    input->key("Space", true); // another control is not held back
    frame();
    EXPECT_TRUE(last().down && last().held && !last().up);
    EXPECT_EQ(last().at, Vec2(100, 200));
    EXPECT_TRUE(last().keyDown);
    frame();
    EXPECT_TRUE(last().up && last().down && last().held); // the first's release, the second's press
    EXPECT_EQ(last().at, Vec2(300, 400));
    frame();
    EXPECT_TRUE(last().up && !last().down && !last().held);
    frame();
    EXPECT_TRUE(!last().up && !last().down && !last().held);
}

TEST_F(InputFrames, ReleasingEverythingAfterAnUnseenPressWaitsWithWhatFollows) {
    input->key("Space", true);
    input->releaseAll(); // focus lost in the same gap
    input->pointerDown(5, 5);
    frame();
    EXPECT_TRUE(last().keyDown && last().keyHeld);
    EXPECT_FALSE(last().held); // fed after the release: it waits too, in order
    frame();
    EXPECT_TRUE(last().keyUp && !last().keyHeld);
    EXPECT_TRUE(last().down && last().held);

    // Read between frames: what the next frame will read.
    input->padButton(2, PadButton::A, true);
    input->releasePad(2);
    EXPECT_TRUE(input->padButtonWentDown(2, PadButton::A));
    EXPECT_TRUE(input->padButtonHeld(2, PadButton::A));
    frame();
    EXPECT_TRUE(input->padButtonWentUp(2, PadButton::A));
    EXPECT_FALSE(input->padButtonHeld(2, PadButton::A));
}

// The SDL back end's events, mouse and touch, down and up before one frame.
TEST_F(InputFrames, QuickClickAndQuickTouchFromSdlEventsReadAsPresses) {
    world->screen().setSize(540, 960); // touch positions are fractions of it
    auto mouse = [](Uint32 type, Sint32 x, Sint32 y) {
        SDL_Event e{};
        e.type = type;
        e.button.which = 0;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        return e;
    };
    auto finger = [](Uint32 type, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = 7;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    };
    struct Case {
        const char* name;
        SDL_Event down, up;
        Vec2 downAt, upAt;
    } cases[] = {
        {"mouse", mouse(SDL_MOUSEBUTTONDOWN, 40, 50), mouse(SDL_MOUSEBUTTONUP, 44, 52), {40, 50}, {44, 52}},
        {"touch", finger(SDL_FINGERDOWN, 0.5f, 0.25f), finger(SDL_FINGERUP, 0.5f, 0.3f), {270, 240}, {270, 288}},
    };
    SdlInput sdl;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sdl.handle(c.down, *input, *world);
        sdl.handle(c.up, *input, *world);
        frame();
        EXPECT_TRUE(last().down && last().held && !last().up);
        EXPECT_EQ(last().at, c.downAt);
        frame();
        EXPECT_TRUE(!last().down && !last().held && last().up);
        EXPECT_EQ(last().at, c.upAt);
    }
}

TEST_F(InputFrames, ASecondFingerIsATouchOfItsOwnThatLeavesThePointerAlone) {
    world->screen().setSize(540, 960);
    struct Touches {
        bool touchDown, secondDown, secondHeld;
        Vec2 secondAt;
    };
    std::vector<Touches> seen;
    probe->duringFrame = [&](Input& in) {
        seen.push_back({in.touchWentDown(), in.fingerWentDown(2), in.fingerHeld(2), in.fingerPosition(2)});
    };
    auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    };

    SdlInput sdl;
    sdl.handle(finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f), *input, *world); // the aiming finger
    frame();
    EXPECT_TRUE(last().down && seen.back().touchDown && !seen.back().secondDown);
    frame();
    EXPECT_FALSE(seen.back().touchDown) << "a finger held still is no new touch";

    // A second finger lands, moves and lifts within one gap: a touch for one frame, at where it
    // landed; the pointer stays held where the first finger is.
    sdl.handle(finger(SDL_FINGERDOWN, 9, 0.25f, 0.75f), *input, *world);
    sdl.handle(finger(SDL_FINGERMOTION, 9, 0.3f, 0.8f), *input, *world);
    sdl.handle(finger(SDL_FINGERUP, 9, 0.3f, 0.8f), *input, *world);
    frame();
    EXPECT_TRUE(seen.back().touchDown && seen.back().secondDown && seen.back().secondHeld);
    EXPECT_EQ(seen.back().secondAt, Vec2(135, 720));
    EXPECT_TRUE(!last().down && last().held && !last().up);
    EXPECT_EQ(last().at, Vec2(270, 480));
    frame();
    EXPECT_TRUE(!seen.back().touchDown && !seen.back().secondHeld);
    EXPECT_EQ(seen.back().secondAt, Vec2(162, 768));

    // The second finger held, the first lifts: the next finger down is the pointer again.
    sdl.handle(finger(SDL_FINGERDOWN, 9, 0.1f, 0.1f), *input, *world);
    frame();
    sdl.handle(finger(SDL_FINGERUP, 7, 0.5f, 0.5f), *input, *world);
    frame();
    EXPECT_TRUE(last().up && seen.back().secondHeld);
    sdl.handle(finger(SDL_FINGERDOWN, 11, 0.9f, 0.9f), *input, *world);
    frame();
    EXPECT_TRUE(last().down && !seen.back().secondDown);
    EXPECT_EQ(last().at, Vec2(486, 864));

    // Letting go of everything lets go of the second finger too.
    input->releaseAll();
    frame();
    EXPECT_FALSE(seen.back().secondHeld || last().held);
}

TEST_F(InputFrames, InputFedWhileAFrameRunsShowsFromTheNextFrame) {
    probe->duringFrame = [](Input& in) {
        if (!in.pointerHeld()) in.pointerDown(5, 5);
    };
    frame();
    EXPECT_FALSE(last().down); // fed after the probe read it: not half-visible in this frame
    probe->duringFrame = nullptr;
    frame();
    EXPECT_TRUE(last().down);
    EXPECT_TRUE(last().held);
    frame();
    EXPECT_FALSE(last().down);
}

TEST_F(InputFrames, NamedButtonGoesDownOnceWhateverHowManyOfItsSourcesArePressed) {
    input->key("Left Ctrl", true);
    frame();
    EXPECT_TRUE(last().fireDown);
    input->padButton(1, PadButton::A, true); // a second source while the first is held
    frame();
    EXPECT_FALSE(last().fireDown);
    EXPECT_TRUE(last().fireHeld);
    input->key("Left Ctrl", false);
    frame();
    EXPECT_FALSE(last().fireUp); // the pad still holds it
    EXPECT_TRUE(last().fireHeld);
    input->padButton(1, PadButton::A, false);
    frame();
    EXPECT_TRUE(last().fireUp);
    EXPECT_FALSE(last().fireHeld);

    input->mouseButton(MouseButton::Right, true);
    frame();
    EXPECT_TRUE(last().fireDown);
    input->padButton(2, PadButton::A, true); // pad 2 is not bound
    input->mouseButton(MouseButton::Right, false);
    frame();
    EXPECT_TRUE(last().fireUp);
}

TEST_F(InputFrames, NamedAxesCombineKeysPadAxesAndPadButtons) {
    EXPECT_EQ(input->axis("Horizontal"), 0);
    input->key("Left", true);
    frame();
    EXPECT_EQ(input->axis("Horizontal"), -1);
    input->key("D", true); // both directions: they cancel
    EXPECT_EQ(input->axis("Horizontal"), 0);
    input->key("Left", false);
    input->key("D", false);
    frame(); // D went down since the last frame: it reads held for one frame first

    // Dead zone 0.2 on any pad: 0.1 reads 0, 0.6 reads (0.6 - 0.2) / 0.8.
    input->padAxis(3, PadAxis::LeftX, 0.1f);
    EXPECT_EQ(input->axis("Horizontal"), 0);
    input->padAxis(5, PadAxis::LeftX, -0.6f);
    EXPECT_NEAR(input->axis("Horizontal"), -0.5f, 1e-6);

    input->padAxis(2, PadAxis::LeftY, -0.75f); // stick up reads positive once inverted
    EXPECT_FLOAT_EQ(input->axis("LeftStickY 2"), 0.75f);
    input->padAxis(1, PadAxis::LeftY, -1.0f); // another pad does not reach it
    input->padAxis(2, PadAxis::LeftY, 0);
    EXPECT_EQ(input->axis("LeftStickY 2"), 0);

    input->padButton(1, PadButton::DPadRight, true);
    EXPECT_EQ(input->axis("DPadX 1"), 1);
    input->padAxis(1, PadAxis::RightTrigger, 1.7f); // clamped to the trigger's 0..1
    EXPECT_EQ(input->axis("TriggerR 1"), 1);

    input->releasePad(1);
    frame(); // the d-pad went down since the last frame: the release waits for one
    EXPECT_EQ(input->axis("DPadX 1"), 0);
    EXPECT_EQ(input->axis("TriggerR 1"), 0);
}

TEST_F(InputFrames, FedNamesWorkWithoutASetUpAndUnknownNamesWarnOnce) {
    input->axis("Throttle", 0.25f);
    input->button("Honk", true);
    EXPECT_FLOAT_EQ(input->axis("Throttle"), 0.25f);
    EXPECT_TRUE(input->buttonWentDown("Honk"));
    EXPECT_EQ(input->axisId("Throttle"), input->axisId("Throttle"));
    EXPECT_FLOAT_EQ(input->axis(input->axisId("Throttle")), 0.25f);

    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(input->axis("Nothing"), 0);
        EXPECT_FALSE(input->buttonHeld("Nothing"));
    }
    EXPECT_EQ(logSink->count("no axis named \"Nothing\""), 1u);
    EXPECT_EQ(logSink->count("no button named \"Nothing\""), 1u);
    EXPECT_EQ(input->axisId("Nothing"), -1);
    EXPECT_EQ(input->axis(-1), 0);
}

TEST_F(InputFrames, BadFeedsAreLoggedAndIgnored) {
    input->key("NoSuchKey", true);
    input->padButton(9, PadButton::A, true);
    input->pointerDown(std::nanf(""), 1);
    input->axis("Horizontal", std::nanf(""));
    input->fingerDown(Input::kMaxFingers + 1, 1, 1);
    input->fingerDown(2, 1, std::nanf(""));
    frame();
    EXPECT_FALSE(last().down);
    EXPECT_FALSE(input->fingerHeld(2) || input->fingerHeld(Input::kMaxFingers + 1));
    EXPECT_TRUE(logSink->contains("finger 11 down ignored"));
    EXPECT_EQ(input->axis("Horizontal"), 0);
    EXPECT_TRUE(logSink->contains("no key named \"NoSuchKey\""));
    EXPECT_TRUE(logSink->contains("pad 9"));
}

TEST(InputSetupFile, TheShippedSetUpHasEveryPadNameTheLocalPlayersRead) {
    registerEngineTypes();
    InputSetup setup = InputSetup::load(std::filesystem::path(IRONROAD_DEFAULT_ASSETS) / "input.json");
    Input input;
    input.setSetup(setup);
    for (int pad = 1; pad <= 8; ++pad) {
        std::string n = std::to_string(pad);
        for (const char* axis :
             {"DPadX ", "DPadY ", "TriggerL ", "TriggerR ", "RightStickX ", "RightStickY ", "LeftStickX ", "LeftStickY "})
            EXPECT_TRUE(input.hasAxis(axis + n)) << axis << n;
        for (const char* button : {"ButtonA ", "ButtonB ", "ButtonX ", "ButtonY ", "LB ", "RB "})
            EXPECT_TRUE(input.hasButton(button + n)) << button << n;
    }
    input.padAxis(4, PadAxis::LeftX, 0.25f);
    EXPECT_FLOAT_EQ(input.axis("LeftStickX 4"), 0.25f); // the pads' own names read the device as it is
    EXPECT_EQ(input.axis("LeftStickX 3"), 0);
}

TEST(InputSetupFile, FaultsNameTheFileTheEntryAndTheField) {
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"axes": [{"name": "H", "positiveKeys": ["Nope"]}]})", "object 'axes[0] (H)': field 'positiveKeys[0]': expected a key name"},
        {R"({"axes": [{"positiveKeys": ["A"]}]})", "object 'axes[0]': field 'name': expected a non-empty string"},
        {R"({"axes": [{"name": "H"}, {"name": "H"}]})", "object 'axes[1]': field 'name'"},
        {R"({"axes": [{"name": "H", "padAxis": "leftx"}]})", "field 'pad': expected a pad number"},
        {R"({"axes": [{"name": "H", "pad": 9, "padAxis": "leftx"}]})", "field 'pad': expected a whole number from 0"},
        {R"({"axes": [{"name": "H", "pad": 1, "padAxis": "sideways"}]})", "field 'padAxis': expected one of leftx"},
        {R"({"axes": [{"name": "H", "deadZone": 1.5}]})", "field 'deadZone'"},
        {R"({"axes": [{"name": "H", "invrt": true}]})", "field 'invrt': expected no such field"},
        {R"({"buttons": [{"name": "B", "mouseButtons": ["Side"]}]})", "object 'buttons[0] (B)': field 'mouseButtons[0]'"},
        {R"({"buttons": [{"name": "B", "pad": 1, "padButtons": ["z"]}]})", "field 'padButtons[0]'"},
        {R"({"buttons": {}})", "field 'buttons': expected an array"},
        {R"({"keys": []})", "field 'keys': expected no such field"},
        {R"([1, 2])", "expected an object"},
    };
    for (const Case& c : cases) {
        try {
            InputSetup::parse(nlohmann::json::parse(c.json), "input.json");
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const LoadError& e) {
            EXPECT_NE(std::string(e.what()).find("input.json"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what() << "\n  wanted: " << c.message;
        }
    }
}

TEST(InputSetupFile, AMissingOrBrokenFileIsALoadErrorAndTheOldSetUpStays) {
    Input input;
    input.setSetup(InputSetup::parse(nlohmann::json::parse(kSetup), "setup.json"));
    auto broken = writeFile("broken.json", "{\"axes\": [");
    EXPECT_THROW(input.loadSetup(broken), LoadError);
    EXPECT_THROW(input.loadSetup("/nonexistent/input.json"), LoadError);
    EXPECT_TRUE(input.hasAxis("Horizontal"));
    input.key("Right", true);
    EXPECT_EQ(input.axis("Horizontal"), 1);
}

} // namespace

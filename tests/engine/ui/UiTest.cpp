// UI layout, drawing and the pointer: buttons reaching their methods through the class
// registry, what cannot be clicked, canvas scaling, world-space canvases, sliders.

#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "tests/support/TestWorld.h"
#include "engine/camera/Camera.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using nlohmann::json;

namespace {

// What a button's authored method lands on.
class UiClickTarget : public Component {
    IRONROAD_CLASS(UiClickTarget, Component)
public:
    // These strings are what a button's "method" field is matched against, with case counting: the
    // faulty-call test authors "Restartgame" and expects it to be reported as missing.
    static void bind(ClassBuilder<UiClickTarget>& c) {
        c.method("RestartGame", &UiClickTarget::RestartGame);
        c.method("Add", &UiClickTarget::Add);
        c.method("Fail", &UiClickTarget::Fail);
        c.method("Reload", &UiClickTarget::Reload);
    }
    void RestartGame() { ++restarts; }
    // Takes one int, which the button's "argument" field supplies. A button that names Add without
    // that field is reported in the log at load.
    void Add(int n) { added += n; }
    // The exception text matters: the log line expected in the faulty-call test ends with it.
    void Fail() { throw std::runtime_error("no scene 0"); }
    // Replaces the whole scene, this button and target included, in the middle of the click.
    void Reload() { world().loadScene(nextScene, "reloaded.json"); }
    // Static, so the JSON handed to loadScene is not a member of the component which that load
    // replaces, and a test can set it without an instance.
    static inline json nextScene;
    int restarts = 0;
    int added = 0;
};

// Stands in for a real painter and stores the draw calls in order, so a test can check what is
// drawn, in which sequence and how large. Fills are stored with an empty text and size 0; the
// texture and the text alignment are dropped.
struct RecordingPainter : UiPainter {
    struct Call {
        UiRect rect;
        Color color;
        std::string text;
        float size = 0;
    };
    void fillRect(const UiRect& r, const Color& c, const Texture*) override { calls.push_back({r, c, "", 0}); }
    void drawText(const UiRect& r, std::string_view t, float px, const Color& c, TextAlign) override {
        calls.push_back({r, c, std::string(t), px});
    }
    // Needs no font: each byte counts as half the pixel size, so seven characters at 20 pixels
    // measure 70.
    float measureText(std::string_view t, float px) override { return static_cast<float>(t.size()) * px * 0.5f; }
    std::vector<Call> calls;
};

// Builds the JSON of an object with one Button. Both anchors sit at 0,0, so the offsets are plain
// reference-pixel positions from the parent's top left corner. By default a click calls
// RestartGame on the Logic object.
json button(const std::string& name, Vec2 min, Vec2 max, json extra = json::object()) {
    json b = {{"class", "Button"},           {"anchorMin", {0, 0}},         {"anchorMax", {0, 0}},
              {"offsetMin", {min.x, min.y}}, {"offsetMax", {max.x, max.y}}, {"target", {{"ref", "Logic"}, {"component", "UiClickTarget"}}},
              {"method", "RestartGame"}};
    // Replaces whole top-level keys. {"method", "Add"} swaps the method and keeps the target, but
    // an extra "target" would replace the nested object rather than merge into it.
    b.update(extra);
    return {{"name", name}, {"components", {b}}};
}

// Fixture with a world that has input and UI modules. The raw pointers borrow from tw and end with
// it in TearDown. target is set by load(); a test that loads a scene directly must look it up
// itself before using it.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before a scene that names the class is loaded. It runs again for every test in
        // the process, so registering the same class twice has to be accepted.
        engine::registerClass<UiClickTarget>();
        tw = std::make_unique<TestWorld>();
        world = &tw->world();
        input = &world->addModule(std::make_unique<Input>());
        ui = &world->addModule(std::make_unique<UiModule>());
    }
    void TearDown() override { tw.reset(); }

    // A canvas (reference 1080x1920) holding `widgets`, and the object the buttons call.
    void load(json widgets, json canvasFields = json::object()) {
        json canvas = {{"class", "Canvas"}};
        canvas.update(canvasFields);
        json scene = {{"objects",
                       {{{"name", "Logic"}, {"components", {{{"class", "UiClickTarget"}}}}},
                        {{"name", "Canvas"}, {"components", {canvas}}, {"children", widgets}}}}};
        world->loadScene(scene, "ui_test.json");
        // Looked up after each load because the earlier scene's component is gone. The new one
        // starts with its counters at zero, which the tests that load several times rely on. The
        // scene must contain Logic, as the result of findObject is dereferenced.
        target = world->findObject("Logic")->find<UiClickTarget>();
        // Lays the widgets out, so that a test can read their rectangles or press on them straight
        // after load().
        frame();
    }
    void frame() { world->runFrame(0.02); }
    // Down in one frame, up in the next, at the same point.
    void tap(Vec2 at) {
        input->pointerDown(at.x, at.y);
        // The press needs a frame of its own: this one marks the button as pressed, and the one
        // after pointerUp makes the call.
        frame();
        input->pointerUp();
        frame();
    }
    // The path runs from the root object, as in "Canvas/Restart", and must exist because it is
    // dereferenced unchecked. Do not keep the pointer across another load.
    template <class T> T* widget(const char* path) { return world->findObject(path)->find<T>(); }

    std::unique_ptr<TestWorld> tw;
    World* world = nullptr;
    Input* input = nullptr;
    UiModule* ui = nullptr;
    UiClickTarget* target = nullptr;
};

// Reference pixels 100..500 x 100..300 are screen pixels 50..250 x 50..150 at 540x960.
const Vec2 kInside{100, 100};
// Reference 800,800 at half scale, to the right of the buttons that end at x 500.
const Vec2 kOutside{400, 400};

// Does by hand what tap() does, to look at the state between the two frames. A listener added in
// code runs along with the method authored in the scene, once per click.
TEST_F(UiTest, PressAndReleaseOverAButtonCallsItsMethodThroughTheRegistry) {
    load({button("Restart", {100, 100}, {500, 300})});
    int listened = 0;
    widget<Button>("Canvas/Restart")->addListener([&] { ++listened; });

    input->pointerDown(kInside.x, kInside.y);
    frame();
    EXPECT_EQ(target->restarts, 0); // the press alone does nothing
    EXPECT_TRUE(widget<Button>("Canvas/Restart")->pressed());
    input->pointerUp();
    frame();
    EXPECT_EQ(target->restarts, 1);
    EXPECT_EQ(listened, 1);
    EXPECT_FALSE(widget<Button>("Canvas/Restart")->pressed());
}

// The argument is passed on every click, so two taps add 7 + 7 = 14.
TEST_F(UiTest, ButtonPassesItsAuthoredArgument) {
    load({button("Add", {100, 100}, {500, 300}, {{"method", "Add"}, {"argument", 7}})});
    tap(kInside);
    tap(kInside);
    EXPECT_EQ(target->added, 14);
}

TEST_F(UiTest, PressAndReleaseMustBothBeOverTheSameButton) {
    load({button("A", {100, 100}, {500, 300}), button("B", {100, 600}, {500, 800})});
    struct Case {
        const char* what;
        Vec2 down, up;
    };
    const Case cases[] = {
        {"slid off before release", kInside, kOutside},
        {"pressed outside, released on it", kOutside, kInside},
        {"pressed on A, released on B", kInside, {100, 350}},
    };
    // The cases share one scene and are not reset between them, so a stray call in one would also
    // fail those after it.
    for (const Case& c : cases) {
        input->pointerDown(c.down.x, c.down.y);
        frame();
        // The move and the release reach the UI in the same frame, so the release has to be judged
        // at the new position and not where the pointer was in the frame before.
        input->pointerMove(c.up.x, c.up.y);
        input->pointerUp();
        frame();
        EXPECT_EQ(target->restarts, 0) << c.what;
    }
    // Shows that the zeros above do not come from a dead button: screen 100,350 is reference
    // 200,700, inside B's 100..500 x 600..800, and a full tap there does call the method.
    tap({100, 350});
    EXPECT_EQ(target->restarts, 1);
}

TEST_F(UiTest, SwitchedOffOrNonInteractableButtonsCannotBeClicked) {
    json inactiveParent = {{"name", "Panel"}, {"active", false}, {"children", {button("Inner", {100, 100}, {500, 300})}}};
    struct Case {
        const char* what;
        json widgets;
    };
    json inactive = button("Own", {100, 100}, {500, 300});
    inactive["active"] = false;
    json disabled = button("Off", {100, 100}, {500, 300}, {{"interactable", false}});
    const Case cases[] = {{"own object inactive", {inactive}}, {"inactive parent", {inactiveParent}}, {"not interactable", {disabled}}};
    for (const Case& c : cases) {
        // Each case gets a fresh scene and a fresh target. The buttons have the same offsets as
        // the one that reacts to kInside in the other tests, so the switched-off state is what
        // stops the click.
        load(c.widgets);
        tap(kInside);
        EXPECT_EQ(target->restarts, 0) << c.what;
    }
}

TEST_F(UiTest, ButtonSwitchedOffBetweenPressAndReleaseDoesNotFire) {
    load({button("Restart", {100, 100}, {500, 300})});
    input->pointerDown(kInside.x, kInside.y);
    frame();
    // The press has already been taken by a frame, so checking the button only at that moment is
    // not enough; its state has to be looked at again on release.
    world->findObject("Canvas/Restart")->setActive(false);
    input->pointerUp();
    frame();
    EXPECT_EQ(target->restarts, 0);
}

// Hits go to the topmost widget that accepts them. A label inside a button passes the press up to
// that button, while an image that is a later sibling swallows it, even at half transparency.
// Neither label nor cover sets anchors, so each fills its parent and lies over the tapped point.
TEST_F(UiTest, AnImageOnTopBlocksAndALabelInsideLetsThrough) {
    json label = {{"name", "Label"}, {"components", {{{"class", "Text"}, {"text", "Restart"}}}}};
    json b = button("Restart", {100, 100}, {500, 300});
    b["children"] = {label};
    json cover = {{"name", "Cover"}, {"components", {{{"class", "Image"}, {"color", {0, 0, 0, 0.5}}}}}};
    load({b});
    tap(kInside);
    EXPECT_EQ(target->restarts, 1); // the label was hit, its button took the press
    // The reload brings a new target, so the count starts again from 0 and the blocked tap leaves
    // it there.
    load({b, cover});
    tap(kInside);
    EXPECT_EQ(target->restarts, 0);
    // The flag is read at the time of the hit, so clearing it works without a reload and the next
    // tap reaches the button below.
    world->findObject("Canvas/Cover")->find<Image>()->raycastTarget = false;
    tap(kInside);
    EXPECT_EQ(target->restarts, 1);
}

TEST_F(UiTest, FaultyButtonCallsAreLoggedWithTheButtonsPath) {
    // Covers two moments of failure. An unknown method name and a missing argument are logged by
    // load() before anything is clicked; an exception from the method is logged when the click
    // happens. The load itself succeeds in spite of the first two.
    load({button("Typo", {100, 100}, {500, 300}, {{"method", "Restartgame"}}),
          button("Throws", {100, 600}, {500, 800}, {{"method", "Fail"}}), button("NoArg", {600, 100}, {1000, 300}, {{"method", "Add"}})});
    EXPECT_TRUE(tw->log().contains("Button 'Canvas/Typo': class 'UiClickTarget' has no method 'Restartgame'"));
    EXPECT_TRUE(tw->log().contains("Button 'Canvas/NoArg': method 'UiClickTarget.Add' takes 1 argument(s)"));
    int listened = 0;
    widget<Button>("Canvas/Throws")->addListener([&] { ++listened; });
    // Reference 200,700, which lies on the Throws button.
    tap({100, 350});
    EXPECT_TRUE(tw->log().contains("Button 'Canvas/Throws': UiClickTarget.Fail failed: no scene 0"));
    EXPECT_EQ(listened, 1); // a failing method does not take the listeners down with it
}

// The called method destroys the button that is being handled, yet the listener must still run
// exactly once. target is not read after the tap, since its component belonged to the replaced
// scene.
TEST_F(UiTest, ClickThatReplacesTheSceneIsSafe) {
    load({button("Reload", {100, 100}, {500, 300}, {{"method", "Reload"}})});
    int listened = 0;
    widget<Button>("Canvas/Reload")->addListener([&] { ++listened; });
    UiClickTarget::nextScene = {{"objects", {{{"name", "Fresh"}}}}};
    tap(kInside);
    EXPECT_EQ(listened, 1);
    EXPECT_NE(world->findObject("Fresh"), nullptr);
    EXPECT_EQ(world->findObject("Canvas"), nullptr);
    // The UI module must drop its pointer to the pressed button along with the old scene. The
    // extra frame below then runs the UI over a scene without a canvas, where a leftover pointer
    // would be used.
    EXPECT_EQ(ui->pressedButton(), nullptr);
    frame();
}

TEST_F(UiTest, ButtonRejectsAMalformedArgumentAtLoad) {
    // An array is not accepted as an argument. Unlike the faulty calls that are only logged, this
    // stops the load with an error that names the file, the object and the field.
    json b = button("Bad", {100, 100}, {500, 300}, {{"argument", {1, 2}}});
    json scene = {{"objects",
                   {{{"name", "Logic"}, {"components", {{{"class", "UiClickTarget"}}}}},
                    {{"name", "Canvas"}, {"components", {{{"class", "Canvas"}}}}, {"children", {b}}}}}};
    try {
        world->loadScene(scene, "bad_button.json");
        // Reached only when the load accepts the array. An exception of another type passes the
        // handler below and fails the test too.
        FAIL() << "expected a LoadError";
    } catch (const LoadError& e) {
        EXPECT_EQ(e.file(), "bad_button.json");
        EXPECT_NE(e.objectPath().find("Bad"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("argument"), std::string::npos) << e.what();
    }
}

// A match of 0 scales by width / 1080 and a match of 1 by height / 1920; 1080x2340 therefore gives
// 1 or 1.21875. With fitInside the smaller ratio is expected: 960x540 has 0.889 and 0.28125 and
// takes the latter. The 0.5 case has both ratios at 1, so it does not pin down how the two are
// blended.
TEST_F(UiTest, ScreenCanvasScalesTheReferenceResolution) {
    json panel = {{"name", "Panel"},
                  {"components",
                   {{{"class", "Image"},
                     {"anchorMin", {0.5, 1}},
                     {"anchorMax", {0.5, 1}},
                     {"offsetMin", {-200, -300}},
                     {"offsetMax", {200, -100}}}}}};
    json label = {{"name", "Label"}, {"components", {{{"class", "Text"}, {"text", "Level 1"}, {"fontSize", 80}}}}};
    struct Case {
        int w, h;
        float match;
        float scale;
        bool fitInside = false;
    };
    const Case cases[] = {
        {540, 960, 0, 0.5f},
        {540, 960, 1, 0.5f},
        {1080, 2340, 0, 1.0f},
        {1080, 2340, 1, 2340.0f / 1920.0f},
        {1080, 1920, 0.5f, 1.0f},
        // A landscape window: by its width the text would be sized for a screen three times
        // as tall; fitting inside takes the height's ratio. A tall phone is left as it was.
        {960, 540, 0, 960.0f / 1080.0f},
        {960, 540, 0, 540.0f / 1920.0f, true},
        {1080, 2340, 0, 1.0f, true},
    };
    for (const Case& c : cases) {
        // Set before load(), because the frame at the end of load() does the layout that is
        // checked.
        world->screen().setSize(c.w, c.h);
        load({panel, label}, {{"matchWidthOrHeight", c.match}, {"fitInside", c.fitInside}});
        Canvas* canvas = world->findObject("Canvas")->find<Canvas>();
        EXPECT_FLOAT_EQ(canvas->layoutScale(), c.scale) << c.w << "x" << c.h << " match " << c.match;
        // Anchor y 1 is the bottom edge and y grows downwards. At 540x960 with scale 0.5 the panel
        // starts at x 270 - 100 = 170 and y 960 - 150 = 810, and measures 200 x 100.
        const UiRect& r = widget<Image>("Canvas/Panel")->screenRect();
        // Centred horizontally, 100..300 reference pixels above the bottom edge.
        EXPECT_NEAR(r.x, c.w * 0.5f - 200 * c.scale, 1e-3f);
        EXPECT_NEAR(r.width, 400 * c.scale, 1e-3f);
        EXPECT_NEAR(r.y, c.h - 300 * c.scale, 1e-3f);
        EXPECT_NEAR(r.height, 200 * c.scale, 1e-3f);
        EXPECT_NEAR(widget<Text>("Canvas/Label")->pixelSize(), 80 * c.scale, 1e-3f);
    }
}

TEST_F(UiTest, LayoutFollowsAResizedScreenEveryFrame) {
    json full = {{"name", "Full"}, {"components", {{{"class", "Image"}}}}};
    load({full});
    EXPECT_FLOAT_EQ(widget<Image>("Canvas/Full")->screenRect().width, 540);
    // No reload follows: the next frame alone has to pick up the new size. An image without
    // anchors fills the canvas, so its rectangle equals the screen.
    world->screen().setSize(720, 1280);
    frame();
    EXPECT_FLOAT_EQ(widget<Image>("Canvas/Full")->screenRect().width, 720);
    EXPECT_FLOAT_EQ(widget<Image>("Canvas/Full")->screenRect().height, 1280);
}

TEST_F(UiTest, DrawsActiveWidgetsInHierarchyOrderAndNothingSwitchedOff) {
    // A fading overlay starts with an alpha above 1: it shows opaque.
    json back = {{"name", "Back"}, {"components", {{{"class", "Image"}, {"color", {0, 0, 1, 1.5}}}}}};
    json hidden = {{"name", "Hidden"}, {"active", false}, {"components", {{{"class", "Image"}, {"color", {1, 0, 0, 1}}}}}};
    json off = {{"name", "Off"},
                {"components", {{{"class", "Image"}, {"color", {1, 1, 0, 1}}}}},
                {"children", {{{"name", "Child"}, {"components", {{{"class", "Text"}, {"text", "child"}}}}}}}};
    json label = {{"name", "Label"}, {"components", {{{"class", "Text"}, {"text", "Level 3"}}}}};
    load({back, hidden, off, label});
    // Disabling the component differs from the inactive object Hidden: only the widget itself
    // disappears. No frame runs before draw(), so the drawing has to check the state itself.
    world->findObject("Canvas/Off")->find<Image>()->setEnabled(false);
    RecordingPainter painter;
    ui->draw(*world, painter);
    // Back, Child and Label remain of the five widgets. It is an ASSERT because the lines below
    // index into the list.
    ASSERT_EQ(painter.calls.size(), 3u);
    EXPECT_EQ(painter.calls[0].color, (Color{0, 0, 1, 1}));
    EXPECT_EQ(painter.calls[1].text, "child"); // a disabled widget's children still show
    EXPECT_EQ(painter.calls[2].text, "Level 3");
    EXPECT_FLOAT_EQ(painter.calls[2].size, 20); // 40 reference pixels at half scale
}

// Front is listed before Canvas, so being on top cannot come from standing later in the scene; its
// sortOrder of 5 puts it there. Its image fills the screen and takes the press.
TEST_F(UiTest, HigherSortOrderCanvasIsOnTopForInput) {
    json front = {{"name", "Front"},
                  {"components", {{{"class", "Canvas"}, {"sortOrder", 5}}}},
                  {"children", {{{"name", "Cover"}, {"components", {{{"class", "Image"}}}}}}}};
    json scene = {
        {"objects",
         {{{"name", "Logic"}, {"components", {{{"class", "UiClickTarget"}}}}},
          front,
          {{"name", "Canvas"}, {"components", {{{"class", "Canvas"}}}}, {"children", {button("Restart", {100, 100}, {500, 300})}}}}}};
    world->loadScene(scene, "ui_test.json");
    target = world->findObject("Logic")->find<UiClickTarget>();
    frame();
    tap(kInside);
    EXPECT_EQ(target->restarts, 0);
    // Moves Front below a canvas with the default order. The change counts from the next tap,
    // without a reload.
    world->findObject("Front")->find<Canvas>()->sortOrder = -1;
    tap(kInside);
    EXPECT_EQ(target->restarts, 1);
}

// The bar's canvas is 200 x 20 reference pixels at scale 0.01, so 2 x 0.2 world units. The slider
// sets no anchors and fills it, so its screen rectangle can be compared with points projected by
// the camera: x 1 and x 3 are the edges around the centre at x 2.
TEST_F(UiTest, WorldSpaceCanvasIsProjectedWithTheMainCamera) {
    json cameraObj = {{"name", "Main Camera"}, {"tag", "MainCamera"}, {"components", {{{"class", "Camera"}, {"fieldOfView", 60}}}}};
    json slider = {{"class", "Slider"}, {"maxValue", 100}, {"value", 50}};
    json health = {{"name", "Health"}, {"components", json::array({slider})}};
    json bar = {{"name", "Bar"},
                {"position", {2, 1, 10}},
                {"scale", {0.01, 0.01, 0.01}},
                {"components", {{{"class", "Canvas"}, {"mode", "WorldSpace"}, {"size", {200, 20}}}}},
                {"children", json::array({health})}};
    world->loadScene({{"objects", {cameraObj, bar}}}, "world_ui.json");
    frame();
    Camera* cam = Camera::main(*world);
    ASSERT_NE(cam, nullptr);
    Canvas* canvas = world->findObject("Bar")->find<Canvas>();
    ASSERT_TRUE(canvas->visible());
    Vec3 centre = cam->worldToScreenPoint({2, 1, 10});
    const UiRect& r = widget<Slider>("Bar/Health")->screenRect();
    EXPECT_NEAR(r.x + r.width * 0.5f, centre.x, 1e-2f);
    EXPECT_NEAR(r.y + r.height * 0.5f, centre.y, 1e-2f);
    // 200 reference pixels of 0.01 units: 2 world units wide at depth 10.
    Vec3 left = cam->worldToScreenPoint({1, 1, 10}), right = cam->worldToScreenPoint({3, 1, 10});
    EXPECT_NEAR(r.width, right.x - left.x, 1e-2f);

    world->findObject("Bar")->transform().setPosition({2, 1, 20}); // twice as far: half as wide
    frame();
    EXPECT_NEAR(widget<Slider>("Bar/Health")->screenRect().width, (right.x - left.x) * 0.5f, 1e-2f);

    RecordingPainter painter;
    ui->draw(*world, painter);
    ASSERT_EQ(painter.calls.size(), 2u); // background, then the filled half
    // The value is 50 of 100, so the second rectangle is half as wide as the first.
    EXPECT_NEAR(painter.calls[1].rect.width, painter.calls[0].rect.width * 0.5f, 1e-3f);

    world->findObject("Bar")->transform().setPosition({2, 1, -5}); // behind the camera
    painter.calls.clear();
    // No frame runs after the move, so draw() itself must notice that the canvas is now behind the
    // camera. The list was cleared first because it still held the two calls of the earlier draw.
    ui->draw(*world, painter);
    EXPECT_FALSE(canvas->visible());
    EXPECT_TRUE(painter.calls.empty());
}

TEST_F(UiTest, SliderKeepsItsValueWithinTheRange) {
    json s = {{"name", "Bar"}, {"components", {{{"class", "Slider"}, {"minValue", 0}, {"maxValue", 25}, {"value", 40}}}}};
    load({s});
    Slider* slider = widget<Slider>("Canvas/Bar");
    EXPECT_FLOAT_EQ(slider->value(), 25); // authored past the end
    struct Case {
        float set, expected;
    };
    // NaN falls back to the lower bound. Comparisons with NaN are false, so a plain less-than and
    // greater-than clamp would let it through.
    for (Case c : {Case{10, 10}, Case{-5, 0}, Case{30, 25}, Case{25, 25}, Case{std::nanf(""), 0}}) {
        slider->setValue(c.set);
        EXPECT_FLOAT_EQ(slider->value(), c.expected) << c.set;
    }
    slider->setValue(20);
    // Changing a bound clamps the stored value as well: 20 becomes 12.
    slider->setMaxValue(12);
    EXPECT_FLOAT_EQ(slider->value(), 12);
    slider->setMinValue(15); // crossing the upper bound drags it along
    EXPECT_FLOAT_EQ(slider->maxValue(), 15);
    EXPECT_FLOAT_EQ(slider->value(), 15);
    // With both bounds at 15 the formula would divide zero by zero, so 0 is expected instead.
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 0); // empty range
    slider->setMinValue(0);
    slider->setMaxValue(100);
    slider->setValue(90);
    slider->setValue(slider->value() - 10); // a health bar losing a hit
    EXPECT_FLOAT_EQ(slider->value(), 80);
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.8f);
}

// The slider shows its value by moving the right anchor of the image named in "fill": 1 of 4 gives
// 0.25.
TEST_F(UiTest, SliderSizesItsFillImage) {
    json fill = {{"name", "Fill"}, {"components", {{{"class", "Image"}, {"color", {1, 0, 0, 1}}}}}};
    json s = {{"name", "Bar"},
              {"components",
               {{{"class", "Slider"}, {"maxValue", 4}, {"value", 1}, {"fill", {{"ref", "Canvas/Bar/Fill"}, {"component", "Image"}}}}}},
              {"children", {fill}}};
    load({s});
    Slider* slider = widget<Slider>("Canvas/Bar");
    Image* image = widget<Image>("Canvas/Bar/Fill");
    EXPECT_FLOAT_EQ(image->anchorMax.x, 0.25f);
    slider->setValue(3);
    // setValue alone does not update the rectangle that is checked; the layout of the next frame
    // does. 3 of 4 gives 0.75 of the slider's width.
    frame();
    EXPECT_NEAR(image->screenRect().width, slider->screenRect().width * 0.75f, 1e-3f);
}

} // namespace

// The scripted input: what each line means, every kind of malformed line and its message,
// feeding a world frame by frame, focus and pause reaching components, and random text that
// must never do worse than a clean error.

#include "engine/EngineTypes.h"
#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSetup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

using namespace engine;
using Kind = InputScript::EventKind;

namespace {

// Writes down each focus or pause callback as one word. Both callbacks append to the same vector,
// so a test can check their order relative to each other as well as how many times each came.
class LifecycleProbe : public Component {
    IRONROAD_CLASS(LifecycleProbe, Component)
public:
    std::vector<std::string> seen;

protected:
    void onFocusChanged(bool focused) override { seen.push_back(focused ? "focus" : "unfocus"); }
    void onPauseChanged(bool paused) override { seen.push_back(paused ? "pause" : "resume"); }
};

// Each row is a whole one-line script that must give exactly one event. Fields that a kind has no
// use for are expected to stay at zero, false or empty, so a value leaking from one kind into
// another fails the row.
TEST(InputScriptParse, GoodLines) {
    // x and y belong to pointer events, value to axes, flag to focus and pause, and name to axes
    // and buttons. Key rows expect an empty name because the key is held in the event's own key
    // field.
    struct Case {
        const char* line;
        std::uint64_t frame;
        Kind kind;
        float x, y, value;
        bool flag;
        const char* name;
    } cases[] = {
        {"0 down 10 20", 0, Kind::PointerDown, 10, 20, 0, false, ""},
        {"7 move -3.5 1e2", 7, Kind::PointerMove, -3.5f, 100, 0, false, ""},
        {"  12\tup   # lifted", 12, Kind::PointerUp, 0, 0, 0, false, ""},
        {"3 key down Space", 3, Kind::KeyDown, 0, 0, 0, false, ""},
        {"3 key up \"Left Shift\"", 3, Kind::KeyUp, 0, 0, 0, false, ""},
        {"4 axis \"LeftStickX 1\" 0.25", 4, Kind::Axis, 0, 0, 0.25f, false, "LeftStickX 1"},
        {"4 axis Horizontal -1", 4, Kind::Axis, 0, 0, -1, false, "Horizontal"},
        {"5 button down \"ButtonA 2\"", 5, Kind::ButtonDown, 0, 0, 0, false, "ButtonA 2"},
        {"5 button up Fire # with # inside the comment", 5, Kind::ButtonUp, 0, 0, 0, false, "Fire"},
        {"9 focus false", 9, Kind::Focus, 0, 0, 0, false, ""},
        {"9 pause true\r", 9, Kind::Pause, 0, 0, 0, true, ""},
        {"18446744073709551615 up", 18446744073709551615ull, Kind::PointerUp, 0, 0, 0, false, ""},
        {"1 axis \"has # inside\" +0.5", 1, Kind::Axis, 0, 0, 0.5f, false, "has # inside"},
    };
    for (const Case& c : cases) {
        InputScript s = InputScript::parse(c.line, "good.txt");
        // Has to be an ASSERT: the next line indexes event 0, which would be out of bounds if the
        // parser returned nothing.
        ASSERT_EQ(s.events().size(), 1u) << c.line;
        const auto& e = s.events()[0];
        EXPECT_EQ(e.frame, c.frame) << c.line;
        EXPECT_EQ(e.kind, c.kind) << c.line;
        // Exact comparison is fine for the floats here, because the values in the table (-3.5,
        // 100, 0.25, 0.5) have exact binary forms.
        EXPECT_EQ(e.x, c.x) << c.line;
        EXPECT_EQ(e.y, c.y) << c.line;
        EXPECT_EQ(e.value, c.value) << c.line;
        EXPECT_EQ(e.flag, c.flag) << c.line;
        EXPECT_EQ(e.name, c.name) << c.line;
        EXPECT_EQ(e.line, 1);
    }
    // Key names match whatever their case, so "space" finds Space. The event words and the axis
    // names are stricter: the malformed table has 'Down' and 'horizontal' refused.
    EXPECT_EQ(InputScript::parse("3 key down space", "k").events()[0].key, *keyFromName("Space"));

    // `finger N` puts a pointer word on another finger; finger 1 is the pointer itself.
    InputScript f = InputScript::parse("3 finger 2 down 4 5\n3 finger 1 move 6 7\n5 finger 10 tap 1 2\n6 up\n", "f");
    // Four script lines make five events, since the tap on finger 10 at frame 5 becomes a down at
    // 5 and an up at 6. That up comes before the plain "6 up" because the tap's line stands
    // earlier in the file; the plain one has no finger word and so means finger 1.
    struct Want {
        std::uint64_t frame;
        Kind kind;
        int finger;
    } want[] = {{3, Kind::PointerDown, 2},
                {3, Kind::PointerMove, 1},
                {5, Kind::PointerDown, 10},
                {6, Kind::PointerUp, 10},
                {6, Kind::PointerUp, 1}};
    ASSERT_EQ(f.events().size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(f.events()[i].frame, want[i].frame) << i;
        EXPECT_EQ(f.events()[i].kind, want[i].kind) << i;
        EXPECT_EQ(f.events()[i].finger, want[i].finger) << i;
    }
    // In "finger 2 down 4 5" the coordinates start after the finger prefix, so x is 4 and not the
    // finger number.
    EXPECT_EQ(f.events()[0].x, 4);
}

TEST(InputScriptParse, TapIsADownAndTheNextFramesUpAndFramesSortStably) {
    InputScript s = InputScript::parse("# a comment line\n\n6 down 1 1\n5 tap 2 3\n6 key down A\n", "tap.txt");
    ASSERT_EQ(s.events().size(), 4u);
    EXPECT_EQ(s.events()[0].kind, Kind::PointerDown); // the tap, frame 5
    EXPECT_EQ(s.events()[0].frame, 5u);
    EXPECT_EQ(s.events()[0].line, 4);
    EXPECT_EQ(s.events()[1].kind, Kind::PointerDown); // frame 6 in file order: line 3 first,
    EXPECT_EQ(s.events()[1].line, 3);
    EXPECT_EQ(s.events()[2].kind, Kind::PointerUp); // then the tap's release (line 4)
    EXPECT_EQ(s.events()[2].frame, 6u);
    EXPECT_EQ(s.events()[3].kind, Kind::KeyDown);
    EXPECT_EQ(s.lastFrame(), 6u);
    // Empty text is a valid script with no events, not an error.
    EXPECT_TRUE(InputScript::parse("", "empty.txt").empty());
}

TEST(InputScriptParse, MalformedLinesNameTheFileAndLine) {
    // The message is searched for inside the error text, so a row may give only its beginning. The
    // frame rows sit on the 64-bit limit: 18446744073709551615 is accepted for an up, one more is
    // too large, and a tap on that last frame is refused because its release needs a frame after
    // it.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"x down 1 2", "bad.txt:1: bad frame number 'x'"},
        {"-1 up", "bad.txt:1: bad frame number '-1'"},
        {"1.5 up", "bad.txt:1: bad frame number '1.5'"},
        {"18446744073709551616 up", "bad.txt:1: frame number '18446744073709551616' is too large"},
        {"18446744073709551615 tap 1 1", "bad.txt:1: a tap's release would fall after the last frame"},
        {"\"3\" up", "bad.txt:1: bad frame number '3'"},
        {"4", "bad.txt:1: missing event after the frame number"},
        {"4 # only a comment after the frame", "bad.txt:1: missing event"},
        {"4 jump", "bad.txt:1: unknown event 'jump'"},
        {"4 Down 1 2", "bad.txt:1: unknown event 'Down'"},
        {"4 finger 0 down 1 2", "bad.txt:1: bad finger '0' (fingers are 1 to 10)"},
        {"4 finger 11 up", "bad.txt:1: bad finger '11'"},
        {"4 finger two up", "bad.txt:1: bad finger 'two'"},
        {"4 finger 2 key down A", "bad.txt:1: finger 2 needs down, move, up or tap, not 'key'"},
        {"4 finger 2", "bad.txt:1: expected finger N down X Y"},
        {"4 finger 2 down 1", "bad.txt:1: missing argument: expected down X Y"},
        {"4 down 1", "bad.txt:1: missing argument: expected down X Y"},
        {"4 down 1 2 3", "bad.txt:1: extra argument '3': expected down X Y"},
        {"4 up now", "bad.txt:1: extra argument 'now'"},
        {"4 tap a 2", "bad.txt:1: bad number 'a' for X"},
        {"4 move 1 2px", "bad.txt:1: bad number '2px' for Y"},
        {"4 move 1 nan", "bad.txt:1: bad number 'nan' for Y"},
        {"4 move inf 1", "bad.txt:1: bad number 'inf' for X"},
        {"4 move 1 1e99", "bad.txt:1: bad number '1e99' for Y"},
        {"4 move +-1 1", "bad.txt:1: bad number '+-1' for X"},
        {"4 move \"1\" 2", "bad.txt:1: bad number '1' for X"},
        {"4 key press A", "bad.txt:1: key needs 'down' or 'up', not 'press'"},
        {"4 key down", "bad.txt:1: missing argument: expected key down NAME"},
        {"4 key down Nope", "bad.txt:1: unknown key 'Nope'"},
        {"4 key down Left Shift", "bad.txt:1: extra argument 'Shift'"},
        {"4 axis Horizontal", "bad.txt:1: missing argument: expected axis NAME VALUE"},
        {"4 axis Horizontal 1.5", "bad.txt:1: axis value '1.5' is outside -1..1"},
        {"4 axis \"\" 0.5", "bad.txt:1: empty axis name"},
        {"4 button hold Fire", "bad.txt:1: button needs 'down' or 'up', not 'hold'"},
        {"4 button down", "bad.txt:1: missing argument"},
        {"4 focus yes", "bad.txt:1: focus needs true or false, not 'yes'"},
        {"4 pause", "bad.txt:1: missing argument: expected pause true or pause false"},
        {"4 pause true false", "bad.txt:1: extra argument 'false'"},
        {"4 axis \"LeftStickX 1 0.25", "bad.txt:1: unterminated quote"},
        {"4 axis \"A\"B 0.25", "bad.txt:1: a closing quote must be followed by a space"},
        {"4 axis A\"B\" 0.25", "bad.txt:1: a quote inside a word"},
        {"0 up\n\n# fine so far\n2 down 1", "bad.txt:4: missing argument"},
        {"4 jump\x01", "bad.txt:1: unknown event 'jump\\x01'"},
        {"4 key down \"\x1b[2J\\x41\"", "bad.txt:1: unknown key '\\x1b[2J\\\\x41'"}, // an escape, and a backslash that could forge one
        // Axis and button names must be the set-up's, each of its own kind.
        {"4 axis Nope 0.5", "bad.txt:1: unknown axis 'Nope' (the input set-up has no axis of that name)"},
        {"0 up\n3 button down \"ButtonA 9\"", "bad.txt:2: unknown button 'ButtonA 9'"},
        {"4 axis Fire 0.5", "bad.txt:1: unknown axis 'Fire'"},
        {"4 button up Horizontal", "bad.txt:1: unknown button 'Horizontal'"},
        {"4 axis horizontal 1", "bad.txt:1: unknown axis 'horizontal'"},
        {"9 axis Late 1\n2 button down Early", "bad.txt:1: unknown axis 'Late'"}, // the first in the file, not in time
    };
    // Only the names matter to the rows below. Horizontal exists just as an axis and Fire just as
    // a button, so the rows that swap them show that a name of the wrong kind does not count.
    const InputSetup setup = InputSetup::parse(nlohmann::json::parse(R"({"axes": [{"name": "Horizontal"}, {"name": "LeftStickX 1"}],
                                                                        "buttons": [{"name": "Fire"}]})"),
                                               "setup.json");
    for (const Case& c : cases) {
        try {
            // Faults of form are thrown by parse and unknown axis or button names by checkNames,
            // so a script with both reports the fault of form first. In the row with Late and
            // Early, Early has the lower frame and sorts first, yet the error must name Late,
            // which stands first in the file.
            InputScript::parse(c.text, "bad.txt").checkNames(setup);
            // Reached only when neither call threw. It records the failure without leaving the
            // loop, so the remaining rows are still tried.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what() << "\n  wanted: " << c.message;
        }
    }
}

// Ties the parser to the shipped input.json: renaming "LeftStickX 1" or Submit there breaks this
// test. The key A needs no entry in the set-up, as parse itself already refuses unknown key names.
TEST(InputScriptParse, NamesOfTheSetUpPass) {
    const InputSetup shipped = InputSetup::load(std::filesystem::path(IRONROAD_DEFAULT_ASSETS) / "input.json");
    EXPECT_NO_THROW(InputScript::parse("4 axis \"LeftStickX 1\" 0.25\n5 button down Submit\n6 button up Submit\n7 key down A\n", "ok.txt")
                        .checkNames(shipped));
}

TEST(InputScriptParse, AMissingFileIsAnErrorNamingIt) {
    try {
        InputScript::load("/nonexistent/dir/script.txt");
        // Reached only if load returned; FAIL then ends the test.
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/dir/script.txt"), std::string::npos);
    }
}

// Random text built from the script's own words, numbers, quotes and noise bytes: every line
// either parses or fails with a runtime_error naming its line, nothing else.
TEST(InputScriptParse, RandomTextParsesOrFailsCleanly) {
    const char* words[] = {"0",
                           "12",
                           "down",
                           "move",
                           "up",
                           "tap",
                           "key",
                           "axis",
                           "button",
                           "focus",
                           "pause",
                           "true",
                           "false",
                           "Space",
                           "\"Left Shift\"",
                           "\"",
                           "#",
                           "1.5",
                           "-0.25",
                           "1e40",
                           "nan",
                           "\"\"",
                           "\t",
                           "\r",
                           "\x01",
                           "\xff",
                           "18446744073709551615",
                           "99999999999999999999",
                           "\"a b",
                           "+",
                           "-",
                           "."};
    // A fixed seed gives the same texts on each run of a build, so a failure can be repeated.
    Random rnd(42);
    int parsed = 0, failed = 0;
    for (int i = 0; i < 5000; ++i) {
        std::string line;
        // The index draw below passes the array's size as the upper bound, so it relies on range
        // leaving that bound out. By the same rule a text has 0 to 6 pieces, and about one piece
        // in four gets no space after it, which glues words together, as in "12down".
        int n = rnd.range(0, 7);
        for (int w = 0; w < n; ++w)
            line += std::string(words[rnd.range(0, static_cast<int>(std::size(words)))]) + (rnd.range(0, 4) ? " " : "");
        // Only runtime_error is caught. A std::out_of_range or std::invalid_argument escaping from
        // a number conversion is a logic_error, so it would pass this handler and fail the test.
        try {
            InputScript::parse(line, "fuzz.txt");
            ++parsed;
        } catch (const std::runtime_error& e) {
            ++failed;
            // rfind from position 0 can match only at the very start, so the message must begin
            // with the file and line rather than merely contain them.
            EXPECT_EQ(std::string(e.what()).rfind("fuzz.txt:1: ", 0), 0u) << e.what();
        }
    }
    // Both counts must move, or the loop would prove nothing: a parser that refused or accepted
    // everything would otherwise pass.
    EXPECT_GT(parsed, 0);
    EXPECT_GT(failed, 0);
}

// The world owns the input module and the probe; the two raw pointers are borrowed from it and are
// good only while it lives. No set-up is loaded, so the axis and button names in these scripts
// exist only because they are fed.
class InputScriptRun : public ::testing::Test {
protected:
    void SetUp() override {
        registerEngineTypes();
        world = std::make_unique<World>();
        input = &world->addModule(std::make_unique<Input>());
        probe = &world->createObject("Probe").add<LifecycleProbe>();
    }
    // Feeds frame f's events as the executable's loop does before that frame's runFrame; what
    // a component will read during the frame can be read here already.
    void feed(const InputScript& s, std::uint64_t f) {
        // Feeding frame 3 first runs frame 2 and then applies the events of frame 3. Calls must
        // therefore count up from 0 without gaps: a skipped number would leave its events
        // unapplied. The frame fed last has not run yet when feed returns.
        if (f > 0) world->runFrame(1.0 / 60); // ends frame f - 1
        s.apply(f, *input, *world);
    }
    std::unique_ptr<World> world;
    Input* input = nullptr;
    LifecycleProbe* probe = nullptr;
};

// The script has no line for frame 1: the release seen there is the second half of the tap at
// frame 0.
TEST_F(InputScriptRun, EventsReachTheInputInTheirFrames) {
    InputScript s = InputScript::parse(
        "0 tap 100 200\n"
        "2 down 5 6\n"
        "3 move 7 8\n"
        "3 key down A\n"
        "3 axis \"LeftStickX 1\" -0.5\n"
        "4 up\n"
        "4 key up A\n"
        "4 button down Fire\n",
        "run.txt");
    feed(s, 0);
    EXPECT_TRUE(input->pointerWentDown());
    EXPECT_TRUE(input->pointerHeld());
    EXPECT_EQ(input->pointerPosition(), Vec2(100, 200));
    feed(s, 1);
    EXPECT_TRUE(input->pointerWentUp());
    EXPECT_FALSE(input->pointerHeld());
    feed(s, 2);
    EXPECT_TRUE(input->pointerWentDown());
    feed(s, 3);
    EXPECT_EQ(input->pointerPosition(), Vec2(7, 8));
    EXPECT_TRUE(input->keyWentDown(*keyFromName("A")));
    EXPECT_FLOAT_EQ(input->axis("LeftStickX 1"), -0.5f);
    feed(s, 4);
    EXPECT_TRUE(input->pointerWentUp());
    EXPECT_TRUE(input->keyWentUp(*keyFromName("A")));
    // checkNames is not called here, so Fire can be read without any set-up declaring it.
    EXPECT_TRUE(input->buttonWentDown("Fire"));
    EXPECT_FLOAT_EQ(input->axis("LeftStickX 1"), -0.5f); // an axis stays until fed again
}

// All five events are applied before frame 2 runs. The press shows alone in that frame, at its own
// position (5, 6); the move to (7, 8) waits behind it and shows together with the release in frame
// 3. By frame 4 nothing is left over. Without the wait, a component would never see so short a
// press as held.
TEST_F(InputScriptRun, ADownAndAnUpInOneFrameAreAPressThenARelease) {
    InputScript s = InputScript::parse("2 down 5 6\n2 move 7 8\n2 up\n2 key down A\n2 key up A\n", "quick.txt");
    feed(s, 0);
    feed(s, 1);
    feed(s, 2);
    EXPECT_TRUE(input->pointerWentDown());
    EXPECT_TRUE(input->pointerHeld());
    EXPECT_FALSE(input->pointerWentUp());
    EXPECT_EQ(input->pointerPosition(), Vec2(5, 6));
    EXPECT_TRUE(input->keyHeld(*keyFromName("A")));
    feed(s, 3);
    EXPECT_FALSE(input->pointerHeld());
    EXPECT_TRUE(input->pointerWentUp());
    EXPECT_EQ(input->pointerPosition(), Vec2(7, 8));
    EXPECT_TRUE(input->keyWentUp(*keyFromName("A")));
    feed(s, 4);
    EXPECT_FALSE(input->pointerWentUp());
}

TEST_F(InputScriptRun, FocusAndPauseReachComponentsInOrder) {
    InputScript s = InputScript::parse("1 focus false\n1 pause true\n3 pause false\n3 focus true\n", "life.txt");
    // The last events are on frame 3, and feeding frame 4 is what runs frame 3. Stopping at 3
    // would check the probe before that frame had run.
    for (std::uint64_t f = 0; f < 5; ++f) feed(s, f);
    // Frame 1 puts focus before pause and frame 3 puts pause before focus, so a fixed order
    // between the two kinds would fail. Comparing the whole list also catches a callback that came
    // twice.
    EXPECT_EQ(probe->seen, (std::vector<std::string>{"unfocus", "pause", "resume", "focus"}));
}

} // namespace

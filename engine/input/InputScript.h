#pragma once
// Scripted input (the executable's --input file, tests, the bot's recordings): one event a line,
//
//   FRAME EVENT ARGS        # a comment
//
//   down X Y | move X Y | up | tap X Y          the primary pointer; X, Y in pixels from the
//                                               top-left corner; tap: down in FRAME, up in FRAME+1
//   finger N down X Y | finger N move X Y       another finger (2..10) with the pointer's words;
//     | finger N up | finger N tap X Y          finger 1 is the pointer itself
//   key down NAME | key up NAME                 a key by name (KeyCode.h)
//   axis NAME VALUE                             a named axis, VALUE in -1..1; it stays until fed again
//   button down NAME | button up NAME           a named button
//   focus true|false | pause true|false         application focus and pause changes
//
// FRAME counts the world's frames from 0 (the first runFrame). A NAME holding spaces is written
// in double quotes: axis "LeftStickX 1" 0.25. `#` starts a comment where a word would start;
// blank lines are skipped. The events of a frame are fed in the order of the file (a tap's
// release counts at the tap's line). A down and an up in the same frame read as a press in
// that frame and a release in the next, as a quick tap does (Input.h).
//
// Every malformed line is a std::runtime_error "<file>:<line>: <what is wrong>". Key names are
// fixed and checked while parsing; axis and button names come from the input set-up, so they
// are checked by checkNames once the set-up is known, with the same "<file>:<line>: " form.

#include "engine/input/KeyCode.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Input;
class InputSetup;
class World;

class InputScript {
public:
    enum class EventKind { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, Axis, ButtonDown, ButtonUp, Focus, Pause };
    struct Event {
        std::uint64_t frame = 0;
        EventKind kind = EventKind::PointerUp;
        float x = 0, y = 0; ///< pointer events
        int finger = 1;     ///< pointer events: 1 the pointer, 2.. the other fingers
        float value = 0;    ///< axis
        bool flag = false;  ///< focus, pause
        KeyCode key = KeyCode::None;
        std::string name; ///< axis and button names
        int line = 0;     ///< 1-based line of the file
    };

    /// Reads a file; std::runtime_error naming the file when it cannot be read or a line is malformed.
    static InputScript load(const std::filesystem::path& file);
    /// `sourceName` names the text in error messages.
    static InputScript parse(std::string_view text, std::string_view sourceName);

    /// std::runtime_error "<file>:<line>: unknown axis ..." (or button) for the first event
    /// naming an axis or button that `setup` does not have.
    void checkNames(const InputSetup& setup) const;

    /// Feeds the events of `frame` to the input layer; focus and pause go to World::dispatchFocus
    /// and World::dispatchPause. Call it before that frame's runFrame.
    void apply(std::uint64_t frame, Input& input, World& world) const;

    /// Every event, sorted by frame (file order within a frame).
    const std::vector<Event>& events() const { return events_; }
    bool empty() const { return events_.empty(); }
    /// The last frame with an event (0 when empty).
    std::uint64_t lastFrame() const { return events_.empty() ? 0 : events_.back().frame; }

private:
    std::vector<Event> events_;
    std::string sourceName_;
};

} // namespace engine

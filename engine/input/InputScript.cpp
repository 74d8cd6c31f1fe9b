/*
 * Turns the text of an input script into a flat list of events and plays that list back one frame
 * at a time. Parsing takes the text line by line: a short-lived LineParser splits a line into
 * tokens, converts them and throws errors that carry source and line number. The finished list is
 * sorted by frame, and apply relies on that order for its binary search. Axis and button names are
 * stored as written, so checkNames has to be called separately once the set-up is loaded. Playback
 * keeps no position, so the script itself never changes after parsing.
 */
#include "engine/input/InputScript.h"

#include "engine/FileRead.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputSetup.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace engine {
namespace {

// The quotes are stripped from text, so the flag is the one trace of them. It lets frame() and
// number() refuse "5" in quotes, and lets a quoted "finger" miss the finger prefix.
struct Token {
    std::string text;
    bool quoted = false;
};

// Shows a token in a message: control bytes and very long words must not garble the log line.
std::string shown(std::string_view s) {
    // The cut comes before the escaping, so the limit counts raw bytes and the printed form can be
    // longer than 40 characters.
    std::string out = escapeControl(s.substr(0, 40));
    if (s.size() > 40) out += "...";
    return "'" + out + "'";
}

// Holds only a view of the source name, so the string behind it must outlive the parser. Parse
// makes a new one for each line, which costs no copy; the name is copied only when fail builds a
// message.
class LineParser {
public:
    LineParser(std::string_view source, int line) : source_(source), line_(line) {}

    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error(std::string(source_) + ":" + std::to_string(line_) + ": " + what);
    }

    std::vector<Token> tokenize(std::string_view text) const {
        std::vector<Token> tokens;
        std::size_t i = 0;
        // A carriage return counts as a space, so a line ending in CR LF leaves no stray character
        // on its last word. The line feed is not in the list because parse has already split on
        // it.
        auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
        while (i < text.size()) {
            if (space(text[i])) {
                ++i;
                continue;
            }
            // Tested only where a token starts: in "axis a#b 1" the name stays a#b, while "up #b"
            // ends after up.
            if (text[i] == '#') break; // the rest is a comment
            Token t;
            if (text[i] == '"') {
                // There is no escape character, so the next quote closes the token and a name
                // cannot contain one. An empty pair of quotes gives an empty token, which name()
                // refuses later.
                std::size_t close = text.find('"', i + 1);
                if (close == std::string_view::npos) fail("unterminated quote");
                t.text = std::string(text.substr(i + 1, close - i - 1));
                t.quoted = true;
                i = close + 1;
                if (i < text.size() && !space(text[i])) fail("a closing quote must be followed by a space or the end of the line");
            } else {
                std::size_t start = i;
                while (i < text.size() && !space(text[i])) {
                    if (text[i] == '"') fail("a quote inside a word (quote the whole name)");
                    ++i;
                }
                t.text = std::string(text.substr(start, i - start));
            }
            tokens.push_back(std::move(t));
        }
        return tokens;
    }

    std::uint64_t frame(const Token& t) const {
        // With all characters known to be digits, the conversion below can fail only by overflow,
        // which is why its message can say "too large". Signs, as in "+3" or "-1", stop here.
        if (t.quoted || t.text.empty() || !std::all_of(t.text.begin(), t.text.end(), [](char c) { return c >= '0' && c <= '9'; }))
            fail("bad frame number " + shown(t.text) + " (expected a whole number, 0 or more)");
        std::uint64_t v = 0;
        auto [end, ec] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), v);
        if (ec != std::errc() || end != t.text.data() + t.text.size()) fail("frame number " + shown(t.text) + " is too large");
        return v;
    }

    float number(const Token& t, const char* what) const {
        std::string_view s = t.text;
        // std::from_chars takes no leading plus, so one is dropped: "+0.5" is read as "0.5". For
        // "+-1" and "++1" the plus is kept, so that the conversion fails instead of accepting a
        // double sign.
        if (s.size() > 1 && s.front() == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
        float v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // The end test refuses trailing text such as "1.5px". The finite test is needed because
        // from_chars also reads "inf" and "nan" as floats.
        if (t.quoted || s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
            fail("bad number " + shown(t.text) + " for " + what);
        return v;
    }

    bool truth(const Token& t, const char* event) const {
        if (t.text == "true") return true;
        if (t.text == "false") return false;
        fail(std::string(event) + " needs true or false, not " + shown(t.text));
    }

    bool downOrUp(const Token& t, const char* event) const {
        if (t.text == "down") return true;
        if (t.text == "up") return false;
        fail(std::string(event) + " needs 'down' or 'up', not " + shown(t.text));
    }

    std::string name(const Token& t, const char* what) const {
        if (t.text.empty()) fail(std::string("empty ") + what);
        return t.text;
    }

    /// Checks the argument count of an event: exactly `want` after the event word.
    void arguments(const std::vector<Token>& tokens, std::size_t want, const char* usage) const {
        // Leaves out the frame and the event word. The subtraction is unsigned and would wrap with
        // fewer than two tokens, so parse checks the size before it calls this.
        std::size_t have = tokens.size() - 2;
        if (have < want) fail(std::string("missing argument: expected ") + usage);
        // Names the first surplus token: with want 2 and the tokens "5 down 1 2 3", index 4 is the
        // "3".
        if (have > want) fail("extra argument " + shown(tokens[2 + want].text) + ": expected " + usage);
    }

private:
    std::string_view source_;
    int line_;
};

} // namespace

InputScript InputScript::parse(std::string_view text, std::string_view sourceName) {
    InputScript script;
    script.sourceName_ = std::string(sourceName);
    int lineNumber = 0;
    std::size_t pos = 0;
    // The bound is inclusive, so an empty text still makes one pass, over an empty line. After the
    // last line pos is size + 1, which ends the loop.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view lineText = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        // Stops before the next increment could overflow the int.
        if (lineNumber == std::numeric_limits<int>::max()) throw std::runtime_error(std::string(sourceName) + ": too many lines");

        LineParser p(sourceName, lineNumber);
        std::vector<Token> tokens = p.tokenize(lineText);
        if (tokens.empty()) continue;
        Event e;
        e.line = lineNumber;
        e.frame = p.frame(tokens[0]);
        if (tokens.size() < 2) p.fail("missing event after the frame number");
        // `finger N` before a pointer word moves that word to finger N (1 is the pointer).
        if (tokens[1].text == "finger" && !tokens[1].quoted) {
            // Four tokens is the shortest valid form, "5 finger 2 up". The argument count of the
            // other words is checked after the prefix is removed.
            if (tokens.size() < 4) p.fail("expected finger N down X Y, finger N move X Y, finger N up or finger N tap X Y");
            const Token& n = tokens[2];
            int finger = 0;
            auto [end, ec] = std::from_chars(n.text.data(), n.text.data() + n.text.size(), finger);
            if (n.quoted || ec != std::errc() || end != n.text.data() + n.text.size() || finger < 1 || finger > Input::kMaxFingers)
                p.fail("bad finger " + shown(n.text) + " (fingers are 1 to " + std::to_string(Input::kMaxFingers) + ")");
            const std::string& word = tokens[3].text;
            // Only pointer words may follow the prefix. Without this test "5 finger 2 key down A"
            // would pass as a plain key event once the prefix is erased.
            if (word != "down" && word != "move" && word != "up" && word != "tap")
                p.fail("finger " + n.text + " needs down, move, up or tap, not " + shown(word));
            e.finger = finger;
            // "5 finger 2 down 10 20" becomes "5 down 10 20", so the branches below serve both
            // forms. The erase invalidates the references n and word, which must not be read after
            // it.
            tokens.erase(tokens.begin() + 1, tokens.begin() + 3);
        }
        const std::string& event = tokens[1].text;

        if (event == "down" || event == "move" || event == "tap") {
            p.arguments(tokens, 2, (event + " X Y").c_str());
            e.kind = event == "move" ? EventKind::PointerMove : EventKind::PointerDown;
            e.x = p.number(tokens[2], "X");
            e.y = p.number(tokens[3], "Y");
            script.events_.push_back(e);
            if (event == "tap") {
                // Adding 1 to the largest frame would wrap to 0 and sort the release ahead of its
                // press.
                if (e.frame == std::numeric_limits<std::uint64_t>::max()) p.fail("a tap's release would fall after the last frame");
                // The copy carries over finger, position and line. A tap in frame 7 is stored as a
                // down in 7 and an up in 8, both reported under the tap's line.
                Event release = e;
                release.kind = EventKind::PointerUp;
                release.frame = e.frame + 1;
                script.events_.push_back(release);
            }
        } else if (event == "up") {
            p.arguments(tokens, 0, "up (no arguments)");
            e.kind = EventKind::PointerUp;
            script.events_.push_back(e);
        } else if (event == "key") {
            p.arguments(tokens, 2, "key down NAME or key up NAME");
            e.kind = p.downOrUp(tokens[2], "key") ? EventKind::KeyDown : EventKind::KeyUp;
            std::string name = p.name(tokens[3], "key name");
            // The key is resolved to its code here, so a key event leaves its name field empty and
            // checkNames has nothing to look up for it.
            auto code = keyFromName(name);
            if (!code) p.fail("unknown key " + shown(name) + " (keys are named like Space, Left, Escape, A)");
            e.key = *code;
            script.events_.push_back(e);
        } else if (event == "axis") {
            p.arguments(tokens, 2, "axis NAME VALUE");
            e.kind = EventKind::Axis;
            e.name = p.name(tokens[2], "axis name");
            e.value = p.number(tokens[3], "the axis value");
            // number() has already refused NaN, so these two comparisons cover every bad value.
            // Both -1 and 1 are accepted.
            if (e.value < -1 || e.value > 1) p.fail("axis value " + shown(tokens[3].text) + " is outside -1..1");
            script.events_.push_back(e);
        } else if (event == "button") {
            p.arguments(tokens, 2, "button down NAME or button up NAME");
            e.kind = p.downOrUp(tokens[2], "button") ? EventKind::ButtonDown : EventKind::ButtonUp;
            e.name = p.name(tokens[3], "button name");
            script.events_.push_back(e);
        } else if (event == "focus" || event == "pause") {
            p.arguments(tokens, 1, (event + " true or " + event + " false").c_str());
            e.kind = event == "focus" ? EventKind::Focus : EventKind::Pause;
            e.flag = p.truth(tokens[2], event.c_str());
            script.events_.push_back(e);
        } else {
            p.fail("unknown event " + shown(event) + " (expected down, move, up, tap, finger, key, axis, button, focus or pause)");
        }
    }
    // Lines may come in any frame order. The sort must be stable to keep file order within a
    // frame: frames 5, 3, 5 become 3, 5, 5 with the two fives still in their written order.
    std::stable_sort(script.events_.begin(), script.events_.end(), [](const Event& a, const Event& b) { return a.frame < b.frame; });
    return script;
}

InputScript InputScript::load(const std::filesystem::path& file) {
    std::string text;
    try {
        text = readFileBytes(file); // a folder or a device is refused, not read as a script
    } catch (const FileReadError& e) {
        // Rethrown as the same type that malformed lines use, but without a line number, as no
        // line has been read yet.
        throw std::runtime_error(file.string() + ": cannot open the input script (" + e.reason() + ")");
    }
    return parse(text, file.string());
}

void InputScript::checkNames(const InputSetup& setup) const {
    // Generic so that one scan serves both axes and buttons; it needs only a name member. The
    // comparison is exact, including case.
    auto known = [](const auto& entries, const std::string& name) {
        return std::any_of(entries.begin(), entries.end(), [&](const auto& entry) { return entry.name == name; });
    };
    // Events are sorted by frame: report the fault that comes first in the file.
    const Event* first = nullptr;
    for (const Event& e : events_) {
        const bool isAxis = e.kind == EventKind::Axis;
        if (!isAxis && e.kind != EventKind::ButtonDown && e.kind != EventKind::ButtonUp) continue;
        if (isAxis ? known(setup.axes, e.name) : known(setup.buttons, e.name)) continue;
        // Keeps the smallest line number, since the first unknown name in frame order may stand
        // further down the file.
        if (!first || e.line < first->line) first = &e;
    }
    if (!first) return;
    const char* what = first->kind == EventKind::Axis ? "axis" : "button";
    // A parser built only for its fail(), which gives the message the same file and line prefix as
    // a parse error.
    LineParser(sourceName_, first->line)
        .fail(std::string("unknown ") + what + " " + shown(first->name) + " (the input set-up has no " + what + " of that name)");
}

void InputScript::apply(std::uint64_t frame, Input& input, World& world) const {
    // Finds the first event of the frame by binary search. With no cursor kept, frames can be
    // asked for in any order, and a second call for the same frame feeds its events again.
    auto first = std::lower_bound(events_.begin(), events_.end(), frame, [](const Event& e, std::uint64_t f) { return e.frame < f; });
    for (auto it = first; it != events_.end() && it->frame == frame; ++it) {
        const Event& e = *it;
        switch (e.kind) {
        case EventKind::PointerDown: input.fingerDown(e.finger, e.x, e.y); break;
        case EventKind::PointerMove: input.fingerMove(e.finger, e.x, e.y); break;
        case EventKind::PointerUp: input.fingerUp(e.finger); break;
        case EventKind::KeyDown: input.key(e.key, true); break;
        case EventKind::KeyUp: input.key(e.key, false); break;
        case EventKind::Axis: input.axis(e.name, e.value); break;
        case EventKind::ButtonDown: input.button(e.name, true); break;
        case EventKind::ButtonUp: input.button(e.name, false); break;
        case EventKind::Focus: world.dispatchFocus(e.flag); break;
        case EventKind::Pause: world.dispatchPause(e.flag); break;
        }
    }
}

} // namespace engine

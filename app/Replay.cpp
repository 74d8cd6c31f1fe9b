/*
 * Turns a game run into a line-based text recording and plays one back, comparing state hashes on
 * the way. The Recorder writes its header on construction, then turns what the input and lifecycle
 * listeners report into numbered frame lines, with hashes at each level end and at the run's end.
 * Recording::parse() checks the whole text but keeps just the header and the hashes; the Replayer
 * reads the events again from the same text, one ahead, through the same readEvent(). Its feed()
 * applies them by frame, and compare() and compareEnd() hash the live world. Recorder::end() has
 * to come last: a text without an end line is refused.
 */
#include "app/Replay.h"

#include "app/Options.h"
#include "engine/FileRead.h"
#include "engine/Log.h"
#include "engine/Screen.h"
#include "engine/World.h"
#include "engine/input/GamePad.h"
#include "engine/input/KeyCode.h"
#include "framework/Bootstrap.h"

#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

#ifndef IRONROAD_VERSION
// The fallback when the build sets no version. The macro has to be a string literal, because
// programVersion() returns it as it is.
#define IRONROAD_VERSION "0"
#endif

namespace ironroad {

const char* programVersion() { return IRONROAD_VERSION; }

namespace {

using Kind = engine::Input::EventKind;

// The inverse of Reader::split() for one word. A name that split() would cut, drop or take for a
// comment is quoted, so Big "Red" becomes "Big \"Red\"". An empty name becomes "", since it would
// otherwise vanish and shift the words after it.
std::string asWord(std::string_view s) {
    bool plain = !s.empty();
    for (char c : s) plain = plain && c != ' ' && c != '"' && c != '\\' && c != '#' && c != '\t';
    if (plain) return std::string(s);
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + "\"";
}

// A word of the file in a message: quoted, its control characters escaped, and cut when long,
// so a hostile file can neither garble the log nor fill it.
std::string shown(std::string_view s) {
    constexpr std::size_t kLongest = 60;
    // Built by appending: GCC 12 at -O3 warns falsely about a literal before a temporary string.
    std::string out = "'";
    out += engine::escapeControl(s.substr(0, kLongest));
    out += s.size() > kLongest ? "...'" : "'";
    return out;
}

// The next line of `text` from `at`, without its '\n'; false at the end.
bool nextLine(std::string_view text, std::size_t& at, std::string_view& line) {
    // `at` is left one past the line break, so after a last line without '\n' it is beyond the
    // size, hence >= and not ==. With "a\nb" it goes 0, 2, 4. A text that ends in '\n' yields no
    // extra empty line.
    if (at >= text.size()) return false;
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    line = text.substr(at, end - at);
    at = end + 1;
    return true;
}

// Looks at the digits alone, not the range. Replayer::readEntry() uses it to tell event lines from
// header lines, whose first word is a name.
bool isFrameNumber(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The caller picks the digits: 9 significant ones bring a float back exactly, 17 a double. The
// longest %.17g text is well within the 40 bytes.
std::string number(double v, int digits) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

// Zero-padded to exactly 16 digits because Reader::hash() refuses any other length; 255 becomes
// 00000000000000ff. The 17th byte is the terminator.
std::string hex(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// The text must have the eight words readHash() expects, as the level and end lines are read back
// through it.
std::string hashText(const StateHash& h) { return stateText(h); }

// Name and hash pairs after the word "objects". Names go through asWord() so that one with a blank
// stays a single word; parse() relies on the pairs to count the line's words.
std::string objectsText(const StateHash& h) {
    std::string s = "objects";
    for (const auto& [name, value] : h.objects) {
        s += ' ';
        s += asWord(name);
        s += ' ';
        s += hex(value);
    }
    return s;
}

// Words of one line: blank-separated, "..." quoted (\" and \\ inside), '#' starts a comment
// where a word would start.
class Reader {
public:
    // An objects line has two words before its pairs, so this limit leaves room for 32767 objects
    // on a line.
    static constexpr std::size_t kMaxWords = std::size_t{1} << 16;
    // The source name and the line set with at() form the prefix of each error, as in "run.txt:12:
    // ...".
    Reader(std::string source) : source_(std::move(source)) {}
    // Being [[noreturn]] matters to the callers: boolean() and the down/up helper in readEvent()
    // end in a call to it without returning a value.
    [[noreturn]] void fail(const std::string& what) const { throw std::runtime_error(source_ + ":" + std::to_string(line_) + ": " + what); }
    void at(int line) { line_ = line; }
    int line() const { return line_; }

    // A '#' or a quote has its special meaning just where a word starts: a#b is one word. A
    // closing quote ends the word even with no blank after it, so "a"b gives two words. A blank or
    // comment line gives an empty list, which parse() skips.
    std::vector<std::string> split(std::string_view text) const {
        std::vector<std::string> out;
        std::size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')) ++i;
            if (i >= text.size() || text[i] == '#') break;
            std::string word;
            if (text[i] == '"') {
                ++i;
                bool closed = false;
                while (i < text.size()) {
                    char c = text[i++];
                    if (c == '\\' && i < text.size())
                        word += text[i++];
                    else if (c == '"') {
                        closed = true;
                        break;
                    } else
                        word += c;
                }
                // Quotes cannot span lines, since the text handed in is one line.
                if (!closed) fail("a quoted name is not closed");
            } else {
                while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r') word += text[i++];
            }
            // Far above the objects of any scene, and a line of a million one-letter words
            // cannot take a gigabyte.
            if (out.size() == kMaxWords) fail("more than " + std::to_string(kMaxWords) + " words on a line");
            out.push_back(std::move(word));
        }
        return out;
    }
    // Digits alone pass: from_chars takes no sign for an unsigned type, reports an empty word as
    // invalid and a number above 64 bits as out of range, and the end pointer catches trailing
    // text such as "12x".
    std::uint64_t whole(const std::string& s, const char* what) const {
        std::uint64_t v = 0;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec != std::errc() || p != s.data() + s.size()) fail(shown(s) + " is not " + what);
        return v;
    }
    // `lo` and `hi` must not be negative, because they are compared as unsigned. The comparison is
    // made in 64 bits before narrowing, so 4294967297 is refused and does not wrap round to 1.
    int count(const std::string& s, int lo, int hi, const char* what) const {
        std::uint64_t v = whole(s, what);
        if (v < static_cast<std::uint64_t>(lo) || v > static_cast<std::uint64_t>(hi)) fail(shown(s) + " is not " + what);
        return static_cast<int>(v);
    }
    double real(const std::string& s, const char* what) const {
        double v = 0;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // from_chars also reads "inf" and "nan", which the isfinite test turns away; a NaN would
        // slip through range tests written as v < lo || v > hi, such as the one in axis().
        if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) fail(shown(s) + " is not " + what);
        return v;
    }
    // A value the input layer holds as a float: finite there too.
    float position(const std::string& s) const {
        const double v = real(s, "a position");
        // Tested as a double, before the cast: 1e300 is a finite double but has no float value.
        if (std::fabs(v) > std::numeric_limits<float>::max()) fail(shown(s) + " is not a position");
        return static_cast<float>(v);
    }
    // As the input layer's own setters clamp them, so a recording never holds another.
    float axis(const std::string& s) const {
        const double v = real(s, "an axis value from -1 to 1");
        if (v < -1 || v > 1) fail(shown(s) + " is not an axis value from -1 to 1");
        return static_cast<float>(v);
    }
    // Needs all 16 digits, as hex() writes them, so a hash that lost a digit is an error and not a
    // different number.
    std::uint64_t hash(const std::string& s) const {
        std::uint64_t v = 0;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
        if (s.size() != 16 || ec != std::errc() || p != s.data() + s.size()) fail(shown(s) + " is not a hash of 16 hex digits");
        return v;
    }
    bool boolean(const std::string& s) const {
        if (s == "true") return true;
        if (s == "false") return false;
        fail(shown(s) + " is not true or false");
    }

private:
    std::string source_;
    int line_ = 0;
};

// The exact word count is checked before the words are indexed, so the callers can use w[n - 1]
// and below without looking again.
void need(const Reader& in, const std::vector<std::string>& w, std::size_t n, const char* form) {
    if (w.size() != n) in.fail(std::string("expected ") + form);
}

// `from` is the index of the word "transforms": 3 on a level line, after frame, "level" and
// number, and 2 on an end line. A level line therefore has 3 + 8 = 11 words. The per-object hashes
// are not here; they come on the objects line that follows.
StateHash readHash(const Reader& in, const std::vector<std::string>& w, std::size_t from) {
    // transforms H health H record H random H
    need(in, w, from + 8, "transforms HASH health HASH record HASH random HASH");
    if (w[from] != "transforms" || w[from + 2] != "health" || w[from + 4] != "record" || w[from + 6] != "random")
        in.fail("expected transforms HASH health HASH record HASH random HASH");
    StateHash h;
    h.transforms = in.hash(w[from + 1]);
    h.health = in.hash(w[from + 3]);
    h.record = in.hash(w[from + 5]);
    h.random = in.hash(w[from + 7]);
    return h;
}

// One event line after its frame: fills `e`; false when the line is not an event.
bool readEvent(const Reader& in, const std::vector<std::string>& w, Recording::Entry& e) {
    // Needs at least two words; parse() and Replayer::readEntry() both check that first. A known
    // event with bad arguments does not return false but fails with the form expected, so false
    // means just that the word itself is unknown.
    const std::string& what = w[1];
    auto& ev = e.input;
    auto updown = [&](const std::string& s) {
        if (s == "down") return true;
        if (s == "up") return false;
        in.fail(shown(s) + " is not down or up");
    };
    e.kind = Recording::Kind::Input;
    if (what == "down" || what == "move") {
        need(in, w, 4, "FRAME down|move X Y");
        // The event's fields in order are kind, a, b, x, y and down. Which of them carry a value
        // depends on the kind, and Recorder::event() writes the same ones back.
        ev = {what == "down" ? Kind::PointerDown : Kind::PointerMove, 0, 0, in.position(w[2]), in.position(w[3]), what == "down"};
    } else if (what == "up") {
        need(in, w, 2, "FRAME up");
        ev = {Kind::PointerUp};
    } else if (what == "finger") {
        // FRAME finger N down|move X Y | FRAME finger N up: a finger besides the pointer's
        const char* usage = "FRAME finger N down X Y, FRAME finger N move X Y or FRAME finger N up";
        if (w.size() < 4) in.fail(std::string("expected ") + usage);
        // Counting starts at 2 because the first finger is the pointer, which has the plain down,
        // move and up lines.
        const int finger = in.count(w[2], 2, engine::Input::kMaxFingers, "a finger number from 2 to 10");
        if (w[3] == "down" || w[3] == "move") {
            need(in, w, 6, usage);
            ev = {w[3] == "down" ? Kind::FingerDown : Kind::FingerMove, finger, 0, in.position(w[4]), in.position(w[5]), w[3] == "down"};
        } else if (w[3] == "up") {
            need(in, w, 4, usage);
            ev = {Kind::FingerUp, finger};
        } else {
            in.fail(std::string("expected ") + usage);
        }
    } else if (what == "key") {
        need(in, w, 4, "FRAME key down|up NAME");
        auto code = engine::keyFromName(w[3]);
        if (!code) in.fail("no key named " + shown(w[3]));
        ev = {Kind::Key, static_cast<int>(*code), 0, 0, 0, updown(w[2])};
    } else if (what == "mouse") {
        need(in, w, 4, "FRAME mouse down|up right|middle");
        if (w[3] != "right" && w[3] != "middle") in.fail(shown(w[3]) + " is not right or middle");
        ev = {Kind::Mouse, static_cast<int>(w[3] == "right" ? engine::MouseButton::Right : engine::MouseButton::Middle), 0, 0, 0,
              updown(w[2])};
    } else if (what == "pad") {
        // FRAME pad P axis N VALUE | FRAME pad P button down|up N
        if (w.size() < 3) in.fail("expected FRAME pad P axis N VALUE or FRAME pad P button down|up N");
        const int pad = in.count(w[2], 1, engine::kMaxPads, "a pad number from 1 to 8");
        if (w.size() == 6 && w[3] == "axis") {
            // The pad goes into `a`, the axis into `b` and the value into `x`: "12 pad 1 axis 0
            // 0.5" gives a = 1, b = 0, x = 0.5.
            ev = {Kind::PadAxis, pad, in.count(w[4], 0, static_cast<int>(engine::PadAxis::Count) - 1, "a pad axis number"),
                  in.axis(w[5]), 0,   false};
        } else if (w.size() == 6 && w[3] == "button") {
            // Here the state comes before the number: in "12 pad 1 button down 3" the word at 4 is
            // the state and the word at 5 the button.
            ev = {Kind::PadButton, pad, in.count(w[5], 0, static_cast<int>(engine::PadButton::Count) - 1, "a pad button number"), 0, 0,
                  updown(w[4])};
        } else {
            in.fail("expected FRAME pad P axis N VALUE or FRAME pad P button down|up N");
        }
    } else if (what == "axis") {
        need(in, w, 4, "FRAME axis NAME VALUE");
        ev = {Kind::Axis, 0, 0, in.axis(w[3]), 0, false};
        // An axis or button is kept by name and `a` stays 0. Replayer::feed() looks up the number
        // in the input it feeds, so the recording does not depend on how names were numbered in
        // the recorded run.
        e.name = w[2];
    } else if (what == "button") {
        need(in, w, 4, "FRAME button down|up NAME");
        ev = {Kind::Button, 0, 0, 0, 0, updown(w[2])};
        e.name = w[3];
    } else if (what == "release") {
        if (w.size() == 3 && w[2] == "all")
            ev = {Kind::ReleaseAll};
        else if (w.size() == 4 && w[2] == "pad")
            ev = {Kind::ReleasePad, in.count(w[3], 1, engine::kMaxPads, "a pad number from 1 to 8")};
        else
            in.fail("expected FRAME release all or FRAME release pad P");
    } else if (what == "focus" || what == "pause") {
        need(in, w, 3, "FRAME focus|pause true|false");
        e.kind = what == "focus" ? Recording::Kind::Focus : Recording::Kind::Pause;
        e.flag = in.boolean(w[2]);
    } else if (what == "size") {
        need(in, w, 4, "FRAME size W H");
        e.kind = Recording::Kind::Size;
        e.width = in.count(w[2], 1, 16384, "a size of 1..16384 pixels");
        e.height = in.count(w[3], 1, 16384, "a size of 1..16384 pixels");
    } else if (what == "dt") {
        need(in, w, 3, "FRAME dt SECONDS");
        e.kind = Recording::Kind::FrameTime;
        // The checks of --dt: a recording cannot make a run the command line refuses.
        const char* range = "a frame time in seconds above 0 and at most 10 (as --dt takes)";
        e.seconds = in.real(w[2], range);
        // Written as a negated "inside the range" test. Zero is refused and exactly 10 is
        // accepted.
        if (!(e.seconds > 0 && e.seconds <= kMaxFrameSeconds)) in.fail(shown(w[2]) + " is not " + range);
    } else {
        return false;
    }
    return true;
}

} // namespace

// --- the file --------------------------------------------------------------------------------

Recording Recording::load(const std::filesystem::path& file) {
    std::string text;
    try {
        // Regular files only, and at most the size of any other file the game reads.
        text = engine::readFileBytes(file);
    } catch (const engine::FileReadError& e) {
        // Rethrown as a runtime_error with the file's name, the type that parse() throws too, so a
        // caller has one kind of error to catch for both an unreadable and a malformed recording.
        throw std::runtime_error(file.string() + ": cannot be read (" + e.reason() + ")");
    }
    return parse(std::move(text), file.string());
}

// One pass that checks every line and throws at the first bad one. The text is moved into the
// result first and stays there, because the Replayer reads the events from it again; `all` and
// `raw` are views into it, so it must not change during the loop.
Recording Recording::parse(std::string text, const std::string& sourceName) {
    Recording r;
    r.text = std::move(text);
    r.sourceName = sourceName;
    Reader in(sourceName);
    const std::string_view all = r.text;
    std::size_t at = 0;
    std::string_view raw;
    int number = 0;
    bool magic = false, assets = false, ended = false;
    std::uint64_t lastFrame = 0;
    int levels = 0;
    while (nextLine(all, at, raw)) {
        in.at(++number);
        std::vector<std::string> w = in.split(raw);
        // Blank and comment lines still count in the line number, and they may stand before the
        // magic line.
        if (w.empty()) continue;
        if (!magic) {
            if (w.size() != 2 || w[0] != kRecordingMagic)
                in.fail(std::string("not a recording (the first line must be '") + kRecordingMagic + " 1')");
            if (w[1] != std::to_string(kRecordingFormat))
                in.fail("form " + shown(w[1]) + " is not known (this program reads form " + std::to_string(kRecordingFormat) + ")");
            magic = true;
            continue;
        }
        const std::string& head = w[0];
        if (head == "version") {
            need(in, w, 2, "version TEXT");
            r.version = w[1];
        } else if (head == "assets") {
            need(in, w, 2, "assets HASH");
            r.assetsHash = in.hash(w[1]);
            assets = true;
        } else if (head == "seed") {
            need(in, w, 2, "seed N|none");
            // With "none" the seed stays unset, which keeps it apart from a recorded seed of 0.
            if (w[1] != "none") r.seed = in.whole(w[1], "a seed");
        } else if (head == "scene") {
            need(in, w, 2, "scene N");
            // As --scene; whether the assets have it is seen when the run starts (sceneLine).
            r.scene = in.count(w[1], 0, std::numeric_limits<int>::max(), "a scene index (0 or more)");
            r.sceneLine = number;
        } else if (head == "size") {
            need(in, w, 3, "size W H");
            r.width = in.count(w[1], 1, 16384, "a size of 1..16384 pixels");
            r.height = in.count(w[2], 1, 16384, "a size of 1..16384 pixels");
        } else if (head == "mode") {
            // Only written for a challenge run: a recording without it started in the classic mode.
            need(in, w, 2, "mode classic|challenge");
            if (w[1] != "classic" && w[1] != "challenge") in.fail(shown(w[1]) + " is not classic or challenge");
            r.challenge = w[1] == "challenge";
        } else if (head == "page") {
            // Only written by the browser build, whose pause panel has no Quit button.
            need(in, w, 1, "page");
            r.page = true;
        } else if (head == "record") {
            // The stored text as it stands: everything after "record ".
            const std::size_t start = raw.find("record") + 6;
            // Cut from the raw line because split() would lose quotes and the exact blanks. For
            // "record 12 34" the word ends at 6, and skipping one blank leaves "12 34". A bare
            // "record" would start at 7 in a line of 6, where substr throws, hence the min.
            std::string_view value = raw.substr(std::min(raw.size(), start + 1));
            while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.remove_suffix(1);
            // A stored record is a few bytes; a huge one would only cost the store and its reader.
            constexpr std::size_t kLongestRecord = std::size_t{1} << 16;
            if (value.size() > kLongestRecord) in.fail("the stored record is longer than " + std::to_string(kLongestRecord) + " bytes");
            // "none" leaves the record unset, which is different from a record that is present but
            // empty.
            if (value != "none") r.record = std::string(value);
        } else {
            if (w.size() < 2) in.fail("expected FRAME EVENT ARGS");
            // Whatever is not a header name lands here, so a misspelt header is reported as not
            // being a frame number.
            const std::uint64_t frame = in.whole(head, "a frame number");
            if (frame > kMaxRecordedFrames)
                in.fail("frame " + head + " is past the longest run a replay plays (" + std::to_string(kMaxRecordedFrames) + " frames)");
            // The objects line of the end itself is the one thing let through. A header line after
            // the end is caught by the test at the bottom of the loop.
            if (ended && w[1] != "objects") in.fail("nothing may follow the end line");
            // Equal frames are fine, as many events can fall in one frame. The order is needed
            // because feed() stops at the first entry that lies ahead and would hold back an
            // earlier one behind it.
            if (frame < lastFrame) in.fail("frame " + head + " comes after frame " + std::to_string(lastFrame) + " (frames go up)");
            lastFrame = frame;
            if (w[1] == "level" || w[1] == "end") {
                Check c;
                c.frame = frame;
                if (w[1] == "level") {
                    if (w.size() < 3) in.fail("expected FRAME level N transforms HASH ...");
                    c.level = in.count(w[2], 1, 1 << 30, "a level number from 1");
                    // Levels must run 1, 2, 3 without a gap or repeat, so a lost level line shows
                    // up here and not as a puzzling difference during the replay.
                    if (c.level != levels + 1)
                        in.fail("level " + w[2] + " ends after level " + std::to_string(levels) + " (the levels' ends are counted from 1)");
                    ++levels;
                    c.hash = readHash(in, w, 3);
                } else {
                    c.hash = readHash(in, w, 2);
                    // A level's end is taken after its frame ran, so within the run.
                    if (!r.checks.empty() && r.checks.back().frame >= frame)
                        in.fail("the run ends after " + head + " frames, but level " + std::to_string(r.checks.back().level) +
                                " ended after frame " + std::to_string(r.checks.back().frame) + " ran");
                    r.frames = frame;
                    ended = true;
                }
                r.checks.push_back(std::move(c));
            } else if (w[1] == "objects") {
                // The hashes are added to the latest check, so the line has to carry that check's
                // frame. The count must be even: two leading words plus pairs, as in "120 objects
                // Ball HASH" with four.
                if (r.checks.empty() || r.checks.back().frame != frame || (w.size() % 2) != 0)
                    in.fail("expected FRAME objects NAME HASH ... after the level or end line of the same frame");
                for (std::size_t i = 2; i + 1 < w.size(); i += 2) r.checks.back().hash.objects.emplace_back(w[i], in.hash(w[i + 1]));
            } else {
                // Checked here; the replay reads it again from the text when its frame comes.
                Entry e;
                e.frame = frame;
                if (!readEvent(in, w, e)) in.fail("unknown event " + shown(w[1]));
                ++r.events;
            }
            continue;
        }
        // Reached by header lines alone, since the event branch continues the loop. The run's
        // settings must be known before its first event, and a late "size" or "seed" would
        // otherwise quietly replace the one at the start.
        if (r.events > 0 || !r.checks.empty()) in.fail("header line " + shown(head) + " after the events");
    }
    in.at(number);
    // Needed besides the test in the loop: a text that is empty or has just blank and comment
    // lines never gets that far.
    if (!magic) in.fail(std::string("not a recording (the first line must be '") + kRecordingMagic + " 1')");
    if (!assets) in.fail("the assets line is missing");
    if (!ended) in.fail("the end line is missing: the recording was cut short");
    return r;
}

// --- recording -------------------------------------------------------------------------------

Recorder::Recorder(const std::filesystem::path& file, const Recording& h) : file_(file) {
    // An existing file is emptied at once, before anything is recorded. If opening fails the
    // constructor throws, so the destructor does not run and there is no descriptor to close.
    fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) throw std::runtime_error(file.string() + ": cannot be written (" + std::strerror(errno) + ")");
    // The order is free except for the magic line, which parse() wants first. The stored record is
    // written raw, without asWord(), because parse() takes the rest of that line as it stands.
    put(std::string(kRecordingMagic) + " " + std::to_string(kRecordingFormat) + "\n" + "version " + asWord(h.version) + "\n" + "assets " +
        hex(h.assetsHash) + "\n" + "seed " + (h.seed ? std::to_string(*h.seed) : std::string("none")) + "\n" + "scene " +
        std::to_string(h.scene) + "\n" + "size " + std::to_string(h.width) + " " + std::to_string(h.height) + "\n" + "record " +
        (h.record ? *h.record : std::string("none")) + "\n" + (h.challenge ? "mode challenge\n" : "") + (h.page ? "page\n" : ""));
    // Puts the header in the file right away, so a path that can be opened but not written is
    // reported at the start of the run.
    flush();
}

// Writes what is still waiting, but adds no end line: a Recorder destroyed without end() leaves a
// file that parse() refuses as cut short. Lines held by holdEvents() are not written here either.
Recorder::~Recorder() {
    flush();
    if (fd_ >= 0) ::close(fd_);
}

// Callers pass whole lines. flush() depends on that: it cuts a failed file back to the end of the
// last complete buffer, which is then also the end of a line. Text collects up to 64 KiB before it
// is written.
void Recorder::put(const std::string& text) {
    if (failed_) return;
    buffer_ += text;
    if (buffer_.size() >= (std::size_t{1} << 16)) flush();
}

// Writes the waiting lines. At the first failure: one line with the system's reason, the file
// cut back to its last whole line where it can be, and nothing more written.
void Recorder::flush() {
    if (failed_ || fd_ < 0) return;
    std::size_t done = 0;
    while (done < buffer_.size()) {
        // A write may take just part of the buffer, so the loop goes on from `done`. A signal that
        // interrupts it before any byte went out is no failure and the call is repeated.
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The reason is taken first, because later calls such as ftruncate can overwrite
            // errno.
            const std::string reason = n < 0 ? std::strerror(errno) : "nothing was written";
            failed_ = true;
            buffer_.clear();
            buffer_.shrink_to_fit();
            held_.clear();
            // `written_` does not yet include the current buffer. With 1000 bytes written and 100
            // of the next 300 gone out before the error, the file is cut back to 1000.
            if (::ftruncate(fd_, static_cast<off_t>(written_)) != 0) {
                // A device or pipe: what reached it stays.
            }
            engine::log::error(engine::formatText("--record {0}: writing failed after {1} bytes ({2}); recording stopped",
                                                  {file_.string(), std::to_string(written_), reason}));
            return;
        }
        done += static_cast<std::size_t>(n);
    }
    // Raised only once the whole buffer is out; the cut after a failure counts on this.
    written_ += buffer_.size();
    buffer_.clear();
}

// The listeners keep plain pointers to this Recorder and to the input, so detach() has to run
// before either goes away. The frame number is read from the world when an event arrives, not when
// the listener is set. `input` may be null; then only focus and pause are recorded.
void Recorder::attach(engine::World& world, engine::Input* input) {
    world_ = &world;
    if (input) input->setFeedListener([this, input](const engine::Input::Event& e) { event(world_->time().frameCount(), e, *input); });
    world.setLifecycleListener([this](bool pause, bool value) {
        line(world_->time().frameCount(), std::string(pause ? "pause " : "focus ") + (value ? "true" : "false"));
    });
}

// Empty functions replace the listeners, after which no event reaches this Recorder. It writes
// nothing itself; the end line still needs end().
void Recorder::detach(engine::World& world, engine::Input* input) {
    if (input) input->setFeedListener({});
    world.setLifecycleListener({});
}

// The frame number is fixed here, so a held line keeps the frame it came in and not the one in
// which it is released.
void Recorder::line(std::uint64_t frame, const std::string& text) {
    if (failed_) return;
    std::string l = std::to_string(frame) + " " + text + "\n";
    if (hold_)
        held_.push_back(std::move(l));
    else
        put(l);
}

// Each line must read back through readEvent() to the same event, so a change to a form has to be
// made in both. Positions and axis values take 9 digits, enough to restore the float: 0.1f is
// written as 0.100000001.
void Recorder::event(std::uint64_t frame, const engine::Input::Event& e, const engine::Input& input) {
    auto pos = [](float v) { return number(v, 9); };
    const char* ud = e.down ? "down" : "up";
    switch (e.kind) {
    case Kind::PointerDown: line(frame, "down " + pos(e.x) + " " + pos(e.y)); break;
    case Kind::PointerMove: line(frame, "move " + pos(e.x) + " " + pos(e.y)); break;
    case Kind::PointerUp: line(frame, "up"); break;
    case Kind::FingerDown: line(frame, "finger " + std::to_string(e.a) + " down " + pos(e.x) + " " + pos(e.y)); break;
    case Kind::FingerMove: line(frame, "finger " + std::to_string(e.a) + " move " + pos(e.x) + " " + pos(e.y)); break;
    case Kind::FingerUp: line(frame, "finger " + std::to_string(e.a) + " up"); break;
    case Kind::Key: line(frame, std::string("key ") + ud + " " + asWord(engine::keyName(static_cast<engine::KeyCode>(e.a)))); break;
    case Kind::Mouse:
        line(frame, std::string("mouse ") + ud + (e.a == static_cast<int>(engine::MouseButton::Right) ? " right" : " middle"));
        break;
    case Kind::PadAxis: line(frame, "pad " + std::to_string(e.a) + " axis " + std::to_string(e.b) + " " + pos(e.x)); break;
    case Kind::PadButton: line(frame, "pad " + std::to_string(e.a) + " button " + ud + " " + std::to_string(e.b)); break;
    // The name is written, not the number in `e.a`; readEvent() and feed() turn it back into a
    // number for the input that is replayed into.
    case Kind::Axis: line(frame, "axis " + asWord(input.axisName(e.a)) + " " + pos(e.x)); break;
    case Kind::Button: line(frame, std::string("button ") + ud + " " + asWord(input.buttonName(e.a))); break;
    case Kind::ReleaseAll: line(frame, "release all"); break;
    case Kind::ReleasePad: line(frame, "release pad " + std::to_string(e.a)); break;
    }
}

// Writes a line just when the time differs from the last one, so a run at a steady 0.02 needs one
// line. The replay keeps a time until the next dt line. The comparison is exact and 17 digits
// restore the double, as even a last-bit difference could change the simulation.
void Recorder::frameTime(std::uint64_t frame, double seconds) {
    if (seconds == lastSeconds_) return;
    lastSeconds_ = seconds;
    line(frame, "dt " + number(seconds, 17));
}

void Recorder::screenSize(std::uint64_t frame, int width, int height) {
    line(frame, "size " + std::to_string(width) + " " + std::to_string(height));
}

// While held, event lines wait in memory, but check() still writes straight to the buffer. A level
// line for frame 119 can so go ahead of a held event of frame 120, in the rising order parse()
// asks for. Releasing writes the lines in the order they came, through put(), since line() is what
// holds them.
void Recorder::holdEvents(bool hold) {
    hold_ = hold;
    if (hold) return;
    for (const std::string& l : held_) put(l);
    held_.clear();
}

// Both lines go out in one put(), so the objects line directly follows its level line with the
// same frame, as parse() requires. Flushing hands the run up to this level to the system even if
// the program stops before the buffer is full.
void Recorder::check(const Recording::Check& c) {
    const std::string frame = std::to_string(c.frame);
    put(frame + " level " + std::to_string(c.level) + " " + hashText(c.hash) + "\n" + frame + " " + objectsText(c.hash) + "\n");
    flush();
}

void Recorder::end(std::uint64_t frames, const StateHash& hash) {
    // Held events must go out first: parse() accepts no event after the end line.
    holdEvents(false);
    put(std::to_string(frames) + " end " + hashText(hash) + "\n" + std::to_string(frames) + " " + objectsText(hash) + "\n");
    flush();
}

// --- replay ----------------------------------------------------------------------------------

Replayer::Replayer(Recording recording, std::filesystem::path file)
    : r_(std::move(recording)), file_(std::move(file)), width_(r_.width), height_(r_.height) {
    // Reads the first event now, so that `next_` holds the upcoming entry, or nothing when the
    // recording has no events, before feed() is called.
    readEntry();
}

// The text was checked whole when it was read, so a line here reads as it did then.
bool Replayer::readEntry() {
    next_.reset();
    Reader in(r_.sourceName);
    std::string_view raw;
    while (nextLine(r_.text, at_, raw)) {
        in.at(++line_);
        const std::vector<std::string> w = in.split(raw);
        // Header lines, the magic line, and the checks (kept from the first reading) are skipped.
        if (w.size() < 2 || !isFrameNumber(w[0]) || w[1] == "level" || w[1] == "end" || w[1] == "objects") continue;
        Recording::Entry e;
        e.frame = in.whole(w[0], "a frame number");
        if (!readEvent(in, w, e)) in.fail("unknown event " + shown(w[1]));
        next_ = std::move(e);
        return true;
    }
    // No entry is left, so the text's memory is given back. `at_` stays past the end of the now
    // empty text, and a further call just returns false.
    r_.text.clear();
    r_.text.shrink_to_fit();
    return false;
}

// Applies each entry up to and including `frame`, in file order. With entries at 5, 7 and 9, a
// call for 7 applies the first two and leaves 9 waiting. Returns the frame time in force, which
// stays the same until a later dt line changes it.
double Replayer::feed(std::uint64_t frame, engine::Input* input, engine::World& world) {
    while (next_ && next_->frame <= frame) {
        // Moved out before readEntry(), which clears `next_` and fills it with the following
        // entry.
        const Recording::Entry e = std::move(*next_);
        readEntry();
        ++fed_;
        switch (e.kind) {
        case Recording::Kind::Input:
            // Without an input the entry is still used up and counted, so later focus, size and dt
            // entries keep their place.
            if (!input) break;
            if (e.input.kind == Kind::Axis || e.input.kind == Kind::Button) {
                // A copy, because the entry holds a name and the number must be the one this input
                // gives it.
                engine::Input::Event named = e.input;
                named.a = e.input.kind == Kind::Axis ? input->namedAxis(e.name) : input->namedButton(e.name);
                input->feedEvent(named);
            } else {
                input->feedEvent(e.input);
            }
            break;
        case Recording::Kind::Focus: world.dispatchFocus(e.flag); break;
        case Recording::Kind::Pause: world.dispatchPause(e.flag); break;
        // Only noted here. The screen is set once after the loop, so of several sizes in one frame
        // the last one counts.
        case Recording::Kind::Size: width_ = e.width, height_ = e.height; break;
        case Recording::Kind::FrameTime: seconds_ = e.seconds; break;
        }
    }
    // A window the replay plays in keeps the recorded size for the game, whatever it is itself.
    engine::Screen& screen = world.screen();
    if (screen.width() != width_ || screen.height() != height_) screen.setSize(width_, height_);
    return seconds_;
}

// Returns an empty text when the frame agrees with the recording, else a message. To be called for
// each frame that ran: `nextCheck_` moves on only when the frame equals the recorded one. Three
// things can differ: a recorded level end that did not happen, one that happened with other
// hashes, and one the recording does not have.
std::string Replayer::compare(std::uint64_t frame, bool levelEnded, engine::World& world) {
    // The end line's check has level 0 and is left to compareEnd(); here it counts as no level
    // expected.
    const Recording::Check* expected = nextCheck_ < r_.checks.size() && r_.checks[nextCheck_].level > 0 ? &r_.checks[nextCheck_] : nullptr;
    const std::string where = "replay " + file_.string() + ": level ";
    if (expected && expected->frame < frame) // cannot happen: checks are compared frame by frame
        return where + std::to_string(expected->level) + ", frame " + std::to_string(expected->frame) +
               ": the recorded level end did not come";
    if (expected && expected->frame == frame) {
        ++nextCheck_;
        // The world is hashed just on frames where the recording has a level end, so the other
        // frames do not pay for it.
        const std::string diff = hashGameState(world).firstDifference(expected->hash);
        if (!levelEnded)
            return where + std::to_string(expected->level) + ", frame " + std::to_string(frame) +
                   ": the level did not end here as recorded" + (diff.empty() ? std::string() : "; " + diff + " differs first");
        ++levelsChecked_;
        if (!diff.empty())
            return where + std::to_string(expected->level) + ", frame " + std::to_string(frame) + ": " + diff + " differs first";
        return {};
    }
    // No level end is recorded for this frame. The message counts on from those that matched:
    // after two good levels it names level 3.
    if (levelEnded)
        return where + std::to_string(levelsChecked_ + 1) + ", frame " + std::to_string(frame) +
               ": the level ended here, but not in the recording";
    return {};
}

// An empty result means either that the hashes agree or that nothing was compared. A run that
// stopped after another number of frames is not compared, since its state belongs to a different
// moment than the recorded one.
std::string Replayer::compareEnd(std::uint64_t framesRun, engine::World& world) {
    if (r_.checks.empty() || r_.checks.back().level != 0 || framesRun != r_.checks.back().frame) return {};
    const std::string diff = hashGameState(world).firstDifference(r_.checks.back().hash);
    if (diff.empty()) return {};
    return "replay " + file_.string() + ": end of the run, frame " + std::to_string(framesRun) + ": " + diff + " differs first";
}

// Reports the step into the Finish state, not the state itself: for other, Finish, Finish, other,
// Finish it returns true at the second and fifth call. Call it once a frame, as it sees changes
// only between two calls; `last_` is updated on each of them so that the next level's end counts
// again.
bool LevelEndWatch::ended() {
    const int now = static_cast<int>(Vantrel::Bootstrap::GetCurrentGamestate());
    const bool entered = now == static_cast<int>(Vantrel::EGamestate::Finish) && last_ != now;
    last_ = now;
    if (entered) ++levels_;
    return entered;
}

} // namespace ironroad

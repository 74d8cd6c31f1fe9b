/*
 * Turns the command line, or a web page's query string, into one ParsedOptions holding the options
 * and an error or warning text. The kOptions table decides which names exist, whether they take a
 * value and what the help says; applyOption() checks one value and stores it. parse() walks the
 * words through both and stops at the first error, then finishOptions() checks options against
 * each other and fills the defaults that depend on others, so the order on the command line does
 * not matter there. parseQuery() rewrites a query into the same words and hands them to parse().
 * Errors travel as text, where an empty string means success.
 */
#include "app/Options.h"

#include "engine/Log.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

namespace ironroad {
namespace {

// The whole text must be digits: from_chars stops at the first other character, so "12a" is
// refused because ptr falls short of the end, and a number too large for 64 bits sets ec. `out`
// may already hold 12 after refusing "12a", so callers must not use it on false.
bool parseUnsigned(const std::string& s, std::uint64_t& out) {
    if (s.empty() || s[0] == '-' || s[0] == '+') return false;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size();
}

// Both limits must be 0 or more: they are cast to unsigned for the comparison, and a negative one
// would turn into a huge number. `out` keeps its old value on failure.
bool parseInt(const std::string& s, int lo, int hi, int& out) {
    std::uint64_t v = 0;
    if (!parseUnsigned(s, v) || v < static_cast<std::uint64_t>(lo) || v > static_cast<std::uint64_t>(hi)) return false;
    out = static_cast<int>(v);
    return true;
}

// from_chars also reads "inf" and "nan", which is why the result must be finite as well as in
// range. `out` may be overwritten on failure, so pass a local.
bool parseSeconds(const std::string& s, double& out) {
    if (s.empty()) return false;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size() && std::isfinite(out) && out > 0 && out <= kMaxFrameSeconds;
}

// "http://host..." or "https://host..." (the scheme in any case), with something after it.
bool isHttpUrl(const std::string& v) {
    for (std::string scheme : {"http://", "https://"}) {
        if (v.size() <= scheme.size()) continue;
        std::string head = v.substr(0, scheme.size());
        // tolower() is undefined for negative values, hence the unsigned char. Only the copied
        // head is lowered; the URL itself is stored as typed.
        std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (head == scheme) return true;
    }
    return false;
}

// The files the game keeps in the data folder: the stored settings with SQLite's companions
// and the temporary file a first start makes, and the local event file.
const char* const kDataFolderFiles[] = {
    "settings.sqlite3",         "settings.sqlite3-journal", "settings.sqlite3-wal",
    "settings.sqlite3-shm",     "settings.sqlite3.new",     "settings.sqlite3.new-journal",
    "settings.sqlite3.new-wal", "settings.sqlite3.new-shm", "progression.jsonl",
};

// The name of the data folder's file that `target` would write over, or empty. Compared by
// resolved path (links followed, also for a target that does not exist yet) and, for files that
// exist, by identity, so that another spelling or a hard link is caught as well.
std::string dataFolderFileAt(const std::filesystem::path& target, const std::filesystem::path& dataDir) {
    std::error_code ec;
    const std::filesystem::path resolvedTarget = std::filesystem::weakly_canonical(std::filesystem::absolute(target, ec), ec);
    if (ec) return {};
    // The folder is resolved in the same way as the target, so a link or a ".." in either one
    // cannot hide a match.
    const std::filesystem::path folder = std::filesystem::weakly_canonical(std::filesystem::absolute(dataDir, ec), ec);
    if (ec) return {};
    for (const char* name : kDataFolderFiles) {
        const std::filesystem::path file = folder / name;
        // Comparing the text works before either file exists, as on a first start; equivalent()
        // below needs files on disk.
        if (resolvedTarget == file) return name;
        // A separate error code, because a file that is not there makes equivalent() fail. That
        // only means no match for this name, and the loop goes on.
        std::error_code same;
        if (std::filesystem::equivalent(target, file, same) && !same) return name;
    }
    return {};
}

// One row drives the lookup, the rule on values, the suggestions and the help text. The text in
// `value` is shown to the user and is not used for checking.
struct OptionInfo {
    const char* name;
    const char* value; // null: a flag
    const char* help;
    bool valueOptional = false; // a flag that may take a value ("--autoplay", "--autoplay person")
};

// Rows print in this order in the help. Every name must begin with "--", since nearestOption()
// cuts two characters off. A new row also needs a branch in applyOption(), which otherwise accepts
// the name and does nothing, and a place in isFileOption() if it names a file or folder.
const OptionInfo kOptions[] = {
    {"--headless", nullptr, "no window; nothing is drawn unless a screenshot is asked for (then off-screen)"},
    {"--size", "WxH", "window or off-screen size in pixels (default 540x960)"},
    {"--frames", "N", "stop after N frames (exit 0)"},
    {"--dt", "SECONDS", "every frame lasts exactly this long (deterministic runs); default: measured"},
    {"--seed", "N", "seed of the shared random generator"},
    {"--assets", "DIR",
     "the game data folder (default: ../share/ironroad/assets from the executable's folder\n"
     "                            when installed, else the one built with the game)"},
    {"--scene", "N", "the scene index to start with (default 0)"},
    {"--data-dir", "DIR",
     "stored settings, device identifier and local event files\n"
     "                            (default $XDG_DATA_HOME/ironroad, else ~/.local/share/ironroad)"},
    {"--input", "FILE", "scripted input, one event a line: FRAME EVENT ARGS"},
    {"--autoplay", "[PROFILE]",
     "a bot plays the game: perfect (the default) or person (a thumb's aim error,\n"
     "                            human reactions, bursts with lifts)",
     true},
    {"--screenshot", "FILE", "write a PNG of the frame given by --screenshot-frame"},
    {"--screenshot-frame", "N", "the frame (from 1) --screenshot captures (default: the last of --frames, else 1)"},
    {"--log", "FILE", "also write the log there, one plain line per entry"},
    {"--analytics-url", "URL", "replaces the Url of the analytics settings (http:// or https://, ending with /)"},
    {"--progression-to-collector", nullptr, "also send level start, complete and fail events to the analytics Url"},
    {"--validate", nullptr, "check all authored data and print every fault, without playing"},
    {"--bench", nullptr, "print frame-time figures when the run ends"},
    {"--render-scale", "S",
     "draw the 3D scene at S (above 0, at most 1) times the window's pixels and scale it up;\n"
     "                            the UI stays sharp (default 0.5)"},
    {"--levels", "N", "stop once N levels have ended and been restarted (long bot runs)"},
    {"--report-memory", nullptr, "log the resident memory after every restart and at the end"},
    {"--record", "FILE", "write everything that decides the run (a replay file, form in the README)"},
    {"--replay", "FILE", "play a recording back and compare the state at every level's end"},
    {"--print-state", nullptr, "print the game's state hashes when the run ends (determinism checks)"},
    {"--page-ui", nullptr, "lay the UI out as the browser's page does (no Quit button), to compare with the page"},
    {"--version", nullptr, "print the program's version"},
    {"--help", nullptr, "this list (also -h)"},
};

// The match is exact, including case. For "-h" the row of "--help" comes back while the caller
// keeps the name "-h", so applyOption() tests for both.
const OptionInfo* findOption(const std::string& name) {
    if (name == "-h") return findOption("--help");
    for (const OptionInfo& s : kOptions)
        if (name == s.name) return &s;
    return nullptr;
}

// Edits between two names: a letter put in, left out, changed, or two neighbours swapped.
std::size_t editDistance(std::string_view a, std::string_view b) {
    // d[i][j] is the number of edits between the first i letters of `a` and the first j of `b`.
    // The extra row and column stand for the empty prefix, which costs one edit per letter.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The three choices are a letter left out of `a`, one put in, or one changed, the last
            // being free when the letters agree.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // Two swapped neighbours cost one edit instead of two: for "sede" and "seed" the last
            // cell becomes d[2][2] + 1 = 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// The option a misspelled or undashed word most likely meant, or null: the closest name within
// two edits (one for short words, so that "--x" suggests nothing), else the one option the word
// begins. Compared without the dashes, so "-seed" and "seed" find --seed.
const OptionInfo* nearestOption(const std::string& word) {
    // A word of nothing but dashes gives npos; min() turns that into the word's length, so
    // substr() yields an empty view instead of throwing.
    const std::string_view bare = std::string_view(word).substr(std::min(word.find_first_not_of('-'), word.size()));
    if (bare.empty()) return nullptr;
    const std::size_t allowed = bare.size() <= 3 ? 1 : 2;
    const OptionInfo* best = nullptr;
    // Starting one above the limit lets the strict comparison below enforce it: with 2 edits
    // allowed, only distances 0 to 2 beat 3. Among equal distances the earlier row wins.
    std::size_t bestDistance = allowed + 1;
    const OptionInfo* begun = nullptr;
    int begunCount = 0;
    for (const OptionInfo& option : kOptions) {
        const std::string_view name = std::string_view(option.name).substr(2);
        if (const std::size_t d = editDistance(bare, name); d < bestDistance) best = &option, bestDistance = d;
        if (bare.size() >= 3 && name.substr(0, bare.size()) == bare) begun = &option, ++begunCount;
    }
    if (best) return best;
    // A beginning counts only when it is unique: "analytics" finds --analytics-url, while
    // "screens" begins both --screenshot and --screenshot-frame and suggests nothing.
    return begunCount == 1 ? begun : nullptr;
}

// Since options begin with a dash, a word without one is called an argument; both kinds can get a
// suggestion.
std::string unknownWord(const std::string& word) {
    std::string text = word.rfind("-", 0) == 0 ? "unknown option '" : "unexpected argument '";
    text += word;
    text += "'";
    if (const OptionInfo* near = nearestOption(word)) {
        text += " (did you mean ";
        text += near->name;
        text += "?)";
    }
    return text;
}

} // namespace

std::filesystem::path Options::defaultAssetsDir() {
#if !defined(__EMSCRIPTEN__)
    // An installed game (bin/ironroad beside share/ironroad/assets) finds its data wherever the
    // tree was put; a build tree has no such folder and uses the source's.
    std::error_code ec;
    // The link leads to the running executable, so the result does not depend on the current
    // folder. For /opt/x/bin/ironroad the two parent_path() steps give /opt/x. If the link cannot
    // be read, the built-in folder is used.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path installed = exe.parent_path().parent_path() / "share" / "ironroad" / "assets";
        if (std::filesystem::is_directory(installed, ec)) return installed;
    }
#endif
    // The folder is fixed at build time; the browser build has no other default.
    return IRONROAD_DEFAULT_ASSETS;
}

// A variable that is set but empty counts as unset; otherwise the path would become relative to
// the current folder. Nothing is created here, only the path is worked out.
std::filesystem::path Options::defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "ironroad";
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".local" / "share" / "ironroad";
    return std::filesystem::current_path() / "ironroad-data";
}

ParsedOptions Options::parse(int argc, const char* const* argv) {
    std::vector<std::string> args;
    // Starts at 1 because argv[0] is the program's own name.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return parse(args);
}

namespace {

// What parsing carries between options: the options so far, and whether --screenshot-frame was
// given (its default depends on --frames, which may come later).
struct ParseState {
    // Refers to the options inside the result being built, so this state must not outlive that
    // result.
    Options& o;
    bool screenshotFrameGiven = false;
    // Needed because the stored values cannot tell an option left out from one given with its
    // default value.
    std::vector<std::string> given; // option names, as they came
};

// Applies one recognised option with its value ("" for a flag); the error text, or empty.
std::string applyOption(const std::string& name, const std::string& v, ParseState& st) {
    Options& o = st.o;
    // Builds the shared error form, such as "option --dt: '0' is not a frame time...".
    auto bad = [&](const std::string& what) { return "option " + name + ": '" + v + "' is not " + what; };
    // Returns the error text, empty on success, so a branch can return its result directly. An
    // empty path, as from "--log=", is refused because an empty path in the options means not
    // given.
    auto path = [&](std::filesystem::path& out, const char* what) {
        if (v.empty()) return bad(what);
        out = v;
        return std::string();
    };
    std::uint64_t n = 0;
    st.given.push_back(name);
    if (name == "--headless") {
        o.headless = true;
    } else if (name == "--size") {
        // Splits at the first 'x', so "540x960x2" leaves "960x2" as the height, which fails as a
        // number. Width and height are stored only once both are valid.
        auto x = v.find('x');
        int w = 0, h = 0;
        if (x == std::string::npos || !parseInt(v.substr(0, x), 1, 16384, w) || !parseInt(v.substr(x + 1), 1, 16384, h))
            return bad("a size WxH of 1..16384 pixels each (like 540x960)");
        o.width = w, o.height = h;
    } else if (name == "--frames") {
        if (!parseUnsigned(v, n)) return bad("a whole number of frames");
        o.frames = n;
    } else if (name == "--dt") {
        // Parsed into a local so that a refused value never reaches the options.
        double s = 0;
        if (!parseSeconds(v, s)) return bad("a frame time in seconds above 0 and at most 10 (like 0.02)");
        o.dt = s;
    } else if (name == "--seed") {
        if (!parseUnsigned(v, n)) return bad("a whole number from 0 to 18446744073709551615");
        o.seed = n;
    } else if (name == "--assets") {
        return path(o.assetsDir, "a folder");
    } else if (name == "--scene") {
        if (!parseInt(v, 0, std::numeric_limits<int>::max(), o.scene)) return bad("a scene index (0 or more)");
    } else if (name == "--data-dir") {
        return path(o.dataDir, "a folder");
    } else if (name == "--input") {
        return path(o.inputFile, "a file");
    } else if (name == "--autoplay") {
        // The empty value is what parse() passes for a plain "--autoplay".
        if (v.empty() || v == "perfect")
            o.botProfile = BotProfile::Perfect;
        else if (v == "person")
            o.botProfile = BotProfile::Person;
        else
            return bad("a bot profile: perfect or person");
        o.autoplay = true;
    } else if (name == "--screenshot") {
        return path(o.screenshotFile, "a file");
    } else if (name == "--screenshot-frame") {
        if (!parseUnsigned(v, o.screenshotFrame) || o.screenshotFrame == 0) return bad("a frame number from 1");
        st.screenshotFrameGiven = true;
    } else if (name == "--log") {
        return path(o.logFile, "a file");
    } else if (name == "--analytics-url") {
        if (!isHttpUrl(v)) return bad("an http:// or https:// URL");
        o.analyticsUrl = v;
    } else if (name == "--progression-to-collector") {
        o.progressionToCollector = true;
    } else if (name == "--validate") {
        o.validate = true;
    } else if (name == "--bench") {
        o.bench = true;
    } else if (name == "--render-scale") {
        double s = 0;
        auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), s);
        // The range test is written so that NaN fails it too. The last test is on the float that
        // gets stored: 1e-60 is above 0 as a double but becomes 0 as a float, and is refused.
        if (v.empty() || ec != std::errc() || ptr != v.data() + v.size() || !(s > 0 && s <= 1) || !(static_cast<float>(s) > 0))
            return bad("a scale above 0 and at most 1 (like 0.5)");
        o.renderScale = static_cast<float>(s);
    } else if (name == "--levels") {
        if (!parseUnsigned(v, n) || n == 0) return bad("a whole number of levels from 1");
        o.levels = n;
    } else if (name == "--report-memory") {
        o.reportMemory = true;
    } else if (name == "--record") {
        return path(o.recordFile, "a file");
    } else if (name == "--replay") {
        return path(o.replayFile, "a file");
    } else if (name == "--print-state") {
        o.printState = true;
    } else if (name == "--page-ui") {
        o.pageUi = true;
    } else if (name == "--version") {
        o.version = true;
    } else if (name == "--help" || name == "-h") {
        // Help and version only set a flag here. Parsing goes on, so a later bad option still ends
        // in an error.
        o.help = true;
    }
    return {};
}

// Checks between options and the defaults that depend on others; the error text, or empty.
std::string finishOptions(ParseState& st) {
    // Runs once, after all words are applied, because these checks need the final values.
    Options& o = st.o;
    if (st.screenshotFrameGiven && !o.wantsScreenshot()) return "option --screenshot-frame needs --screenshot FILE";
    if (o.wantsScreenshot()) {
        // With --frames 100 the picture is of frame 100, without --frames of frame 1. With
        // --frames 0 it also falls back to 1, which the next check then refuses as past the end.
        if (!st.screenshotFrameGiven) o.screenshotFrame = o.frames && *o.frames > 0 ? *o.frames : 1;
        if (o.frames && o.screenshotFrame > *o.frames)
            return "option --screenshot-frame " + std::to_string(o.screenshotFrame) + " is past --frames " + std::to_string(*o.frames);
    }
    // Looks at the names given, not the values, so even "--scene 0" is refused. The names were
    // split from any "=value" before being recorded, so both spellings are caught.
    if (!o.replayFile.empty()) {
        // The recording decides these; a replay never feeds a second source.
        for (const char* other : {"--record", "--seed", "--dt", "--size", "--scene", "--input", "--autoplay"})
            if (std::find(st.given.begin(), st.given.end(), other) != st.given.end())
                return std::string("option ") + other + " cannot be used with --replay (the recording decides it)";
    }
    if (o.assetsDir.empty()) o.assetsDir = Options::defaultAssetsDir();
    // A replay without --data-dir keeps an empty data folder, and the check on output files below
    // is then skipped.
    if (o.dataDir.empty() && o.replayFile.empty()) o.dataDir = Options::defaultDataDir();
    // Nothing the run writes may land on the player's saves.
    if (!o.dataDir.empty()) {
        // Holds pointers to the paths in the options, paired with the names to use in the error.
        const std::pair<const char*, const std::filesystem::path*> outputs[] = {
            {"--record", &o.recordFile}, {"--log", &o.logFile}, {"--screenshot", &o.screenshotFile}};
        for (const auto& [option, file] : outputs) {
            if (file->empty()) continue;
            if (std::string name = dataFolderFileAt(*file, o.dataDir); !name.empty())
                return std::string("option ") + option + ": '" + file->string() + "' is the data folder's " + name + " (" +
                       o.dataDir.string() + "); writing there would destroy the saved game";
        }
    }
    return {};
}

} // namespace

// The first error ends parsing. The result then still carries the options applied up to that
// point, so callers must look at `error` before using them.
ParsedOptions Options::parse(const std::vector<std::string>& args) {
    ParsedOptions r;
    ParseState st{r.options, false, {}};
    // Captures the result by reference and returns a copy of it with the message set.
    auto fail = [&](std::string message) {
        r.error = std::move(message);
        return r;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        // "--name=value" or "--name value"; flags take no value.
        std::string name = args[i];
        std::optional<std::string> value;
        if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const OptionInfo* option = findOption(name);
        if (!option) return fail(unknownWord(name));
        // An attached value counts even when empty, so "--bench=" is refused like "--bench=1".
        if (!option->value && value) return fail("option " + name + " takes no value");
        // Must come before the branch for required values, because such an option has a `value`
        // text too. In "--autoplay --bench" the second word begins with a dash and stays an option
        // of its own.
        if (option->valueOptional && !value) {
            // No argument is positional, so a following word that is not an option is its value.
            if (i + 1 < args.size() && args[i + 1].rfind("-", 0) != 0) value = args[++i];
        } else if (option->value && !value) {
            // A required value is the next word even if it begins with a dash, so "--seed -1" is
            // reported as a bad number and not as a missing value.
            if (i + 1 >= args.size()) return fail("option " + name + " needs a value (" + option->value + ")");
            value = args[++i];
        }
        if (std::string error = applyOption(name, value ? *value : std::string(), st); !error.empty()) return fail(error);
    }
    if (std::string error = finishOptions(st); !error.empty()) return fail(error);
    return r;
}

std::string Options::helpText() {
    std::ostringstream out;
    out << "Usage: ironroad [options]\n"
           "Plays Ironroad in a window, or headless for tests and bots.\n\nOptions:\n";
    for (const OptionInfo& s : kOptions) {
        std::string left = std::string("  ") + s.name + (s.value ? std::string(" ") + s.value : std::string());
        // Help texts start at column 28, which the continuation lines in kOptions match with their
        // own spaces. "  --progression-to-collector" already fills 28 characters, so it gets two
        // spaces instead and its text starts a little further right.
        if (left.size() < 28)
            left.resize(28, ' ');
        else
            left += "  ";
        out << left << s.help << "\n";
    }
    out << "\nExit codes: 0 done, 1 a fault in the data or the run, 2 bad command line.\n";
    return out.str();
}

namespace {

// Returns 0 to 15, or -1 for any other character, which the decoder takes as a broken escape.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// application/x-www-form-urlencoded: '+' is a space, %XX a byte; false on a broken escape.
bool decodeQueryPart(const std::string& in, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '+') {
            out += ' ';
        } else if (in[i] == '%') {
            // A digit beyond the end counts as -1, so "%" or "%4" at the end of the text fails
            // instead of reading past it.
            const int hi = i + 1 < in.size() ? hexDigit(in[i + 1]) : -1;
            const int lo = i + 2 < in.size() ? hexDigit(in[i + 2]) : -1;
            if (hi < 0 || lo < 0) return false;
            // "%2B" gives 2 * 16 + 11 = 43, a plus sign. Decoded characters are not looked at
            // again, so that plus does not become a space.
            out += static_cast<char>(hi * 16 + lo);
            // Skips the two digits; the loop's own step moves past the '%'.
            i += 2;
        } else {
            out += in[i];
        }
    }
    return true;
}

// The options that name a file or folder the run reads or writes (and --screenshot-frame, which
// only goes with --screenshot).
bool isFileOption(const OptionInfo& option) {
    // A std::string, so that == compares the letters and not two pointers.
    const std::string name = option.name;
    for (const char* file : {"--assets", "--data-dir", "--input", "--screenshot", "--screenshot-frame", "--log", "--record", "--replay"})
        if (name == file) return true;
    return false;
}

} // namespace

// The `leading` words come from the caller and may name files; only the query's are held back.
// They go first, so a value in the query replaces the same option's value in `leading`.
ParsedOptions Options::parseQuery(const std::string& query, const std::vector<std::string>& leading, const std::string& recordingFile) {
    std::vector<std::string> args = leading;
    // Gives a fresh result with only the error: a broken query ends here without parsing the
    // leading words.
    auto fail = [](std::string message) {
        ParsedOptions r;
        r.error = std::move(message);
        return r;
    };
    const std::string text = !query.empty() && query[0] == '?' ? query.substr(1) : query;
    std::string refused; // the file options the query named, quoted
    bool recording = false;
    std::size_t pos = 0;
    // The bound includes the end so that the last part is handled by the same steps. An empty
    // query makes one pass with an empty part, which is skipped.
    while (pos <= text.size()) {
        std::size_t amp = text.find('&', pos);
        if (amp == std::string::npos) amp = text.size();
        const std::string part = text.substr(pos, amp - pos);
        pos = amp + 1;
        if (part.empty()) continue;
        // Parts are split before decoding, so an '&' or '=' written as %26 or %3D stays inside its
        // key or value.
        const std::size_t eq = part.find('=');
        std::string key, value;
        if (!decodeQueryPart(part.substr(0, eq), key) || (eq != std::string::npos && !decodeQueryPart(part.substr(eq + 1), value)))
            return fail("query parameter '" + part + "' has a broken %-escape");
        const std::string name = "--" + key;
        const OptionInfo* option = findOption(name);
        const bool flagValue = eq == std::string::npos || value.empty() || value == "1" || value == "true";
        // Applies only when the caller supplied a file and the value is a plain yes or no.
        // "record=name" falls through to the file options below and is refused. With
        // "record&record=0" nothing is recorded.
        if (key == "record" && !recordingFile.empty() && (flagValue || value == "0" || value == "false")) {
            // The page names the file; the link only says whether to record (its last word wins).
            recording = flagValue;
            continue;
        }
        // Refused names are gathered for a warning instead of an error, so the rest of the link
        // still takes effect.
        if (option && isFileOption(*option)) {
            // A link must not choose what the page reads or writes: a save could be overwritten.
            refused += (refused.empty() ? "'" : ", '") + engine::escapeControl(key) + "'";
            continue;
        }
        // A bare name is enough for the default profile: whatever follows it in the list begins
        // with "--", so parse() does not take it for a profile. A named profile is attached with
        // '='.
        if (option && option->valueOptional) {
            // A flag that may also name a value: "autoplay", "autoplay=1", "autoplay=person".
            if (eq == std::string::npos || value.empty() || value == "1" || value == "true")
                args.push_back(name);
            else if (value != "0" && value != "false")
                args.push_back(name + "=" + value);
            continue;
        }
        // The value is passed as a word of its own, so an '=' or a leading dash inside it stays
        // part of the value.
        if (!option || option->value) {
            // Unknown names and missing values fail in parse() with the command line's words.
            args.push_back(name);
            if (eq != std::string::npos) args.push_back(value);
            continue;
        }
        // 0 and false add nothing. They do not take back a flag already set by the leading words.
        if (flagValue)
            args.push_back(name);
        else if (value != "0" && value != "false")
            return fail("option " + name + ": '" + value + "' is not 1, true, 0 or false (it is a flag)");
    }
    // Added after the loop, once the last "record" has decided. The file name is the caller's,
    // never the link's.
    if (recording) {
        args.push_back("--record");
        args.push_back(recordingFile);
    }
    ParsedOptions r = parse(args);
    // Set after parsing, because parse() builds a new result. It is kept even when that result
    // holds an error, so both can be shown.
    if (!refused.empty())
        r.warning = "query string: " + refused + " ignored: a link may not name files or folders (the page keeps its own data folder)";
    return r;
}

} // namespace ironroad

#pragma once
// The command line of the ironroad executable. Parsing is strict: an unknown option, a missing
// value or a value that is not what the option takes is an error (exit code 2). Every option
// takes its value as the next argument or after '=' ("--frames 100", "--frames=100"); a later
// repeat of an option wins.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ironroad {

/// The longest frame time --dt (and a recording's dt line) may give, in seconds.
inline constexpr double kMaxFrameSeconds = 10;

struct ParsedOptions;

/// Who --autoplay puts at the controls: the sure-handed bot, or one that plays like a person's
/// thumb (aim error, human reactions, bursts with lifts).
enum class BotProfile { Perfect, Person };

struct Options {
    bool headless = false;
    int width = 540;
    int height = 960;
    std::optional<std::uint64_t> frames; ///< stop after this many frames
    std::optional<double> dt;            ///< fixed frame time in seconds; none: measured
    std::optional<std::uint64_t> seed;
    std::filesystem::path assetsDir; ///< filled with the built-in folder by parse()
    int scene = 0;
    /// Filled with the default by parse() when not given; left empty with --replay (the run
    /// then plays in a fresh temporary folder).
    std::filesystem::path dataDir;
    std::filesystem::path inputFile; ///< empty: no scripted input
    bool autoplay = false;
    BotProfile botProfile = BotProfile::Perfect; ///< --autoplay's value
    std::filesystem::path screenshotFile;        ///< empty: no screenshot
    std::uint64_t screenshotFrame = 0;           ///< 1-based frame whose picture is written
    std::filesystem::path logFile;
    std::optional<std::string> analyticsUrl;
    /// Also send level start, complete and fail events to the analytics Url (progression/...).
    bool progressionToCollector = false;
    bool validate = false;
    bool bench = false;
    /// The share of the window's width and height the 3D scene is drawn at, scaled up to it
    /// (the UI stays at full size). The default holds 60 frames a second on phones and on a
    /// software rasterizer at 540x960.
    static constexpr float kDefaultRenderScale = 0.5f;
    float renderScale = kDefaultRenderScale;
    /// Stop once this many levels have ended and been restarted (each restart stores the record).
    std::optional<std::uint64_t> levels;
    /// Log the resident memory ("memory: ...") after every restart and at the end of the run.
    bool reportMemory = false;
    std::filesystem::path recordFile; ///< --record: empty, none
    std::filesystem::path replayFile; ///< --replay: empty, none
    bool help = false;
    bool version = false; ///< --version: print "ironroad <version>" and exit
    /// --print-state: "state after N frames: transforms H health H record H random H" on the
    /// standard output when the run ends, the hashes a recording's end line holds.
    bool printState = false;
    /// --page-ui: the UI as the browser's page has it (no Quit button), so that a desktop run's
    /// state can be compared with the page's.
    bool pageUi = false;

    bool wantsScreenshot() const { return !screenshotFile.empty(); }

    /// Parses argv[1..argc). The data folder defaults to $XDG_DATA_HOME/ironroad, else
    /// $HOME/.local/share/ironroad.
    static ParsedOptions parse(int argc, const char* const* argv);
    static ParsedOptions parse(const std::vector<std::string>& args);
    /// Reads a page's query string ("seed=1&autoplay=1&analytics-url=http%3A%2F%2F...", with
    /// or without its '?') as the command line: each key is an option's name without "--"; a
    /// flag takes no value or 1/true (0/false leaves it off); '+' and %XX are decoded. The
    /// `leading` arguments come first (a later repeat of an option wins). Options that name a
    /// file or folder (assets, data-dir, input, screenshot, screenshot-frame, log, record,
    /// replay) are not taken from a link: they are left out, and `warning` names them. The one
    /// exception is `record` with no value or 1/true when `recordingFile` is given: the run is
    /// recorded into that file (the page's own, offered as a download at the run's end).
    static ParsedOptions parseQuery(const std::string& query, const std::vector<std::string>& leading = {},
                                    const std::string& recordingFile = {});
    /// The text --help prints: every option and the exit codes.
    static std::string helpText();
    /// The installed data, ../share/ironroad/assets from the executable's folder, when it is
    /// there; else the folder the game was built with.
    static std::filesystem::path defaultAssetsDir();
    static std::filesystem::path defaultDataDir();
};

struct ParsedOptions {
    Options options;
    std::string error;   ///< empty when the command line is good
    std::string warning; ///< one line to log when parsing left something out, else empty
    bool ok() const { return error.empty(); }
};

} // namespace ironroad

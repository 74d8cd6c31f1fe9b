#pragma once
// Recordings of runs (--record) and their replay (--replay). A recording holds everything that
// decides a run: the program's version, the hash of the assets folder, the seed, the first
// scene, the screen size, the stored player record the run started from, the frame time of
// every frame, and every event fed to the input layer and every focus and pause change, each
// with the frame that first sees it (whoever fed it: the platform, an input script, the bot).
// At every level's end (the first frame in the Finish state) and at the end of the run it holds
// the hash of the game's state, by part (StateHash.h). The file form is in the README.
//
// A replay feeds the recorded events and frame times instead of the platform, the script and
// the bot, and compares the state at the same points; the first mismatch ends it.

#include "app/StateHash.h"
#include "engine/input/Input.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace ironroad {

inline constexpr int kRecordingFormat = 1;
inline constexpr const char* kRecordingMagic = "ironroad-replay";
/// The longest run a recording may state: 2^22 frames, over 19 hours at 60 frames a second. A
/// recording of play within the size limit of read files holds about as many (a bot run writes
/// some 18 bytes a frame), and a headless replay of that many frames ends in minutes. A frame
/// number past it is refused at its line, so no recording makes a replay run for ever.
inline constexpr std::uint64_t kMaxRecordedFrames = std::uint64_t{1} << 22;

/// The program's version written into recordings.
const char* programVersion();

struct Recording {
    enum class Kind { Input, Focus, Pause, Size, FrameTime };
    struct Entry {
        std::uint64_t frame = 0;
        Kind kind = Kind::Input;
        engine::Input::Event input{engine::Input::EventKind::PointerUp};
        std::string name; ///< named axis or button of an input event
        bool flag = false;
        int width = 0, height = 0;
        double seconds = 0;
    };
    struct Check {
        std::uint64_t frame = 0; ///< the frame after whose run it was taken
        int level = 0;           ///< 1, 2, ... for level ends; 0 for the end of the run
        StateHash hash;
    };

    std::string version;
    std::uint64_t assetsHash = 0;
    std::optional<std::uint64_t> seed;
    int scene = 0;
    int sceneLine = 0; ///< the line of the scene header, for a scene the assets do not have
    int width = 540, height = 960;
    std::optional<std::string> record; ///< the stored "saveKey" text the run started from
    bool challenge = false;            ///< the run started in the challenge mode (header `mode challenge`)
    bool page = false;                 ///< recorded in the browser (header `page`): its UI lacks the Quit button
    std::vector<Check> checks;         ///< level ends in order; the end of the run last
    std::uint64_t frames = 0;          ///< frames run, from the end line (which must be there)
    std::uint64_t events = 0;          ///< event lines (entries), counted when read
    /// The file's text, checked whole by parse. A replay reads its entries from it as it goes,
    /// so a recording of millions of events costs no more memory than its bytes.
    std::string text;
    std::string sourceName;

    /// std::runtime_error "<file>:<line>: <what is wrong>" for an unreadable or malformed file
    /// (a file larger than engine::kMaxReadFileBytes, or not a regular file, is refused unread).
    static Recording load(const std::filesystem::path& file);
    static Recording parse(std::string text, const std::string& sourceName);
};

/// Writes a recording while the run goes.
class Recorder {
public:
    /// Opens the file and writes the header; std::runtime_error naming the file and the
    /// system's reason when it cannot be opened.
    Recorder(const std::filesystem::path& file, const Recording& header);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    /// Listens to the input layer's feeding and the world's focus and pause changes.
    void attach(engine::World& world, engine::Input* input);
    void detach(engine::World& world, engine::Input* input);
    void frameTime(std::uint64_t frame, double seconds);
    void screenSize(std::uint64_t frame, int width, int height);
    /// While a frame runs, events wait and are written after the frame's check, so the file
    /// stays in frame order.
    void holdEvents(bool hold);
    void check(const Recording::Check& check);
    void end(std::uint64_t frames, const StateHash& hash);
    /// A write failed (logged once, with the system's reason, when it happened); nothing more
    /// is written, and the run ends as a fault.
    bool failed() const { return failed_; }

private:
    void event(std::uint64_t frame, const engine::Input::Event& e, const engine::Input& input);
    void line(std::uint64_t frame, const std::string& text);
    void put(const std::string& text);
    void flush();
    std::filesystem::path file_;
    int fd_ = -1;
    std::string buffer_;        // whole lines not yet written
    std::uint64_t written_ = 0; // bytes in the file, every one of them in a whole line
    bool failed_ = false;
    bool hold_ = false;
    std::vector<std::string> held_;
    double lastSeconds_ = -1;
    engine::World* world_ = nullptr;
};

/// Feeds a recording back and compares its checks.
class Replayer {
public:
    Replayer(Recording recording, std::filesystem::path file);
    const Recording& recording() const { return r_; }
    /// Frames the replay runs: the count of the end line.
    std::uint64_t frames() const { return r_.frames; }
    /// Feeds the events of `frame`, sets the screen size; the frame's time.
    double feed(std::uint64_t frame, engine::Input* input, engine::World& world);
    /// After frame `frame` ran: `levelEnded` says whether a level ended in it. The one line of
    /// a mismatch, or "".
    std::string compare(std::uint64_t frame, bool levelEnded, engine::World& world);
    /// At the end of the run after `framesRun` frames; the mismatch line or "".
    std::string compareEnd(std::uint64_t framesRun, engine::World& world);
    int levelsChecked() const { return levelsChecked_; }
    /// Entries fed so far.
    std::uint64_t fed() const { return fed_; }

private:
    bool readEntry(); // the next entry of the text into next_; false past the last
    Recording r_;
    std::filesystem::path file_;
    std::size_t at_ = 0;                   // where the text is read from
    int line_ = 0;                         // the number of the line read last
    std::optional<Recording::Entry> next_; // the next entry to feed
    std::size_t nextCheck_ = 0;            // next level check
    double seconds_ = 0.02;
    int width_, height_;
    int levelsChecked_ = 0;
    std::uint64_t fed_ = 0;
};

/// Watches for the start of a level's end: the first frame in the Finish state.
class LevelEndWatch {
public:
    /// True when the game entered Finish in the frame that just ran.
    bool ended();
    int levels() const { return levels_; }

private:
    int last_ = 0;
    int levels_ = 0;
};

} // namespace ironroad

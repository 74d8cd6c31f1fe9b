#pragma once
// The ironroad executable: sets up the log, the data folder, the world and its modules, opens
// the window (or, headless, an off-screen context only when a screenshot is asked for), loads
// the first scene and runs the frame loop.
//
// One frame of the loop:
//   1. window events -> the display (resize, close) and the input layer
//   2. the scripted input of --input for this frame (frames count from 0); with --replay the
//      recorded events and frame time instead (and nothing of the window's events is fed)
//   3. World::runFrame(dt): dt is --dt, else the measured time since the last frame
//      (rendering is on in a window, and headless only in the frame of --screenshot-frame)
//   4. with --record or --replay: a level that ended in the frame (Replay.h) is recorded or
//      compared; the screenshot, in its frame; then the window shows the frame
// The loop ends when the window closes, the world asks to quit (the pause panel's Quit, or
// Escape outside a fight: World::requestQuit), --frames frames have run, or (headless with a
// screenshot and no --frames) once the screenshot is written.
//
// Exit codes: 0 done, 1 a fault in the data or the run (the one line saying so is on standard
// error and in the log), 2 bad command line.

#include "app/FrameTimes.h"
#include "app/Options.h"
#include "app/Replay.h"
#include "engine/input/InputScript.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace engine {
class Display;
class LogSink;
class Input;
class RenderTarget;
class SdlInput;
class Renderer;
class World;
} // namespace engine

namespace ironroad {

/// What the frame loop draws into: the window, or an off-screen target for a headless screenshot
/// (both absent in a plain headless run). Outlives the world, which owns the GPU objects.
struct Surfaces {
    std::unique_ptr<engine::Display> display;
    std::unique_ptr<engine::RenderTarget> offscreenTarget;
    /// The window's events for the input layer (pads, fingers); closed before the display.
    std::unique_ptr<engine::SdlInput> events;
    bool windowed = false;
    Surfaces();
    ~Surfaces();
    Surfaces(Surfaces&&) noexcept;
};

/// The frame loop of one run, a frame at a time, so that a host that owns the loop (the
/// browser's animation frames) can drive it as well as a plain `while`.
class FrameLoop {
public:
    /// `replay`: the recording to play instead of the platform's events, the script and the bot.
    FrameLoop(const Options& options, engine::World& world, Surfaces& surfaces, Replayer* replay = nullptr);
    ~FrameLoop();
    /// Modules, scripted input, the bot, the first scene; an exit code other than 0 stops the run.
    int start();
    /// One frame (steps 1-4 above); false once the run should end.
    bool step();
    /// The run's closing checks and figures; the exit code.
    int finish();

private:
    using Clock = std::chrono::steady_clock;
    bool pollWindowEvents(); ///< false when the window asked to quit
    bool countRestarts();    ///< false when --levels restarts have happened
    void startRecording();
    bool checkLevelEnd(); ///< records or compares a level's end; false on a mismatch

    const Options& o_;
    engine::World& world_;
    Surfaces& surfaces_;
    engine::Renderer* renderer_ = nullptr;
    engine::Input* input_ = nullptr;
    std::optional<engine::InputScript> script_;
    FrameTimes frameMs_; ///< per-frame cost for --bench, in fixed memory
    Clock::time_point last_;
    std::uint64_t frame_ = 0;       ///< frames run so far
    std::uint64_t levelsEnded_ = 0; ///< restarts: every scene load after the first
    bool failed_ = false;
    std::unique_ptr<Recorder> recorder_;
    Replayer* replay_ = nullptr;
    LevelEndWatch levelEnds_;
    int recordedWidth_ = 0, recordedHeight_ = 0;
};

class Application {
public:
    static constexpr int kDone = 0;
    static constexpr int kFault = 1;
    static constexpr int kBadCommandLine = 2;

    /// Parses the command line and runs; the process's exit code.
    static int main(int argc, const char* const* argv);

    explicit Application(Options options);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    /// Runs to the end; the exit code.
    int run();

    // The same run with its frames driven by a host that owns the loop (the browser's animation
    // frames): start(), then frame() until it returns false. Whichever returns false has ended
    // the run (world torn down, log sinks removed); exitCode() then holds its code.
    /// Sets up and loads the first scene; false when the run is already over (--validate, a fault).
    bool start();
    /// One frame; false once the run has ended.
    bool frame();
    int exitCode() const { return code_; }
    /// The run's world from start() until the run ends; null otherwise.
    engine::World* world() const;

private:
    struct Running;
    int setUp(); ///< kRunning when the frames may start; else the exit code
    void end(int code);
    bool prepareFolders() const;              ///< the assets folder exists; the data folder is made
    bool openDisplay(Surfaces& out) const;    ///< window or off-screen target, as the options ask
    int validate(engine::World& world) const; ///< --validate: every fault on standard output
    /// --replay: reads the recording, refuses one made with other assets, takes its seed, size
    /// and scene, and a fresh data folder when none is given.
    bool prepareReplay(std::optional<Replayer>& out);
    Options options_;
    std::filesystem::path temporaryDataDir_; ///< made for a replay, removed at the end
    std::unique_ptr<Running> running_;
    std::shared_ptr<engine::LogSink> console_, file_;
    int code_ = kDone;
};

} // namespace ironroad

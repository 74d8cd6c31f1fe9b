#pragma once
// The ironroad executable: sets up the log, the data folder, the world and its modules, opens
// the window (or, headless, an off-screen context only when a screenshot is asked for), loads
// the first scene and runs the frame loop.
//
// One frame of the loop:
//   1. window events -> the display (resize, close, Escape) and the input layer
//   2. the scripted input of --input for this frame (frames count from 0)
//   3. World::runFrame(dt): dt is --dt, else the measured time since the last frame
//      (rendering is on in a window, and headless only in the frame of --screenshot-frame)
//   4. the screenshot, in its frame; then the window shows the frame
// The loop ends when the window closes, Escape is pressed, --frames frames have run, or (headless
// with a screenshot and no --frames) once the screenshot is written.
//
// Exit codes: 0 done, 1 a fault in the data or the run (the one line saying so is on standard
// error and in the log), 2 bad command line.

#include "app/Options.h"

namespace ironroad {

class Application {
public:
    static constexpr int kDone = 0;
    static constexpr int kFault = 1;
    static constexpr int kBadCommandLine = 2;

    /// Parses the command line and runs; the process's exit code.
    static int main(int argc, const char* const* argv);

    explicit Application(Options options) : options_(std::move(options)) {}
    /// Runs to the end; the exit code.
    int run();

private:
    int runChecked();
    Options options_;
};

} // namespace ironroad

#pragma once
// The one way tests start the built executable through a shell: its arguments quoted, its
// output and error streams kept, SDL's off-screen video driver unless it runs inside another
// command (a virtual X server). The soak's GameRun (soak/GameRun.h) is for runs that need a
// wall-clock limit, a step in the child or resource limits.
//
//   auto r = ironroad::testing::runGame({"--headless", "--frames", "10"});
//   EXPECT_EQ(r.code, 0) << r.err;
//
// Needs IRONROAD_BINARY, defined for every test program.

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ironroad::testing {

/// The text as one single-quoted shell word.
inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

/// A whole file's text ("" when it cannot be read).
inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> nonEmptyLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) lines.push_back(l);
    return lines;
}

struct GameCommand {
    std::vector<std::string> args; ///< each given as one word
    std::string shellArgs;         ///< appended as written, after `args` (already shell words)
    std::string env;               ///< "NAME=value ..." put before the executable
    std::string wrapper;           ///< a command the executable runs inside ("xvfb-run -a "), else off-screen
    std::filesystem::path cwd;     ///< where it runs; empty: the test's folder
    std::filesystem::path binary;  ///< another copy of the executable; empty: the built one
};

struct GameOutcome {
    int code = -1; ///< the exit code; -1 when it did not exit normally
    std::string out, err;
    std::vector<std::string> errLines() const { return nonEmptyLines(err); }
    /// The "[error]" lines of the log.
    std::vector<std::string> errors() const {
        std::vector<std::string> kept;
        for (std::string& l : errLines())
            if (l.rfind("[error]", 0) == 0) kept.push_back(std::move(l));
        return kept;
    }
};

inline GameOutcome runGame(const GameCommand& c) {
    static std::atomic<int> runs{0};
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("ironroad_run_" + std::to_string(::getpid()) + "_" + std::to_string(runs++));
    const std::filesystem::path outFile = base.string() + ".out", errFile = base.string() + ".err";
    bool usesGl = !c.wrapper.empty() || c.shellArgs.find("--screenshot") != std::string::npos;
    for (const std::string& a : c.args) usesGl = usesGl || a == "--screenshot";
    std::string cmd;
    // Appended piece by piece: GCC 12 at -O3 warns falsely on a literal plus a temporary string.
    if (!c.cwd.empty()) {
        cmd += "cd ";
        cmd += quote(c.cwd.string());
        cmd += " && ";
    }
    if (c.wrapper.empty()) cmd += "SDL_VIDEODRIVER=offscreen ";
    // Mesa's llvmpipe leaves one small block that the leak checker of sanitizer builds cannot
    // attribute (its frame lies in no loaded module), so leak checks stay on only without GL.
    if (usesGl) cmd += "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" ";
    cmd += "XDG_RUNTIME_DIR=/tmp ";
    if (!c.env.empty()) cmd += c.env + " ";
    cmd += c.wrapper;
    cmd += quote(c.binary.empty() ? std::string(IRONROAD_BINARY) : c.binary.string());
    for (const std::string& a : c.args) {
        cmd += ' ';
        cmd += quote(a);
    }
    if (!c.shellArgs.empty()) {
        cmd += ' ';
        cmd += c.shellArgs;
    }
    cmd += " >";
    cmd += quote(outFile.string());
    cmd += " 2>";
    cmd += quote(errFile.string());
    const int status = std::system(cmd.c_str());
    GameOutcome r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(outFile);
    r.err = slurp(errFile);
    std::error_code ec;
    std::filesystem::remove(outFile, ec);
    std::filesystem::remove(errFile, ec);
    return r;
}

/// The executable with these arguments alone.
inline GameOutcome runGame(std::vector<std::string> args) {
    GameCommand c;
    c.args = std::move(args);
    return runGame(c);
}

} // namespace ironroad::testing

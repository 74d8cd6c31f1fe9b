#pragma once
// Runs the built ironroad executable as a child process for the soak and fault tests: its
// standard output and error go to one file, a wall-clock limit kills a run that hangs, and an
// optional step runs in the child just before the executable starts (a resource limit, another
// user). Also reads what a run left behind: the stored settings and the progression events.
// Header only: the soak and the fault tests share it.

#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ironroad::testing {

/// The bot's long headless run that the soak and the fault runs share: `levels` levels at 0.02 s a
/// frame from `seed`, at most five game minutes a level (a frame cap in case the bot stops
/// finishing levels), the resident memory logged after every restart, in the data folder `data`.
inline std::vector<std::string> botLevelsRunArgs(const std::string& seed, int levels, const std::filesystem::path& data) {
    return {"--headless",
            "--autoplay",
            "--dt",
            "0.02",
            "--seed",
            seed,
            "--levels",
            std::to_string(levels),
            "--frames",
            std::to_string(levels * 15000),
            "--report-memory",
            "--data-dir",
            data.string()};
}

struct GameRunResult {
    int exitCode = -1;     ///< the executable's exit code; -1 when it was killed or crashed
    int signal = 0;        ///< the signal that ended it, if any
    bool timedOut = false; ///< killed by the wall-clock limit
    double seconds = 0;    ///< wall-clock time of the run
    std::string output;    ///< standard output and error together

    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::istringstream in(output);
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    /// Lines holding `fragment`.
    std::vector<std::string> linesWith(const std::string& fragment) const {
        std::vector<std::string> out;
        for (auto& l : lines())
            if (l.find(fragment) != std::string::npos) out.push_back(l);
        return out;
    }
    bool contains(const std::string& fragment) const { return output.find(fragment) != std::string::npos; }
    /// What a failed expectation prints: the exit and the last lines of the output.
    std::string summary(std::size_t lastLines = 30) const {
        std::ostringstream s;
        s << "exit " << exitCode << (signal ? " signal " + std::to_string(signal) : "") << (timedOut ? " (timed out)" : "") << " after "
          << seconds << " s; last lines:\n";
        auto all = lines();
        for (std::size_t i = all.size() > lastLines ? all.size() - lastLines : 0; i < all.size(); ++i) s << "  " << all[i] << "\n";
        return s.str();
    }
};

class GameRun {
public:
    /// The executable, its arguments, extra environment ("NAME=value") and the wall-clock limit.
    std::string binary = IRONROAD_BINARY;
    std::vector<std::string> args;
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "XDG_RUNTIME_DIR=/tmp"};
    std::chrono::seconds limit{600};
    /// Runs in the child after fork, before exec: async-signal-safe calls only. False aborts the run.
    std::function<bool()> inChild;
    /// Where the output goes (kept for a failure's report).
    std::filesystem::path outputFile;

    GameRunResult run() const {
        if (outputFile.empty()) throw std::logic_error("GameRun: no output file");
        std::vector<std::string> argStore = {binary};
        argStore.insert(argStore.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argStore) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const std::string out = outputFile.string();
        // The environment is built before fork: the child may only make async-signal-safe calls.
        std::vector<std::string> envStore;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            bool replaced = false;
            for (auto& extra : env)
                if (entry.substr(0, entry.find('=') + 1) == extra.substr(0, extra.find('=') + 1)) replaced = true;
            if (!replaced) envStore.push_back(entry);
        }
        envStore.insert(envStore.end(), env.begin(), env.end());
        std::vector<char*> envp;
        for (auto& e : envStore) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);

        auto started = std::chrono::steady_clock::now();
        pid_t pid = ::fork();
        if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
        if (pid == 0) {
            int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) ::_exit(126);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::close(fd);
            ::setpgid(0, 0);
            if (inChild && !inChild()) ::_exit(125);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        GameRunResult r;
        int status = 0;
        for (;;) {
            pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) break;
            if (done < 0 && errno != EINTR) throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
            if (std::chrono::steady_clock::now() - started > limit) {
                ::kill(-pid, SIGKILL);
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                r.timedOut = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
        std::ifstream in(outputFile, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        r.output = text.str();
        return r;
    }
};

/// The text stored under `key` in a settings database, read without changing the file; nothing
/// when the key is absent. Throws std::runtime_error naming the file when it cannot be read.
inline std::optional<std::string> storedSetting(const std::filesystem::path& database, const std::string& key) {
    std::string uri = "file:" + database.string() + "?mode=ro";
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    auto fail = [&](const std::string& what) {
        std::string msg = database.string() + ": " + what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        throw std::runtime_error(msg);
    };
    if (rc != SQLITE_OK) fail("cannot open");
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?1", -1, &st, nullptr);
    if (rc != SQLITE_OK) fail("cannot query");
    sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    rc = sqlite3_step(st);
    std::optional<std::string> value;
    if (rc == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        value = t ? reinterpret_cast<const char*>(t) : "";
    } else if (rc != SQLITE_DONE) {
        sqlite3_finalize(st);
        fail("cannot read");
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
}

/// The level of a stored player record text ({"Level":N}); -1 when it names none.
inline int storedLevel(const std::optional<std::string>& text) {
    if (!text) return -1;
    auto at = text->find("\"Level\":");
    if (at == std::string::npos) return -1;
    return std::atoi(text->c_str() + at + 8);
}

/// Progression events of a data folder's progression.jsonl with this status ("start", "complete", "fail").
inline int progressionEvents(const std::filesystem::path& dataDir, const std::string& status) {
    std::ifstream in(dataDir / "progression.jsonl");
    int n = 0;
    const std::string wanted = "\"status\":\"" + status + "\"";
    for (std::string l; std::getline(in, l);)
        if (l.find(wanted) != std::string::npos) ++n;
    return n;
}

/// A fresh folder for one test's data and output (removed by the caller).
inline std::filesystem::path freshFolder(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("ironroad_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace ironroad::testing

/*
 * Records progression events in the log and, when a data folder is known, as lines appended to a
 * file. The log line is written before any file work, so a disk fault costs only the file copy.
 * Each event opens and closes the file itself; the failing_ flag is what carries over between
 * events, to keep a lasting fault from filling the log.
 */
#include "analytics/LocalProgressionAnalytics.h"

#include "engine/Log.h"
#include "engine/World.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace ironroad {

void LocalProgressionAnalytics::initialize() { engine::log::info("Game analytics initialized"); }

std::string LocalProgressionAnalytics::eventLine(GAProgressionStatus status, const std::string& progression) {
    nlohmann::ordered_json line; // keeps "status" before "progression"
    line["status"] = progressionStatusName(status);
    line["progression"] = progression;
    // The indent of -1 keeps the object on one line, as a file with one record per line needs. The
    // replace handler puts a substitute character in place of invalid UTF-8, where the default
    // would throw.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void LocalProgressionAnalytics::addProgressionEvent(GAProgressionStatus status, const std::string& progression) {
    if (status == GAProgressionStatus::Undefined) {
        engine::log::warning("Game analytics: progression event with an undefined status ignored");
        return;
    }
    const std::string line = eventLine(status, progression);
    engine::log::info("Game analytics progression event " + line);

    // Works on a copy: dataDir_ stays empty, so the next event asks the world again.
    std::filesystem::path dir = dataDir_;
    if (dir.empty())
        if (engine::World* world = engine::World::currentOrNull()) dir = world->config().dataDir;
    if (dir.empty()) return; // no data folder: the log line above is the record

    std::error_code ec;
    // A folder that already exists is no error, and the error_code form reports faults without
    // throwing.
    std::filesystem::create_directories(dir, ec);
    if (ec) return failed("cannot create the data folder " + dir.string() + ": " + ec.message());
    const std::filesystem::path file = dir / FileName;
    std::FILE* out = std::fopen(file.c_str(), "ab");
    if (!out) return failed("cannot open " + file.string() + ": " + std::strerror(errno));
    const std::string text = line + "\n";
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // A short fwrite may only fill the buffer; flushing makes a fault such as a full disk show up
    // here.
    const bool flushed = std::fflush(out) == 0;
    // Saved before fclose, which may change errno.
    const int writeErrno = errno;
    // Runs whatever happened above, so the handle is released on the failure path too.
    const bool closed = std::fclose(out) == 0;
    if (!written || !flushed || !closed) return failed("writing " + file.string() + " failed: " + std::strerror(writeErrno));
    if (failing_) engine::log::info("Game analytics: writing " + file.string() + " works again");
    failing_ = false;
}

void LocalProgressionAnalytics::failed(const std::string& what) {
    // Every event of a failing spell would meet the same fault: one line for them all.
    if (!failing_) engine::log::error("Game analytics: " + what + "; the events are logged only until writing works again");
    failing_ = true;
}

} // namespace ironroad

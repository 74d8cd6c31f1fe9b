#pragma once
// The executable's run inside the test's own process, as main would run it after a fresh start,
// for fault tests that must act between two of the game's steps (on a log line) or count what
// happens inside it (SQLite's file system swapped for a test one).

#include "app/Application.h"
#include "app/Options.h"
#include "analytics/TessavoAnalytics.h"
#include "engine/Log.h"
#include "framework/Bootstrap.h"
#include "soak/GameRun.h"

#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ironroad::testing {

// Collects the log as the console shows it and hands every line to a callback (called on the
// game's thread with the log locked: it must not log).
class WatchingSink final : public engine::LogSink {
public:
    explicit WatchingSink(std::function<void(std::string_view)> onLine) : onLine_(std::move(onLine)) {}
    void write(engine::LogLevel level, std::string_view message) override {
        {
            std::lock_guard lock(mutex_);
            text_ += "[" + std::string(engine::logLevelName(level)) + "] " + std::string(message) + "\n";
        }
        if (onLine_) onLine_(message);
    }
    std::string text() const {
        std::lock_guard lock(mutex_);
        return text_;
    }

private:
    std::function<void(std::string_view)> onLine_;
    mutable std::mutex mutex_;
    std::string text_;
};

/// The run with `args`; `onLine` sees every log line as it is written.
inline GameRunResult runInProcess(const std::vector<std::string>& args, std::function<void(std::string_view)> onLine) {
    ironroad::ParsedOptions parsed = ironroad::Options::parse(args);
    if (!parsed.ok()) throw std::runtime_error(parsed.error);
    Vantrel::Bootstrap::ResetRegistry();
    Tessavo::TessavoAnalytics::Reset();
    auto sink = std::make_shared<WatchingSink>(std::move(onLine));
    engine::log::addSink(sink);
    GameRunResult r;
    r.exitCode = ironroad::Application(parsed.options).run();
    engine::log::removeSink(sink);
    r.output = sink->text();
    return r;
}

} // namespace ironroad::testing

#pragma once
// The log: plain text lines with a level, written to every attached sink.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };
const char* logLevelName(LogLevel level); // "info", "warning", "error"

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(LogLevel level, std::string_view message) = 0;
};

/// "[warning] text" lines to standard error.
class ConsoleLogSink final : public LogSink {
public:
    void write(LogLevel level, std::string_view message) override;
};

/// One plain line per entry (the message alone), flushed at once so a crash loses nothing.
class FileLogSink final : public LogSink {
public:
    /// Throws std::runtime_error naming the file when it cannot be opened.
    explicit FileLogSink(const std::string& path);
    ~FileLogSink() override;
    void write(LogLevel level, std::string_view message) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// Keeps every entry in memory: for tests.
class MemoryLogSink final : public LogSink {
public:
    struct Entry {
        LogLevel level;
        std::string message;
    };
    void write(LogLevel level, std::string_view message) override;
    std::vector<Entry> entries() const;
    std::vector<std::string> messages() const;
    bool contains(std::string_view fragment) const;
    std::size_t count(std::string_view fragment) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

namespace log {
void addSink(std::shared_ptr<LogSink> sink);
void removeSink(const std::shared_ptr<LogSink>& sink);
void write(LogLevel level, std::string_view message);
inline void info(std::string_view m) { write(LogLevel::Info, m); }
inline void warning(std::string_view m) { write(LogLevel::Warning, m); }
inline void error(std::string_view m) { write(LogLevel::Error, m); }
} // namespace log

/// Outside text made safe to echo into the log and a terminal: control characters (below 0x20,
/// and DEL) become \n, \r, \t or \xHH, and a backslash becomes \\, so a value read from a file or a
/// link can neither forge log lines nor send escape sequences. Other bytes pass unchanged.
std::string escapeControl(std::string_view text);

/// Replaces {0}, {1}, ... in `pattern` with the arguments (already text).
std::string formatText(std::string_view pattern, std::initializer_list<std::string_view> args);

} // namespace engine

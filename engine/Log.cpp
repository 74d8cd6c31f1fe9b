/*
 * Delivers each message to the attached sinks in the order they were added, and holds the sinks
 * themselves (standard error, an appended file, memory) and two text helpers. log::write keeps the
 * list's lock while it calls the sinks, so a sink's write must not call back into the log
 * functions: the mutex is not recursive. The sinks lock for themselves as well, since they can
 * also be used directly, without passing through the list.
 */
#include "engine/Log.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>

namespace engine {

const char* logLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "info";
}

void ConsoleLogSink::write(LogLevel level, std::string_view message) {
    // One buffer for every line (grown to the longest), so writing a line does not allocate.
    static std::mutex mutex;
    // Shared by all ConsoleLogSink objects, the temporary in log::write included, so the mutex has
    // to be static too.
    static std::string line;
    std::lock_guard lock(mutex);
    line.clear();
    line += '[';
    line += logLevelName(level);
    line += "] ";
    line += message;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

struct FileLogSink::Impl {
    std::FILE* file = nullptr;
    std::mutex mutex;
};

FileLogSink::FileLogSink(const std::string& path) : impl_(std::make_unique<Impl>()) {
    impl_->file = std::fopen(path.c_str(), "a");
    // Throwing here means no sink exists without an open file, so write needs no null check.
    if (!impl_->file) throw std::runtime_error("cannot open the log file " + path + " for writing");
}

FileLogSink::~FileLogSink() {
    if (impl_->file) std::fclose(impl_->file);
}

void FileLogSink::write(LogLevel, std::string_view message) {
    std::lock_guard lock(impl_->mutex);
    std::fwrite(message.data(), 1, message.size(), impl_->file);
    std::fputc('\n', impl_->file);
    std::fflush(impl_->file);
}

void MemoryLogSink::write(LogLevel level, std::string_view message) {
    std::lock_guard lock(mutex_);
    entries_.push_back({level, std::string(message)});
}

// Returns a copy: a reference would be read after the lock is gone.
std::vector<MemoryLogSink::Entry> MemoryLogSink::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<std::string> MemoryLogSink::messages() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (auto& e : entries_) out.push_back(e.message);
    return out;
}

// Takes no lock itself, because count does and a second lock on the same thread would deadlock.
bool MemoryLogSink::contains(std::string_view fragment) const { return count(fragment) > 0; }

// Counts entries, not occurrences: "aa" counts once for "a". An empty fragment matches every
// entry.
std::size_t MemoryLogSink::count(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.message.find(fragment) != std::string::npos; }));
}

void MemoryLogSink::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

namespace {
struct Sinks {
    std::mutex mutex;
    std::vector<std::shared_ptr<LogSink>> list;
};
// Built on first use, so logging during another file's static initialisation finds a ready list.
Sinks& sinks() {
    static Sinks s;
    return s;
}
} // namespace

namespace log {

// A sink added twice gets each message twice.
void addSink(std::shared_ptr<LogSink> sink) {
    if (!sink) return;
    auto& s = sinks();
    std::lock_guard lock(s.mutex);
    s.list.push_back(std::move(sink));
}

// Drops every occurrence of the sink. Once this returns, no log::write is still calling it, as
// both hold the same lock.
void removeSink(const std::shared_ptr<LogSink>& sink) {
    auto& s = sinks();
    std::lock_guard lock(s.mutex);
    std::erase(s.list, sink);
}

void write(LogLevel level, std::string_view message) {
    auto& s = sinks();
    std::lock_guard lock(s.mutex);
    if (s.list.empty()) {
        // Nothing attached yet: warnings and errors still reach a human.
        if (level != LogLevel::Info) ConsoleLogSink().write(level, message);
        return;
    }
    for (auto& sink : s.list) sink->write(level, message);
}

} // namespace log

std::string escapeControl(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the < 0x20 test,
        // escaping UTF-8 text.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            // Two digits, high half first: byte 0x1b gives 1 and 11, so \x1b.
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

// Makes a single pass, so braces inside an inserted argument are not expanded again.
std::string formatText(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '{') {
            std::size_t close = pattern.find('}', i + 1);
            if (close != std::string_view::npos && close > i + 1) {
                std::string_view digits = pattern.substr(i + 1, close - i - 1);
                bool allDigits = std::all_of(digits.begin(), digits.end(), [](char d) { return d >= '0' && d <= '9'; });
                // At most five digits, so the index cannot overflow.
                if (allDigits && digits.size() < 6) {
                    std::size_t index = 0;
                    for (char d : digits) index = index * 10 + static_cast<std::size_t>(d - '0');
                    if (index < args.size()) {
                        out += *(args.begin() + index);
                        // Lands on the closing brace and the loop's ++i steps past it: in "a{0}b",
                        // i goes from 1 to 3, then 4.
                        i = close;
                        continue;
                    }
                }
            }
        }
        // Placeholders that fail a test stay as written: "{}", "{x}", or "{7}" with two arguments.
        out += c;
    }
    return out;
}

} // namespace engine

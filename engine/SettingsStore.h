#pragma once
// Stored settings: a persistent map of text keys to text values in one SQLite database
// (table settings(key TEXT PRIMARY KEY, value TEXT NOT NULL)). Every write is its own committed
// transaction. A database that cannot be opened or is corrupt is reported in one log line
// naming the file; the store then keeps values in memory for the rest of the run and never
// overwrites the file it could not read. A file that can be read but not written (read-only
// file or folder) is read as it stands and its writes are refused, reported once.
//
// Writes never wait, so a save never holds up a frame: a write that finds the database locked
// by another program (or fails otherwise: full disk, I/O error) returns at once. get() always
// sees the newest set() or remove(), stored or not; what could not be stored stays pending and
// is tried again by every later set(), remove() and flush(), and once more by close() with a
// short bounded wait. The log gets one line when writing starts failing and one when it works
// again, not one per attempt.
//
// A database file deleted or replaced while the game runs is noticed by the next set(), remove()
// or flush(): one log line, and a new file is made and given every value held in memory.
//
// Durability: WAL journal with synchronous=FULL: a set() that returned true is on disk, and a
// crash mid-write leaves the previous value. Values are mirrored in memory, so get() is cheap.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace engine {

class SettingsStore {
public:
    SettingsStore();
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    /// Opens (creating the folder and file when missing). False, with a log line, on failure.
    bool open(const std::filesystem::path& file);
    void close();
    bool isPersistent() const; ///< true while backed by the database
    const std::filesystem::path& file() const { return file_; }

    std::optional<std::string> get(const std::string& key) const;
    bool has(const std::string& key) const;
    /// Sets the value in memory at once, then writes and commits it together with every value
    /// still pending, without waiting. True when all of them are on disk; false when the write
    /// failed: the value stays pending (get() returns it) until a later write succeeds. In
    /// memory mode (no file, or a file that could not be opened) it always succeeds.
    bool set(const std::string& key, const std::string& value);
    /// Like set(): removed from memory at once, from the file now or with a later write. False
    /// when the key was absent or the removal is still pending.
    bool remove(const std::string& key);
    /// Tries the pending writes again, without waiting; true when none is left.
    bool flush();
    /// True while some set() or remove() has not reached the file.
    bool hasPending() const;

private:
    /// When the open file is gone (deleted, or its path names another file now), opens the path
    /// afresh and writes every value in memory into it; false when that did not work.
    bool recreateIfGone();

    struct Impl;
    class Opener;
    std::unique_ptr<Impl> impl_;
    std::filesystem::path file_;
};

} // namespace engine

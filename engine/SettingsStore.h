#pragma once
// Stored settings: a persistent map of text keys to text values in one SQLite database
// (table settings(key TEXT PRIMARY KEY, value TEXT NOT NULL)). Every write is its own committed
// transaction. A database that cannot be opened or is corrupt is reported in one log line
// naming the file; the store then keeps values in memory for the rest of the run and never
// overwrites the file it could not read. A file that can be read but not written (read-only
// file or folder) is read as it stands and every set() fails with a log line.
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
    bool isPersistent() const;  ///< true while backed by the database
    const std::filesystem::path& file() const { return file_; }

    std::optional<std::string> get(const std::string& key) const;
    bool has(const std::string& key) const;
    /// Writes and commits; false (with a log line) when the write failed, the old value is kept.
    /// In memory mode (no file, or a file that could not be opened) it always succeeds.
    bool set(const std::string& key, const std::string& value);
    bool remove(const std::string& key);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::filesystem::path file_;
};

} // namespace engine

#pragma once
// A SQLite file system for fault tests: the default one with every write failing as a full disk
// would (SQLITE_FULL, "database or disk is full") while failing() is on. Installed as the default
// file system of the process, so the game's stored settings open through it unchanged; removed
// by the destructor. Reads, syncs and locks pass through; the sleeps SQLite takes while it waits
// for another connection's lock are counted, so a test can tell a write that waited.

#include <sqlite3.h>

#include <atomic>

namespace ironroad::testing {

class FailingVfs {
public:
    FailingVfs();
    ~FailingVfs();
    FailingVfs(const FailingVfs&) = delete;
    FailingVfs& operator=(const FailingVfs&) = delete;

    void setFailing(bool on) { failing_.store(on); }
    bool failing() const { return failing_.load(); }
    /// Writes refused since construction.
    int refusedWrites() const { return refused_.load(); }
    /// Sleeps SQLite took since construction (each a step of waiting for a busy lock).
    int sleeps() const { return sleeps_.load(); }

    /// The record SQLite allocates per open file (ours, then the real file system's).
    struct File;

private:
    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags);
    static int write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset);
    static int sleep(sqlite3_vfs* vfs, int microseconds);

    sqlite3_vfs vfs_{};
    sqlite3_vfs* real_ = nullptr;
    sqlite3_io_methods methods_{};
    bool methodsReady_ = false;
    std::atomic<bool> failing_{false};
    std::atomic<int> refused_{0};
    std::atomic<int> sleeps_{0};
};

} // namespace ironroad::testing

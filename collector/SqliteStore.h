#pragma once
// The default store: one SQLite file in WAL mode. Also the spool of the ClickHouse store:
// rows that could not be sent wait here, in order, as JSON lines.

#include "collector/Store.h"

#include <filesystem>
#include <memory>
#include <mutex>

struct sqlite3;

namespace collector {

class SqliteDb {
public:
    /// Opens (and on first start makes) the file; throws std::runtime_error naming it.
    explicit SqliteDb(const std::filesystem::path& file);
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    bool write(const Batch& batch, std::size_t& ignored, std::string& error);
    Facts facts();

    struct SpoolRow {
        std::int64_t id = 0;
        std::string table;
        std::string row;
    };
    bool spoolPush(const std::vector<std::pair<std::string, std::string>>& rows, std::string& error);
    std::vector<SpoolRow> spoolPeek(int limit);
    bool spoolDrop(std::int64_t upToId);
    std::int64_t spoolCount();

private:
    std::mutex mutex_; // the writer's connection (and the spool's)
    sqlite3* db_ = nullptr;
    // The summary reads on a connection of its own, so that a long read never holds up a
    // batch: WAL lets it read while the writer writes.
    std::mutex readMutex_;
    sqlite3* reader_ = nullptr;
    std::filesystem::path file_;
};

class SqliteStore : public Store {
public:
    explicit SqliteStore(const std::filesystem::path& file) : db_(file), file_(file) {}
    bool write(const Batch& batch, std::size_t& ignored, std::string& error) override { return db_.write(batch, ignored, error); }
    Facts facts() override { return db_.facts(); }
    std::string describe() const override { return "sqlite " + file_.string(); }

private:
    SqliteDb db_;
    std::filesystem::path file_;
};

} // namespace collector

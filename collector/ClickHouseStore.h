#pragma once
// Stores batches in ClickHouse over its HTTP interface. The query text is always fixed; the
// values travel in the body as JSONEachRow. While ClickHouse cannot be reached, batches go to
// the local spool (SQLite) and are sent from it in order once it answers again.

#include "collector/SqliteStore.h"

#include <atomic>
#include <chrono>
#include <optional>

namespace collector {

struct ClickHouseTarget {
    std::string host;
    int port = 8123;
    std::string database;
    /// clickhouse://HOST:PORT/DB; nothing when the text is not of that form.
    static std::optional<ClickHouseTarget> parse(const std::string& url);
};

class ClickHouseStore : public Store {
public:
    /// Makes the database's tables when ClickHouse answers; a spool file in any case.
    ClickHouseStore(ClickHouseTarget target, const std::filesystem::path& spoolFile);
    bool write(const Batch& batch, std::size_t& ignored, std::string& error) override;
    Facts facts() override;
    std::int64_t spooled() override { return spooled_.load(); }
    void idle() override;
    std::string describe() const override;

    /// Sends one statement (body) and gives the answer; nothing on failure, with `error` set.
    std::optional<std::string> query(const std::string& sql, std::string& error, const std::string& insertBody = {},
                                     bool withDatabase = true) const;

private:
    bool ensureSchema(std::string& error);
    bool send(const std::vector<SqliteDb::SpoolRow>& rows, std::string& error);
    bool drain(std::string& error);

    ClickHouseTarget target_;
    SqliteDb spool_;
    std::atomic<std::int64_t> spooled_{0};
    bool schemaMade_ = false;
    bool away_ = false;                                   // last attempt failed: say so once, and again once it is back
    std::chrono::steady_clock::time_point lastFailure_{}; // drains are tried at most once a second while away
};

/// The tables' DDL as kept in the repository.
extern const char* const kClickHouseSchema;

} // namespace collector

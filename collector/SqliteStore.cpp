/*
 * Keeps session and progression events in one SQLite file, answers the grouped counts behind the
 * summary, and holds a queue of rows waiting to be sent elsewhere. Writes and the queue share one
 * connection under one mutex, while the summary reads through a second, read-only connection under
 * another. Each changing batch runs as a single transaction whose failure comes back as false plus
 * a message, whereas the read methods let exceptions through. The queue is worked by pushing rows,
 * peeking at the oldest, then dropping up to the last id handled.
 */
#include "collector/SqliteStore.h"

#include <sqlite3.h>

#include <stdexcept>

namespace collector {

namespace {

/// A prepared statement, finalised on scope exit. Values are always bound, never written into SQL.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        // The destructor does not run when this throws, which leaks nothing because SQLite sets
        // the statement to null when preparing fails.
        if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Statement() { (void)sqlite3_finalize(st_); } // repeats the last step's code, which step() checked
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& bind(int i, std::int64_t v) { return check(sqlite3_bind_int64(st_, i, v)); }
    // The length is passed explicitly, so a zero byte inside the text does not cut it short.
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the string need not outlive the call.
    Statement& bind(int i, const std::string& v) {
        return check(sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    }
    /// True while a row is there; throws on an error.
    bool step() {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(sqlite3_errmsg(db_));
    }
    /// Ready for the next row; only called after a step that worked, so a failure is the statement's own.
    void reset() {
        // SQLite refuses new values on a statement that has been stepped but not reset, so this
        // must come before the next bind. Clearing the bindings as well means a parameter someone
        // forgets to bind becomes NULL instead of repeating the previous row's value.
        check(sqlite3_reset(st_));
        check(sqlite3_clear_bindings(st_));
    }
    std::int64_t integer(int col) const { return sqlite3_column_int64(st_, col); }
    std::string text(int col) const {
        // The text is fetched before its byte count, because fetching may convert the value and
        // the count must describe the converted form. NULL becomes an empty string.
        const unsigned char* t = sqlite3_column_text(st_, col);
        return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(st_, col))) : std::string();
    }

private:
    Statement& check(int rc) {
        if (rc != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
        return *this;
    }

    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

// Runs all statements in the text in order and stops at the first that fails. SQLite allocates the
// message, so it is copied and then freed before the throw.
void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw std::runtime_error(msg);
    }
}

// Runs on every open, so each statement must be harmless on a file that already has the tables.
// The UNIQUE keys leave out received, skew and day: an event sent twice arrives at two different
// times and must still count as the same one. AUTOINCREMENT keeps a spool id from being used again
// after its row is deleted.
constexpr const char* kSchema = R"(
PRAGMA journal_mode = WAL;
PRAGMA synchronous = NORMAL;
CREATE TABLE IF NOT EXISTS events (
  app TEXT NOT NULL, device TEXT NOT NULL, t INTEGER NOT NULL, len INTEGER NOT NULL, level INTEGER NOT NULL,
  received INTEGER NOT NULL, skew INTEGER NOT NULL, day INTEGER NOT NULL,
  UNIQUE (app, device, t, len, level));
CREATE TABLE IF NOT EXISTS progression (
  app TEXT NOT NULL, device TEXT NOT NULL, t INTEGER NOT NULL, status TEXT NOT NULL, level INTEGER NOT NULL,
  received INTEGER NOT NULL, skew INTEGER NOT NULL,
  UNIQUE (app, device, t, status, level));
CREATE TABLE IF NOT EXISTS spool (id INTEGER PRIMARY KEY AUTOINCREMENT, tbl TEXT NOT NULL, row TEXT NOT NULL);
)";

// Runs `body` in one write transaction: committed whole, or rolled back with the error (naming
// the file) when a statement fails.
template <class Body> bool inTransaction(sqlite3* db, const std::filesystem::path& file, std::string& error, Body&& body) {
    try {
        // IMMEDIATE takes the write lock at the start, so a wait for another writer happens here
        // and not halfway through the body.
        exec(db, "BEGIN IMMEDIATE");
        try {
            body();
            // The commit sits inside the inner try, so one that fails is rolled back like a failed
            // statement.
            exec(db, "COMMIT");
        } catch (const std::exception& e) {
            // A failed rollback leaves the transaction open, and the next BEGIN says so.
            if (sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK)
                throw std::runtime_error(std::string(e.what()) + " (and the rollback failed: " + sqlite3_errmsg(db) + ")");
            throw;
        }
    } catch (const std::exception& e) {
        error = file.string() + ": " + e.what();
        return false;
    }
    return true;
}

} // namespace

// Opens the writer first, since it creates the file and its tables and a read-only connection
// could do neither. The destructor does not run when a constructor throws, so each failure path
// closes by hand whatever is open by then. NOMUTEX turns off SQLite's own locking per connection,
// so db_ may only be used under mutex_ and reader_ under readMutex_.
SqliteDb::SqliteDb(const std::filesystem::path& file) : file_(file) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails, and it carries the
        // message. It is null only when memory ran out, and closing null does nothing.
        std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error(file.string() + ": cannot open: " + msg);
    }
    try {
        if (sqlite3_busy_timeout(db_, 5000) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
        exec(db_, kSchema);
    } catch (const std::exception& e) {
        sqlite3_close(db_);
        throw std::runtime_error(file.string() + ": " + e.what());
    }
    if (sqlite3_open_v2(file.c_str(), &reader_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        std::string msg = reader_ ? sqlite3_errmsg(reader_) : "out of memory";
        sqlite3_close(reader_);
        sqlite3_close(db_);
        throw std::runtime_error(file.string() + ": cannot open for reading: " + msg);
    }
    if (sqlite3_busy_timeout(reader_, 5000) != SQLITE_OK) {
        std::string msg = sqlite3_errmsg(reader_);
        sqlite3_close(reader_);
        sqlite3_close(db_);
        throw std::runtime_error(file.string() + ": " + msg);
    }
}

SqliteDb::~SqliteDb() {
    sqlite3_close(reader_);
    sqlite3_close(db_);
}

// Stores events and progressions in one transaction, so a failure in the second loop also takes
// back the events of the first. Both statements are finalised when the body returns, before the
// COMMIT.
bool SqliteDb::write(const Batch& batch, std::size_t& ignored, std::string& error) {
    std::lock_guard lock(mutex_);
    ignored = 0;
    return inTransaction(db_, file_, error, [&] {
        Statement ev(
            db_, "INSERT OR IGNORE INTO events (app, device, t, len, level, received, skew, day) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        for (const Event& e : batch.events) {
            ev.bind(1, e.app)
                .bind(2, e.device)
                .bind(3, e.t)
                .bind(4, e.len)
                .bind(5, e.level)
                .bind(6, e.received)
                .bind(7, e.skew)
                .bind(8, dayOf(e.when()));
            ev.step();
            // OR IGNORE skips a row whose key exists without an error, so zero changed rows is the
            // only sign of a duplicate. It has to be read before the next insert overwrites it.
            // With three events of which one is already stored, ignored ends at 1; a repeat within
            // the same batch counts too. Progression duplicates are dropped without being counted.
            if (sqlite3_changes(db_) == 0) ++ignored;
            ev.reset();
        }
        Statement pr(
            db_, "INSERT OR IGNORE INTO progression (app, device, t, status, level, received, skew) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        for (const Progression& g : batch.progressions) {
            pr.bind(1, g.app).bind(2, g.device).bind(3, g.t).bind(4, g.status).bind(5, g.level).bind(6, g.received).bind(7, g.skew);
            pr.step();
            pr.reset();
        }
    });
}

Facts SqliteDb::facts() {
    std::lock_guard lock(readMutex_);
    Facts f;
    // One snapshot for all the queries, so that the figures agree with each other.
    exec(reader_, "BEGIN");
    // Ends the snapshot on return and also when a query throws. Each statement below lives in its
    // own block, so it is finalised before this runs.
    struct End {
        sqlite3* db;
        // A read-only snapshot has nothing to lose; a COMMIT that fails there would leave it open,
        // so it is rolled back instead and the next BEGIN starts clean.
        ~End() {
            if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
                (void)sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    } end{reader_};
    {
        Statement st(reader_, "SELECT device, day, COUNT(*) FROM events GROUP BY device, day ORDER BY device, day");
        while (st.step()) f.deviceDays.push_back({st.text(0), st.integer(1), st.integer(2)});
    }
    {
        Statement st(reader_, "SELECT len, COUNT(*) FROM events GROUP BY len");
        while (st.step()) f.lengths[static_cast<int>(st.integer(0))] = st.integer(1);
    }
    {
        Statement st(reader_, "SELECT app, COUNT(*) FROM events GROUP BY app");
        while (st.step()) f.apps[st.text(0)] = st.integer(1);
    }
    {
        // MAX and SUM give NULL over an empty table, which COALESCE turns into 0. The comparison
        // yields 0 or 1 per row, so skews of 0, 40 and -3 sum to 2.
        Statement st(reader_, "SELECT COALESCE(MAX(received), 0), COALESCE(SUM(skew != 0), 0) FROM events");
        if (st.step()) f.lastEvent = st.integer(0), f.skewed = st.integer(1);
    }
    {
        // Five events of one level and status from two devices give {5, 2}.
        Statement st(reader_, "SELECT level, status, COUNT(*), COUNT(DISTINCT device) FROM progression GROUP BY level, status");
        while (st.step()) f.progression[{st.integer(0), st.text(1)}] = {st.integer(2), st.integer(3)};
    }
    return f;
}

// All rows are queued or none, and their ids grow in the order of the vector, which is the order
// spoolPeek returns them in.
bool SqliteDb::spoolPush(const std::vector<std::pair<std::string, std::string>>& rows, std::string& error) {
    std::lock_guard lock(mutex_);
    return inTransaction(db_, file_, error, [&] {
        Statement st(db_, "INSERT INTO spool (tbl, row) VALUES (?1, ?2)");
        for (const auto& [table, row] : rows) {
            st.bind(1, table).bind(2, row);
            st.step();
            st.reset();
        }
    });
}

// Rows stay in the table until spoolDrop is called, so a caller that stops between the two sees
// them again.
std::vector<SqliteDb::SpoolRow> SqliteDb::spoolPeek(int limit) {
    std::lock_guard lock(mutex_);
    std::vector<SpoolRow> out;
    Statement st(db_, "SELECT id, tbl, row FROM spool ORDER BY id LIMIT ?1");
    st.bind(1, limit);
    while (st.step()) out.push_back({st.integer(0), st.text(1), st.text(2)});
    return out;
}

// Deletes by id and not by count, so rows pushed since the peek survive: with ids 4, 5 and 6 and
// upToId 5, row 6 stays. It returns true even when nothing matched.
bool SqliteDb::spoolDrop(std::int64_t upToId) {
    std::lock_guard lock(mutex_);
    try {
        Statement st(db_, "DELETE FROM spool WHERE id <= ?1");
        st.bind(1, upToId);
        st.step();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

std::int64_t SqliteDb::spoolCount() {
    std::lock_guard lock(mutex_);
    Statement st(db_, "SELECT COUNT(*) FROM spool");
    return st.step() ? st.integer(0) : 0;
}

} // namespace collector

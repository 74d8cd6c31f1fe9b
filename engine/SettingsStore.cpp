#include "engine/SettingsStore.h"

#include "engine/Log.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <system_error>

namespace engine {

// Durability: WAL with synchronous=FULL. A commit is on disk when set() returns (about 0.3 ms,
// and the game writes rarely), and a crash mid-write leaves the previous value intact.
//
// No busy wait once open: a write that meets another program's lock fails at once and stays
// pending, so a frame that saves is never held up for the lock's length. Opening (before the
// first frame) and the last try in close() may wait this long for a lock.
namespace {
constexpr int kOpenAndCloseWaitMs = 250;
} // namespace

struct SettingsStore::Impl {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    bool readOnly = false;
    std::map<std::string, std::string> values; // the newest values: the table plus what is pending
    // Changes not yet in the file, by key: the value to store, or nothing for a removal.
    std::map<std::string, std::optional<std::string>> pending;
    bool failing = false; // the latest write failed (reported once, until one works again)
    // The open database file as this store found it: a descriptor of its own (its link count
    // drops to 0 when the file is deleted) and the identity its path named.
    int fileFd = -1;
    dev_t fileDev = 0;
    ino_t fileIno = 0;

    void watchFile(const std::string& file) {
        forgetFile();
        fileFd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fileFd >= 0 && ::fstat(fileFd, &st) == 0) {
            fileDev = st.st_dev;
            fileIno = st.st_ino;
        } else {
            forgetFile();
        }
    }
    void forgetFile() {
        if (fileFd >= 0) ::close(fileFd);
        fileFd = -1;
    }
    /// True when the file written to is no longer the one its path names: deleted (no link is
    /// left) or replaced. Writes into it would reach nothing that a later start reads.
    bool fileGone(const std::string& file) const {
        if (fileFd < 0) return false;
        struct stat held {
        }, named{};
        if (::fstat(fileFd, &held) == 0 && held.st_nlink == 0) return true;
        if (::stat(file.c_str(), &named) != 0) return errno == ENOENT || errno == ENOTDIR;
        return named.st_dev != fileDev || named.st_ino != fileIno;
    }

    void finalize() {
        // finalize() repeats the code of the statement's last step, which write() has reported.
        if (upsert) (void)sqlite3_finalize(upsert);
        if (erase) (void)sqlite3_finalize(erase);
        upsert = erase = nullptr;
        if (db) {
            int rc = sqlite3_close(db);
            if (rc != SQLITE_OK) log::warning(std::string("settings store: closing the database failed: ") + sqlite3_errstr(rc));
        }
        db = nullptr;
    }

    /// One upsert (or delete, for no value) committed; false with SQLite's text on failure.
    bool write(const std::string& key, const std::optional<std::string>& value, std::string& why) {
        sqlite3_stmt* st = value ? upsert : erase;
        int rc = sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (rc == SQLITE_OK && value) rc = sqlite3_bind_text(st, 2, value->data(), static_cast<int>(value->size()), SQLITE_TRANSIENT);
        if (rc == SQLITE_OK) rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) why = sqlite3_errmsg(db);
        // After a failed step reset() repeats its code; after one that worked, a failure here
        // leaves the statement unusable for the next write, which must not pass as stored.
        const int resetRc = sqlite3_reset(st);
        const int clearRc = sqlite3_clear_bindings(st);
        if (rc == SQLITE_DONE && (resetRc != SQLITE_OK || clearRc != SQLITE_OK)) {
            rc = resetRc != SQLITE_OK ? resetRc : clearRc;
            why = sqlite3_errstr(rc);
        }
        return rc == SQLITE_DONE;
    }

    /// Writes the pending changes until one fails (the others would meet the same lock or full
    /// disk); true when none is left. Logs the change between failing and working only.
    bool flush(const std::string& file) {
        while (!pending.empty()) {
            auto it = pending.begin();
            std::string why;
            if (!write(it->first, it->second, why)) {
                if (!failing)
                    log::error("settings store " + file + ": '" + it->first + "' was not " + (it->second ? "stored" : "removed") + " (" +
                               why + "); the newest values are kept in memory and written by the next save that works");
                failing = true;
                return false;
            }
            pending.erase(it);
        }
        if (failing) log::info("settings store " + file + ": writing works again; every value kept in memory is stored");
        failing = false;
        return true;
    }

    /// A change refused by a read-only database: kept in memory for the run, reported once.
    bool refuse(const std::string& file, const std::string& key, const char* what) {
        if (!failing)
            log::error("settings store " + file + ": '" + key + "' was not " + what +
                       " (the database is read-only); changes are kept in memory for this run only");
        failing = true;
        return false;
    }
};

namespace {
std::string errorText(sqlite3* db, int rc) { return db ? std::string(sqlite3_errmsg(db)) : std::string(sqlite3_errstr(rc)); }

/// Runs one statement with no result rows; false (and the message) on failure.
bool exec(sqlite3* db, const char* sql, std::string& error) {
    char* msg = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        error = msg ? msg : sqlite3_errstr(rc);
        sqlite3_free(msg);
        return false;
    }
    return true;
}

/// First column of the first row of a query as text.
bool queryText(sqlite3* db, const char* sql, std::string& out, std::string& error) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
    }
    rc = sqlite3_step(st);
    bool ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
    if (rc == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        out = t ? reinterpret_cast<const char*>(t) : "";
    } else if (!ok) {
        error = sqlite3_errmsg(db);
    }
    (void)sqlite3_finalize(st); // repeats the step's code, checked above
    return ok;
}
} // namespace

SettingsStore::SettingsStore() : impl_(std::make_unique<Impl>()) {}

SettingsStore::~SettingsStore() { close(); }

void SettingsStore::close() {
    Impl& m = *impl_;
    if (m.db && !m.readOnly && !m.pending.empty()) {
        // The last chance for what the lock or the disk refused so far: wait a little for it.
        if (const int rc = sqlite3_busy_timeout(m.db, kOpenAndCloseWaitMs); rc != SQLITE_OK)
            log::warning("settings store " + file_.string() + ": no wait for the lock at closing (" + sqlite3_errstr(rc) + ")");
        if (!m.flush(file_.string())) {
            std::string keys;
            for (const auto& [key, value] : m.pending) keys += (keys.empty() ? "'" : ", '") + key + "'";
            log::error("settings store " + file_.string() + ": closed with changes that could not be written, lost: " + keys);
        }
    }
    m.finalize();
    m.forgetFile();
    m.readOnly = false;
    m.pending.clear();
    m.failing = false;
}

bool SettingsStore::isPersistent() const { return impl_->db != nullptr; }

namespace {
/// "file:" URI of a path with the characters URIs reserve escaped.
std::string fileUri(const std::string& path, const char* query) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (c == '?' || c == '#' || c == '%' || c < 0x20 || c >= 0x7f) {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri + query;
}

bool isCorruption(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}
} // namespace

// The steps of opening, each returning false once the store has fallen back to memory (or,
// for a file we may only read, once it has been opened read-only instead).
class SettingsStore::Opener {
public:
    Opener(Impl& m, const std::filesystem::path& file) : m_(m), file_(file), name_(file.string()) {}

    bool run() {
        std::error_code ec;
        existed_ = std::filesystem::exists(file_, ec);
        if (file_.has_parent_path() && !existed_) {
            std::filesystem::create_directories(file_.parent_path(), ec);
            if (ec) return fallBack("cannot be created (" + ec.message() + ")");
        }
        if (!existed_ && createFresh()) existed_ = true;
        int rc = sqlite3_open_v2(name_.c_str(), &m_.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) return cannotWrite("cannot be opened", errorText(m_.db, rc));
        if ((rc = sqlite3_extended_result_codes(m_.db, 1)) != SQLITE_OK ||
            (rc = sqlite3_busy_timeout(m_.db, kOpenAndCloseWaitMs)) != SQLITE_OK)
            return fallBack("cannot be set up (" + errorText(m_.db, rc) + ")");
        if (sqlite3_db_readonly(m_.db, "main") == 1) return openReadOnly("the file is read-only");
        if (!checkIntegrity()) return false;
        if (!setUpTable()) return false;
        std::string why;
        if (loadAll(why) != SQLITE_OK) return fallBack("is unreadable (" + why + ")");
        if (!prepareWrites()) return false;
        // Once open a locked write fails at once rather than holding up a frame.
        if ((rc = sqlite3_busy_timeout(m_.db, 0)) != SQLITE_OK) return fallBack("cannot be set up (" + errorText(m_.db, rc) + ")");
        m_.watchFile(name_);
        return true;
    }

private:
    bool fallBack(const std::string& why) {
        m_.finalize();
        m_.values.clear();
        log::error("settings store " + name_ + " " + why + "; settings are kept in memory for this run and the file is left as it is");
        return false;
    }

    /// A step that needs write access failed: an existing file is still read as it stands.
    bool cannotWrite(const std::string& what, const std::string& why) {
        if (existed_) return openReadOnly(why);
        return fallBack(what + " (" + why + ")");
    }

    /// Reads every row; rc of the failing call (SQLITE_OK when all went well) and its message.
    int loadAll(std::string& why) {
        sqlite3_stmt* all = nullptr;
        int rc = sqlite3_prepare_v2(m_.db, "SELECT key, value FROM settings", -1, &all, nullptr);
        if (rc != SQLITE_OK) {
            why = sqlite3_errmsg(m_.db);
            return rc;
        }
        while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
            auto k = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
            auto v = reinterpret_cast<const char*>(sqlite3_column_text(all, 1));
            m_.values[k ? k : ""] = v ? v : "";
        }
        if (rc != SQLITE_DONE) why = sqlite3_errmsg(m_.db);
        (void)sqlite3_finalize(all); // repeats the last step's code, checked above
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    /// A file we may read but not write (read-only folder or file): read it as it stands, so no
    /// key is lost, and refuse writes. immutable=1 needs no -wal/-shm files beside it.
    bool openReadOnly(const std::string& whyNotWritable) {
        m_.finalize();
        m_.values.clear();
        const std::string uri = fileUri(name_, "?mode=ro&immutable=1");
        int rc = sqlite3_open_v2(uri.c_str(), &m_.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc != SQLITE_OK) return fallBack("cannot be opened (" + errorText(m_.db, rc) + ")");
        std::string result, error;
        if (!queryText(m_.db, "PRAGMA quick_check", result, error)) return fallBack("is unreadable (" + error + ")");
        if (result != "ok") return fallBack("is corrupt (integrity check: " + result + ")");
        std::string why;
        rc = loadAll(why);
        if (rc != SQLITE_OK && why.find("no such table") == std::string::npos) return fallBack("is unreadable (" + why + ")");
        m_.readOnly = true;
        log::error("settings store " + name_ + " cannot be written (" + whyNotWritable +
                   "); its settings are read but changes will not be stored");
        return true;
    }

    /// Garbage bytes fail here with "file is not a database"; damaged pages fail the check.
    bool checkIntegrity() {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(m_.db, "PRAGMA quick_check", -1, &st, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(st);
        const unsigned char* text = rc == SQLITE_ROW ? sqlite3_column_text(st, 0) : nullptr;
        const std::string result = text ? reinterpret_cast<const char*>(text) : "";
        const std::string why = sqlite3_errmsg(m_.db);
        (void)sqlite3_finalize(st); // repeats the step's code, checked below
        if (rc != SQLITE_ROW) {
            if (isCorruption(rc)) return fallBack("is unreadable (" + why + ")");
            return cannotWrite("cannot be opened", why);
        }
        if (result != "ok") return fallBack("is corrupt (integrity check: " + result + ")");
        return true;
    }

    bool setUpTable() {
        std::string result, error;
        if (!queryText(m_.db, "PRAGMA journal_mode=WAL", result, error)) return cannotWrite("cannot be set up", error);
        if (!exec(m_.db, "PRAGMA synchronous=FULL", error)) return fallBack("cannot be set up (" + error + ")");
        if (!exec(m_.db, "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value TEXT NOT NULL)", error))
            return cannotWrite("cannot be set up", error);
        return true;
    }

    /// A first start: makes the empty database (WAL mode, the table) under a name of its own
    /// without a single sync, syncs it once and moves it into place only if no other program
    /// made the file meanwhile. Made in place with synchronous=FULL, the same file costs ten
    /// syncs (rollback journal, directory, WAL header, checkpoint), the largest part of a first
    /// start. Nothing stored can be lost by this: the file holds no value yet, a crash before
    /// the move leaves only the temporary file (removed by the next first start) and a crash
    /// after it a complete file; the move itself reaches the disk with the directory sync of
    /// the first commit. False when it could not (the caller then makes the file in place, as
    /// before, and reports what fails there).
    bool createFresh() {
#if defined(__EMSCRIPTEN__)
        return false; // the browser's file system has no syncs to save
#else
        // One fixed name, so that what a first start that crashed here left is removed by the next.
        const std::string temp = name_ + ".new";
        auto removeTemp = [&] {
            for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((temp + suffix).c_str());
        };
        removeTemp();
        sqlite3* db = nullptr;
        bool made = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
        std::string error;
        // No sync and no journal file while the file is private to us; the mode written into
        // its header is WAL, as the store uses it.
        made = made && exec(db, "PRAGMA synchronous=OFF", error) && exec(db, "PRAGMA journal_mode=MEMORY", error);
        std::string mode;
        made = made && queryText(db, "PRAGMA journal_mode=WAL", mode, error) && mode == "wal";
        made = made && exec(db, "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT NOT NULL)", error);
        made = sqlite3_close(db) == SQLITE_OK && made; // folds the unsynced WAL back into the file
        if (made) {
            const int fd = ::open(temp.c_str(), O_RDWR | O_CLOEXEC);
            made = fd >= 0 && ::fdatasync(fd) == 0;
            if (fd >= 0) ::close(fd);
        }
        // Never over a file another program made meanwhile: it may hold values already.
        made = made && ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, name_.c_str(), RENAME_NOREPLACE) == 0;
        if (!made) removeTemp();
        return made;
#endif
    }

    bool prepareWrites() {
        int rc = sqlite3_prepare_v2(m_.db,
                                    "INSERT INTO settings(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                                    -1, &m_.upsert, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(m_.db, "DELETE FROM settings WHERE key = ?1", -1, &m_.erase, nullptr);
        if (rc != SQLITE_OK) return fallBack("cannot be set up (" + std::string(sqlite3_errmsg(m_.db)) + ")");
        return true;
    }

    Impl& m_;
    const std::filesystem::path& file_;
    const std::string name_;
    bool existed_ = false;
};

bool SettingsStore::recreateIfGone() {
    Impl& m = *impl_;
    if (!m.db || m.readOnly || !m.fileGone(file_.string())) return true;
    log::error("settings store " + file_.string() +
               ": the database file was deleted or replaced while the game ran; a new one is written from the values in memory");
    // What this run knows is the newest: every value goes into the new file.
    std::map<std::string, std::string> values = std::move(m.values);
    std::map<std::string, std::optional<std::string>> pending = std::move(m.pending);
    // Closing must not delete the -wal and -shm files by name: a file put in its place may own them.
    int persist = 1;
    if (const int rc = sqlite3_file_control(m.db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist); rc != SQLITE_OK)
        log::warning("settings store " + file_.string() + ": the old journal files may be removed at closing (" + sqlite3_errstr(rc) + ")");
    m.finalize();
    m.forgetFile();
    // A journal left beside a deleted file belongs to it: SQLite would replay it into the new one.
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec))
        for (const char* suffix : {"-wal", "-shm", "-journal"}) ::unlink((file_.string() + suffix).c_str());
    m.readOnly = false;
    m.failing = false;
    m.values.clear();
    m.pending.clear();
    const bool opened = Opener(m, file_).run();
    for (const auto& [key, value] : values) {
        m.values[key] = value;
        pending.emplace(key, value);
    }
    for (const auto& [key, value] : pending)
        if (!value) m.values.erase(key);
    if (!opened || !m.db || m.readOnly) return false; // the opener said why
    m.pending = std::move(pending);
    return m.flush(file_.string());
}

bool SettingsStore::open(const std::filesystem::path& file) {
    close();
    impl_->values.clear();
    file_ = file;
    return Opener(*impl_, file_).run();
}

std::optional<std::string> SettingsStore::get(const std::string& key) const {
    auto it = impl_->values.find(key);
    if (it == impl_->values.end()) return std::nullopt;
    return it->second;
}

bool SettingsStore::has(const std::string& key) const { return impl_->values.count(key) > 0; }

bool SettingsStore::set(const std::string& key, const std::string& value) {
    Impl& m = *impl_;
    recreateIfGone();
    m.values[key] = value;
    if (!m.db) return true;
    if (m.readOnly || !m.upsert) return m.refuse(file_.string(), key, "stored");
    m.pending[key] = value;
    return m.flush(file_.string());
}

bool SettingsStore::remove(const std::string& key) {
    Impl& m = *impl_;
    recreateIfGone();
    if (!m.values.erase(key)) return false;
    if (!m.db) return true;
    if (m.readOnly || !m.erase) return m.refuse(file_.string(), key, "removed");
    m.pending[key] = std::nullopt;
    return m.flush(file_.string());
}

bool SettingsStore::flush() {
    Impl& m = *impl_;
    recreateIfGone();
    if (!m.db || m.readOnly || m.pending.empty()) return m.pending.empty();
    return m.flush(file_.string());
}

bool SettingsStore::hasPending() const { return !impl_->pending.empty(); }

} // namespace engine

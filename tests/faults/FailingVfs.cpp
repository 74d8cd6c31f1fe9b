/*
 * Layers a switchable write failure over SQLite's default file system. The constructor copies that
 * system's record, replaces its open and sleep entries and registers the copy as the default.
 * Files opened through it share one method table, whose entries pass each call to the real file,
 * except that a write first checks the failing switch. Static callbacks find their object through
 * pAppData for the file system and through owner for a file.
 */
#include "faults/FailingVfs.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace ironroad::testing {

// Our file record: the owner first, then the real file system's own record.
struct FailingVfs::File {
    // Has to stay the first member: SQLite handles the record as a plain sqlite3_file, and ours()
    // casts that pointer straight back.
    sqlite3_file base; // pMethods points at methods_ (or null when the real open failed)
    FailingVfs* owner;
    // The real record starts right behind this one, in the extra room the constructor asks for in
    // szOsFile.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

namespace {
FailingVfs::File* ours(sqlite3_file* f) { return reinterpret_cast<FailingVfs::File*>(f); }
sqlite3_file* real(sqlite3_file* f) { return ours(f)->real(); }
} // namespace

FailingVfs::FailingVfs() {
    // Null asks for the current default. This has to come before registering, or the lookup would
    // find this object and open would call itself.
    real_ = sqlite3_vfs_find(nullptr);
    if (!real_) throw std::runtime_error("FailingVfs: SQLite has no default file system");
    // Entries not replaced below, such as deleting a file or checking access, stay the real ones.
    vfs_ = *real_;
    vfs_.zName = "ironroad-failing";
    // SQLite allocates this many bytes per open file. With 8-byte pointers File adds 16, so a real
    // record of 100 bytes would give 116.
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.pAppData = this;
    vfs_.xOpen = &FailingVfs::open;
    vfs_.xSleep = &FailingVfs::sleep;
    // SQLite keeps the pointer, not a copy, so vfs_ must stay at its address while registered.
    int rc = sqlite3_vfs_register(&vfs_, /*makeDflt=*/1);
    if (rc != SQLITE_OK) throw std::runtime_error(std::string("FailingVfs: register: ") + sqlite3_errstr(rc));
}

// Connections opened through this object must be closed before it goes, as their files still point
// at methods_ and owner.
FailingVfs::~FailingVfs() { sqlite3_vfs_unregister(&vfs_); }

int FailingVfs::open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* self = static_cast<FailingVfs*>(vfs->pAppData);
    File* f = ours(file);
    f->owner = self;
    // Stays null if the real open fails, which tells SQLite there is no file to close.
    f->base.pMethods = nullptr;
    // The real function gets its own file system and its own record, never ours.
    int rc = self->real_->xOpen(self->real_, name, f->real(), flags, outFlags);
    if (rc != SQLITE_OK || !f->real()->pMethods) return rc;
    // The table is built at the first successful open, since only an opened file shows which
    // methods the real system offers.
    if (!self->methodsReady_) {
        // Every real method, forwarded to the real record; only writes can refuse.
        self->methods_ = *f->real()->pMethods;
        // The real table is looked up at each call, so files whose real methods differ still reach
        // their own. The lambdas capture nothing because SQLite takes plain C function pointers.
        self->methods_.xClose = [](sqlite3_file* x) { return real(x)->pMethods->xClose(real(x)); };
        self->methods_.xRead = [](sqlite3_file* x, void* d, int n, sqlite3_int64 o) { return real(x)->pMethods->xRead(real(x), d, n, o); };
        self->methods_.xWrite = &FailingVfs::write;
        self->methods_.xTruncate = [](sqlite3_file* x, sqlite3_int64 sz) { return real(x)->pMethods->xTruncate(real(x), sz); };
        self->methods_.xSync = [](sqlite3_file* x, int fl) { return real(x)->pMethods->xSync(real(x), fl); };
        self->methods_.xFileSize = [](sqlite3_file* x, sqlite3_int64* s) { return real(x)->pMethods->xFileSize(real(x), s); };
        self->methods_.xLock = [](sqlite3_file* x, int l) { return real(x)->pMethods->xLock(real(x), l); };
        self->methods_.xUnlock = [](sqlite3_file* x, int l) { return real(x)->pMethods->xUnlock(real(x), l); };
        self->methods_.xCheckReservedLock = [](sqlite3_file* x, int* r) { return real(x)->pMethods->xCheckReservedLock(real(x), r); };
        self->methods_.xFileControl = [](sqlite3_file* x, int op, void* a) { return real(x)->pMethods->xFileControl(real(x), op, a); };
        self->methods_.xSectorSize = [](sqlite3_file* x) { return real(x)->pMethods->xSectorSize(real(x)); };
        self->methods_.xDeviceCharacteristics = [](sqlite3_file* x) { return real(x)->pMethods->xDeviceCharacteristics(real(x)); };
        // Shared-memory methods, used by WAL databases, exist only from version 2 of the table;
        // memory-mapped reads follow from version 3.
        if (self->methods_.iVersion >= 2) {
            self->methods_.xShmMap = [](sqlite3_file* x, int pg, int sz, int ext, void volatile** p) {
                return real(x)->pMethods->xShmMap(real(x), pg, sz, ext, p);
            };
            self->methods_.xShmLock = [](sqlite3_file* x, int o, int n, int fl) { return real(x)->pMethods->xShmLock(real(x), o, n, fl); };
            self->methods_.xShmBarrier = [](sqlite3_file* x) { real(x)->pMethods->xShmBarrier(real(x)); };
            self->methods_.xShmUnmap = [](sqlite3_file* x, int d) { return real(x)->pMethods->xShmUnmap(real(x), d); };
        }
        if (self->methods_.iVersion >= 3) {
            self->methods_.xFetch = [](sqlite3_file* x, sqlite3_int64 o, int n, void** p) {
                return real(x)->pMethods->xFetch(real(x), o, n, p);
            };
            self->methods_.xUnfetch = [](sqlite3_file* x, sqlite3_int64 o, void* p) { return real(x)->pMethods->xUnfetch(real(x), o, p); };
        }
        self->methodsReady_ = true;
    }
    f->base.pMethods = &self->methods_;
    return SQLITE_OK;
}

// The switch is read at every write, so it also affects files that are already open. A refused
// write leaves the real file untouched.
int FailingVfs::write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    FailingVfs* self = ours(file)->owner;
    if (self->failing()) {
        self->refused_.fetch_add(1);
        return SQLITE_FULL;
    }
    return real(file)->pMethods->xWrite(real(file), data, amount, offset);
}

// Counts the call, then really sleeps, so lock waits keep their normal timing.
int FailingVfs::sleep(sqlite3_vfs* vfs, int microseconds) {
    auto* self = static_cast<FailingVfs*>(vfs->pAppData);
    self->sleeps_.fetch_add(1);
    return self->real_->xSleep(self->real_, microseconds);
}

} // namespace ironroad::testing

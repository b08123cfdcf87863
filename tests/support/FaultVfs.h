#pragma once

// Test support: an SQLite VFS over the default one, registered as the new default so that every
// connection opened afterwards (the SQL bridge's too) goes through it. While armed it counts the
// calls that change files (writes, syncs, truncates, deletes) and can make one of them, or every
// one from the Nth on, fail with a given code, or kill the process just before or just after the
// Nth change.
//
//     auto& vfs = testsupport::FaultVfs::install();
//     vfs.arm();                                      // count only
//     ...; const int writes = vfs.disarm().of(testsupport::FaultVfs::Write);
//     vfs.arm(testsupport::FaultVfs::failing(testsupport::FaultVfs::Write, 3, SQLITE_FULL));

#include <QMutex>
#include <QtGlobal>

#include <sqlite3.h>

#include <array>
#include <csignal>
#include <cstring>
#include <numeric>

namespace testsupport {

class FaultVfs {
public:
    enum Call { Write, Sync, Truncate, Delete };

    struct Plan {
        Call call = Write;
        int at = 0;              // the 1-based call of that kind that fails; 0: none
        int code = SQLITE_OK;    // what it answers instead of doing it
        bool persistent = false; // every later call of that kind fails too
        int killAt = 0;          // the 1-based change of any kind at which the process kills itself
        bool killAfter = false;  // once the change is made, not before
    };
    static Plan failing(Call call, int at, int code, bool persistent = false) {
        return Plan{call, at, code, persistent, 0, false};
    }
    static Plan killing(int at, bool after) { return Plan{Write, 0, SQLITE_OK, false, at, after}; }

    struct Counts {
        std::array<int, 4> calls{}; // by Call
        int faults = 0;             // calls answered with the plan's code
        int deletesBeforeFault = 0; // files deleted before the first of them
        int of(Call call) const { return calls[size_t(call)]; }
        int changes() const { return std::accumulate(calls.begin(), calls.end(), 0); }
    };

    // Registers the VFS once, over the default one at the first call.
    static FaultVfs& install() {
        static FaultVfs* vfs = new FaultVfs;
        return *vfs;
    }

    void arm() { arm(Plan()); }
    void arm(Plan plan) {
        QMutexLocker lock(&m_mutex);
        m_plan = plan;
        m_counts = {};
        m_armed = true;
    }
    // Stops counting and failing; answers what the armed time saw.
    Counts disarm() {
        QMutexLocker lock(&m_mutex);
        m_armed = false;
        return m_counts;
    }

private:
    struct File {
        sqlite3_file base;
        sqlite3_file* real; // the default VFS's file, right behind this one
    };

    FaultVfs() {
        m_real = sqlite3_vfs_find(nullptr);
        if (!m_real)
            qFatal("FaultVfs: no default VFS");
        std::memset(&m_vfs, 0, sizeof m_vfs);
        m_vfs.iVersion = 3;
        m_vfs.szOsFile = int(sizeof(File)) + m_real->szOsFile;
        m_vfs.mxPathname = m_real->mxPathname;
        m_vfs.zName = "lumbra-test-faults";
        m_vfs.pAppData = this;
        m_vfs.xOpen = &open;
        m_vfs.xDelete = [](sqlite3_vfs* v, const char* name, int syncDir) {
            return change(Delete, [&] { return real(v)->xDelete(real(v), name, syncDir); });
        };
        m_vfs.xAccess = [](sqlite3_vfs* v, const char* name, int flags, int* out) {
            return real(v)->xAccess(real(v), name, flags, out);
        };
        m_vfs.xFullPathname = [](sqlite3_vfs* v, const char* name, int n, char* out) {
            return real(v)->xFullPathname(real(v), name, n, out);
        };
        m_vfs.xDlOpen = [](sqlite3_vfs* v, const char* name) { return real(v)->xDlOpen(real(v), name); };
        m_vfs.xDlError = [](sqlite3_vfs* v, int n, char* out) { real(v)->xDlError(real(v), n, out); };
        m_vfs.xDlSym = [](sqlite3_vfs* v, void* h, const char* name) {
            return real(v)->xDlSym(real(v), h, name);
        };
        m_vfs.xDlClose = [](sqlite3_vfs* v, void* h) { real(v)->xDlClose(real(v), h); };
        m_vfs.xRandomness = [](sqlite3_vfs* v, int n, char* out) {
            return real(v)->xRandomness(real(v), n, out);
        };
        m_vfs.xSleep = [](sqlite3_vfs* v, int us) { return real(v)->xSleep(real(v), us); };
        m_vfs.xCurrentTime = [](sqlite3_vfs* v, double* out) { return real(v)->xCurrentTime(real(v), out); };
        m_vfs.xGetLastError = [](sqlite3_vfs* v, int n, char* out) {
            return real(v)->xGetLastError ? real(v)->xGetLastError(real(v), n, out) : 0;
        };
        m_vfs.xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* out) {
            return real(v)->xCurrentTimeInt64(real(v), out);
        };
        m_vfs.xSetSystemCall = [](sqlite3_vfs* v, const char* name, sqlite3_syscall_ptr call) {
            return real(v)->xSetSystemCall(real(v), name, call);
        };
        m_vfs.xGetSystemCall = [](sqlite3_vfs* v, const char* name) {
            return real(v)->xGetSystemCall(real(v), name);
        };
        m_vfs.xNextSystemCall = [](sqlite3_vfs* v, const char* name) {
            return real(v)->xNextSystemCall(real(v), name);
        };
        if (m_real->iVersion < 3)
            qFatal("FaultVfs: the default VFS is too old");

        m_methods.iVersion = 3;
        m_methods.xClose = [](sqlite3_file* f) {
            sqlite3_file* r = inner(f);
            const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
            f->pMethods = nullptr;
            return rc;
        };
        m_methods.xRead = [](sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
            return inner(f)->pMethods->xRead(inner(f), out, n, at);
        };
        m_methods.xWrite = [](sqlite3_file* f, const void* data, int n, sqlite3_int64 at) {
            return change(Write, [&] { return inner(f)->pMethods->xWrite(inner(f), data, n, at); });
        };
        m_methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
            return change(Truncate, [&] { return inner(f)->pMethods->xTruncate(inner(f), size); });
        };
        m_methods.xSync = [](sqlite3_file* f, int flags) {
            return change(Sync, [&] { return inner(f)->pMethods->xSync(inner(f), flags); });
        };
        m_methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* out) {
            return inner(f)->pMethods->xFileSize(inner(f), out);
        };
        m_methods.xLock = [](sqlite3_file* f, int level) {
            return inner(f)->pMethods->xLock(inner(f), level);
        };
        m_methods.xUnlock = [](sqlite3_file* f, int level) {
            return inner(f)->pMethods->xUnlock(inner(f), level);
        };
        m_methods.xCheckReservedLock = [](sqlite3_file* f, int* out) {
            return inner(f)->pMethods->xCheckReservedLock(inner(f), out);
        };
        m_methods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
            return inner(f)->pMethods->xFileControl(inner(f), op, arg);
        };
        m_methods.xSectorSize = [](sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); };
        m_methods.xDeviceCharacteristics = [](sqlite3_file* f) {
            return inner(f)->pMethods->xDeviceCharacteristics(inner(f));
        };
        m_methods.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
            return inner(f)->pMethods->xShmMap(inner(f), region, size, extend, out);
        };
        m_methods.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
            return inner(f)->pMethods->xShmLock(inner(f), offset, n, flags);
        };
        m_methods.xShmBarrier = [](sqlite3_file* f) { inner(f)->pMethods->xShmBarrier(inner(f)); };
        m_methods.xShmUnmap = [](sqlite3_file* f, int deleteFlag) {
            return inner(f)->pMethods->xShmUnmap(inner(f), deleteFlag);
        };
        m_methods.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
            return inner(f)->pMethods->xFetch(inner(f), at, n, out);
        };
        m_methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) {
            return inner(f)->pMethods->xUnfetch(inner(f), at, p);
        };

        if (sqlite3_vfs_register(&m_vfs, 1) != SQLITE_OK)
            qFatal("FaultVfs: the VFS could not be registered");
    }

    static FaultVfs& self(sqlite3_vfs* v) { return *static_cast<FaultVfs*>(v->pAppData); }
    static sqlite3_vfs* real(sqlite3_vfs* v) { return self(v).m_real; }
    static sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int open(sqlite3_vfs* v, const char* name, sqlite3_file* f, int flags, int* outFlags) {
        auto* file = reinterpret_cast<File*>(f);
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        const int rc = real(v)->xOpen(real(v), name, file->real, flags, outFlags);
        // Without methods SQLite never closes the file, as it must not after a failed open.
        file->base.pMethods = rc == SQLITE_OK ? &self(v).m_methods : nullptr;
        return rc;
    }

    // Makes one change through `make` unless the plan fails it or ends the process there.
    template <typename Make> static int change(Call call, Make make) {
        FaultVfs& vfs = install();
        if (const int rc = vfs.before(call))
            return rc;
        const int rc = make();
        vfs.after();
        return rc;
    }

    // What a change answers before it is made: SQLITE_OK to go on, else the plan's code.
    int before(Call call) {
        QMutexLocker lock(&m_mutex);
        if (!m_armed)
            return SQLITE_OK;
        int* count = &m_counts.calls[size_t(call)];
        ++*count;
        if (m_plan.killAt > 0 && !m_plan.killAfter && m_counts.changes() == m_plan.killAt)
            std::raise(SIGKILL);
        if (m_plan.at > 0 && call == m_plan.call &&
            (*count == m_plan.at || (m_plan.persistent && *count > m_plan.at))) {
            if (m_counts.faults++ == 0)
                m_counts.deletesBeforeFault = m_counts.of(Delete);
            return m_plan.code;
        }
        return SQLITE_OK;
    }

    void after() {
        QMutexLocker lock(&m_mutex);
        if (m_armed && m_plan.killAt > 0 && m_plan.killAfter && m_counts.changes() == m_plan.killAt)
            std::raise(SIGKILL);
    }

    sqlite3_vfs* m_real = nullptr;
    sqlite3_vfs m_vfs;
    sqlite3_io_methods m_methods{};
    QMutex m_mutex;
    bool m_armed = false;
    Plan m_plan;
    Counts m_counts;
};

} // namespace testsupport

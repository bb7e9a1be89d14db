/*
 * Puts a SQLite VFS in front of the default one: calls pass through to the underlying VFS and
 * file, and a successful file sync or delete below the data directory also waits for the page to
 * store its files. installDurableFiles fills the shared globals and registers the wrapper as the
 * default, so it has to run before a database is opened. vfsOpen then ties each file to its
 * underlying one, and the file functions reach that one through real(). Two smaller services sit
 * beside it: waiting for the page's next frame, and turning a window's hidden and shown events
 * into an app's background and foreground ones.
 */
#include "platform/web/web_platform.hpp"

#include <SDL.h>
#include <emscripten.h>
#include <sqlite3.h>

#include <cstring>
#include <string_view>

namespace platform::web {

namespace {

// The page's side lives in web_runtime.js (Module.ssNextFrame, Module.ssSync).
EM_ASYNC_JS(void, ss_next_frame, (), { await Module.ssNextFrame(); });
// Suspends the C++ side until the page's promise settles; callers take a result other than 0 as a
// failed store.
EM_ASYNC_JS(int, ss_sync, (), { return await Module.ssSync(); });

// Only files below the data directory are kept in IndexedDB.
constexpr std::string_view kDurableRoot = "/data/";

// SQLite passes a null name for a temporary file, which therefore counts as not durable. The slash
// ending the root matters: "/data/settings.db" matches, "/database" does not.
bool durable(const char* path) { return path && std::string_view(path).starts_with(kDurableRoot); }

// A file of the wrapping VFS: our method table, then the underlying file right after it.
struct DurableFile {
    // Must stay the first member: SQLite holds a sqlite3_file* and the functions below cast it
    // back to DurableFile.
    sqlite3_file base;
    // Points into the same block SQLite allocated for this struct, so it is never freed on its
    // own.
    sqlite3_file* real;
    bool durable;
};

sqlite3_vfs* gReal = nullptr;
sqlite3_vfs gVfs;
sqlite3_io_methods gMethods;

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<DurableFile*>(f)->real; }

int fileClose(sqlite3_file* f) {
    int rc = real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
    return rc;
}
int fileRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
    return real(f)->pMethods->xRead(real(f), buf, n, off);
}
int fileWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    return real(f)->pMethods->xWrite(real(f), buf, n, off);
}
int fileTruncate(sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
// The underlying sync runs first, since the page can only store what has reached its file system.
// If that fails, its code is returned and the page is not asked.
int fileSync(sqlite3_file* f, int flags) {
    int rc = real(f)->pMethods->xSync(real(f), flags);
    if (rc == SQLITE_OK && reinterpret_cast<DurableFile*>(f)->durable && ss_sync() != 0) return SQLITE_IOERR_FSYNC;
    return rc;
}
int fileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int fileLock(sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); }
int fileUnlock(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
int fileCheckReserved(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int fileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int fileSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int fileDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* df = reinterpret_cast<DurableFile*>(f);
    df->real = reinterpret_cast<sqlite3_file*>(df + 1);
    df->durable = durable(name);
    // SQLite calls xClose after a failed open too if pMethods is set, so it stays null unless the
    // underlying open left a method table that needs closing.
    df->base.pMethods = nullptr;
    int rc = gReal->xOpen(gReal, name, df->real, flags, outFlags);
    // Version 1 methods: no shared memory, so SQLite keeps a rollback journal (WAL needs
    // shared memory the page does not have) and a commit is the files IndexedDB holds.
    if (df->real->pMethods) df->base.pMethods = &gMethods;
    return rc;
}

int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) {
    int rc = gReal->xDelete(gReal, name, syncDir);
    // Deleting the journal is what commits: the game may count the write only after it is stored.
    if (rc == SQLITE_OK && durable(name) && ss_sync() != 0) return SQLITE_IOERR_DELETE;
    return rc;
}

int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return gReal->xAccess(gReal, name, flags, out); }
int vfsFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return gReal->xFullPathname(gReal, name, n, out);
}
int vfsRandomness(sqlite3_vfs*, int n, char* out) { return gReal->xRandomness(gReal, n, out); }
int vfsSleep(sqlite3_vfs*, int us) { return gReal->xSleep(gReal, us); }
int vfsCurrentTime(sqlite3_vfs*, double* out) { return gReal->xCurrentTime(gReal, out); }
int vfsGetLastError(sqlite3_vfs*, int n, char* out) {
    return gReal->xGetLastError ? gReal->xGetLastError(gReal, n, out) : 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return gReal->xCurrentTimeInt64(gReal, out); }

// The pushed event runs through the event watches again, but its type is not SDL_WINDOWEVENT, so
// the nested call pushes nothing more.
int visibilityWatch(void*, SDL_Event* e) {
    // SDL reports a hidden tab as a hidden window; the game listens for a phone's background.
    if (e->type == SDL_WINDOWEVENT &&
        (e->window.event == SDL_WINDOWEVENT_HIDDEN || e->window.event == SDL_WINDOWEVENT_SHOWN)) {
        SDL_Event app{};
        app.type = e->window.event == SDL_WINDOWEVENT_HIDDEN ? SDL_APP_DIDENTERBACKGROUND : SDL_APP_DIDENTERFOREGROUND;
        SDL_PushEvent(&app);
    }
    return 1;
}

}  // namespace

void nextFrame() { ss_next_frame(); }

void installDurableFiles() {
    // A second pass would find the wrapper itself as the default VFS and make it forward to itself
    // without end.
    if (gReal) return;
    sqlite3_initialize();
    gReal = sqlite3_vfs_find(nullptr);
    if (!gReal) return;
    gVfs = *gReal;
    gVfs.iVersion = 2;
    // SQLite allocates this many bytes per open file. With 4-byte pointers the wrapper takes 12 (4
    // + 4 + 1, padded), and the underlying file's own size follows for vfsOpen to use at df + 1.
    gVfs.szOsFile = static_cast<int>(sizeof(DurableFile)) + gReal->szOsFile;
    gVfs.zName = "durable";
    gVfs.pNext = nullptr;
    gVfs.xOpen = vfsOpen;
    gVfs.xDelete = vfsDelete;
    gVfs.xAccess = vfsAccess;
    gVfs.xFullPathname = vfsFullPathname;
    gVfs.xRandomness = vfsRandomness;
    gVfs.xSleep = vfsSleep;
    gVfs.xCurrentTime = vfsCurrentTime;
    gVfs.xGetLastError = vfsGetLastError;
    gVfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    std::memset(&gMethods, 0, sizeof gMethods);
    gMethods.iVersion = 1;
    gMethods.xClose = fileClose;
    gMethods.xRead = fileRead;
    gMethods.xWrite = fileWrite;
    gMethods.xTruncate = fileTruncate;
    gMethods.xSync = fileSync;
    gMethods.xFileSize = fileSize;
    gMethods.xLock = fileLock;
    gMethods.xUnlock = fileUnlock;
    gMethods.xCheckReservedLock = fileCheckReserved;
    gMethods.xFileControl = fileControl;
    gMethods.xSectorSize = fileSectorSize;
    gMethods.xDeviceCharacteristics = fileDeviceCharacteristics;
    // The 1 makes this the default VFS, so a database opened without naming a VFS goes through it.
    sqlite3_vfs_register(&gVfs, 1);
}

void forwardVisibility() { SDL_AddEventWatch(visibilityWatch, nullptr); }

}  // namespace platform::web

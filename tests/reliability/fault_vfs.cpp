/*
 * Puts a thin SQLite VFS in front of the default one so that one chosen call can be refused with
 * an I/O error. InjectFault registers it on first use and arms a single process-wide fault state.
 * SQLite then opens its files through Open, which gives each a wrapper whose methods forward to
 * the real file; Write, Sync, Lock and ShmLock first ask Fails whether this call is the one to
 * refuse. FaultFired and FaultCalls read the same state afterwards. Connections opened before the
 * first InjectFault keep the VFS they were opened with.
 */
#include "reliability/fault_vfs.h"

#include <sqlite3.h>

#include <cstring>

namespace books {

namespace {

struct FaultState {
  FaultKind kind = FaultKind::kWrite;
  int fail_at = 0;
  int calls = 0;
  bool fired = false;
};

FaultState g_state;
// Null until Register has run, so it also marks whether the wrapper is in place.
sqlite3_vfs* g_real = nullptr;
// SQLite keeps a pointer to this struct once it is registered, so it has to live as long as the
// process.
sqlite3_vfs g_vfs;

// Counts a call of the kind; true when this call is the one to fail.
bool Fails(FaultKind kind) {
  // With fail_at 0 this returns before counting, so the count stays 0 as well.
  if (g_state.fail_at == 0 || g_state.kind != kind) return false;
  // Equality makes the fault strike once: with fail_at 3, calls 1 and 2 pass, call 3 fails, and
  // call 4 passes while the count goes on.
  if (++g_state.calls != g_state.fail_at) return false;
  g_state.fired = true;
  return true;
}

// Our file in front of the real one, which follows it in the same allocation.
struct FaultFile {
  // Must stay the first member: SQLite holds a pointer to it, and Real casts that pointer back to
  // the whole FaultFile.
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<FaultFile*>(file)->real; }

int Close(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
  return Real(f)->pMethods->xRead(Real(f), buffer, amount, offset);
}
int Write(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
  // Refused before the real call, so nothing of this block reaches the file. Database, journal and
  // WAL writes share one count.
  if (Fails(FaultKind::kWrite)) return SQLITE_IOERR_WRITE;
  return Real(f)->pMethods->xWrite(Real(f), buffer, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) {
  if (Fails(FaultKind::kSync)) return SQLITE_IOERR_FSYNC;
  return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
  return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int level) {
  // An I/O error rather than SQLITE_BUSY, so SQLite does not wait and retry through its busy
  // handler.
  if (Fails(FaultKind::kLock)) return SQLITE_IOERR_LOCK;
  return Real(f)->pMethods->xLock(Real(f), level);
}
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) {
  return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
  return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) {
  return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  // WAL mode takes its locks here. The flag is tested first so that releasing a lock is neither
  // counted nor refused.
  if ((flags & SQLITE_SHM_LOCK) && Fails(FaultKind::kLock)) return SQLITE_IOERR_SHMLOCK;
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
  return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  return Real(f)->pMethods->xFetch(Real(f), offset, amount, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
  return Real(f)->pMethods->xUnfetch(Real(f), offset, page);
}

// The methods by the real file's version: a version-1 file (a journal) has no shared memory.
const sqlite3_io_methods kMethods[] = {
    {1, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReservedLock, FileControl,
     SectorSize, DeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {2, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReservedLock, FileControl,
     SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, nullptr, nullptr},
    {3, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReservedLock, FileControl,
     SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, Fetch, Unfetch},
};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  FaultFile* ours = reinterpret_cast<FaultFile*>(file);
  // SQLite allocates szOsFile bytes per file, which Register sized for both structs, so the real
  // file starts right behind ours.
  ours->real = reinterpret_cast<sqlite3_file*>(ours + 1);
  ours->base.pMethods = nullptr;
  const int result = g_real->xOpen(g_real, name, ours->real, flags, outFlags);
  // SQLite calls xClose whenever pMethods is set, even after a failed open, so ours is set exactly
  // when the real one is, whatever the result.
  if (ours->real->pMethods) {
    const int version = ours->real->pMethods->iVersion;
    // The version is clamped to 1..3 and turned into an index: 0 and 1 give entry 0, 3 and 4 give
    // entry 2.
    ours->base.pMethods = &kMethods[(version < 1 ? 1 : version > 3 ? 3 : version) - 1];
  }
  return result;
}

void Register() {
  if (g_real) return;
  // Has to come before our own registration: after it the default would be g_vfs, and each
  // forwarded call would come back to itself.
  g_real = sqlite3_vfs_find(nullptr);
  g_vfs = *g_real;
  g_vfs.iVersion = g_real->iVersion;
  g_vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + g_real->szOsFile;
  g_vfs.zName = "books-fault";
  g_vfs.pAppData = nullptr;
  g_vfs.xOpen = Open;
  // The other calls pass the real VFS itself, which is what they expect.
  g_vfs.xDelete = [](sqlite3_vfs*, const char* name, int sync) {
    return g_real->xDelete(g_real, name, sync);
  };
  g_vfs.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
    return g_real->xAccess(g_real, name, flags, out);
  };
  g_vfs.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
    return g_real->xFullPathname(g_real, name, size, out);
  };
  g_vfs.xDlOpen = [](sqlite3_vfs*, const char* name) { return g_real->xDlOpen(g_real, name); };
  g_vfs.xDlError = [](sqlite3_vfs*, int size, char* out) { g_real->xDlError(g_real, size, out); };
  g_vfs.xDlSym = [](sqlite3_vfs*, void* handle, const char* name) {
    return g_real->xDlSym(g_real, handle, name);
  };
  g_vfs.xDlClose = [](sqlite3_vfs*, void* handle) { g_real->xDlClose(g_real, handle); };
  g_vfs.xRandomness = [](sqlite3_vfs*, int size, char* out) {
    return g_real->xRandomness(g_real, size, out);
  };
  g_vfs.xSleep = [](sqlite3_vfs*, int micro) { return g_real->xSleep(g_real, micro); };
  g_vfs.xCurrentTime = [](sqlite3_vfs*, double* out) { return g_real->xCurrentTime(g_real, out); };
  g_vfs.xGetLastError = [](sqlite3_vfs*, int size, char* out) {
    return g_real->xGetLastError(g_real, size, out);
  };
  // These members exist only from versions 2 and 3 of the struct on, so they are replaced only
  // where the real VFS has them.
  if (g_real->iVersion >= 2) {
    g_vfs.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* out) {
      return g_real->xCurrentTimeInt64(g_real, out);
    };
  }
  if (g_real->iVersion >= 3) {
    g_vfs.xSetSystemCall = [](sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call) {
      return g_real->xSetSystemCall(g_real, name, call);
    };
    g_vfs.xGetSystemCall = [](sqlite3_vfs*, const char* name) {
      return g_real->xGetSystemCall(g_real, name);
    };
    g_vfs.xNextSystemCall = [](sqlite3_vfs*, const char* name) {
      return g_real->xNextSystemCall(g_real, name);
    };
  }
  // The 1 makes it the default, which connections get when they name no VFS.
  sqlite3_vfs_register(&g_vfs, 1);
}

}  // namespace

const char* NameOf(FaultKind kind) {
  switch (kind) {
    case FaultKind::kWrite:
      return "write";
    case FaultKind::kSync:
      return "sync";
    case FaultKind::kLock:
      return "lock";
  }
  return "?";
}

// Replacing the whole state clears the count and the fired mark together. An n beyond the calls
// that follow fails nothing but still counts them.
void InjectFault(FaultKind kind, int n) {
  Register();
  g_state = FaultState{kind, n, 0, false};
}

bool FaultFired() { return g_state.fired; }

int FaultCalls() { return g_state.calls; }

}  // namespace books

// A failing disk: a SQLite VFS around the default one that fails the n-th write, sync or lock
// with an I/O error. Registered as the default VFS, so every connection opened afterwards
// goes through it.
#pragma once

namespace books {

enum class FaultKind { kWrite, kSync, kLock };

const char* NameOf(FaultKind kind);

// From now on the n-th call of the kind fails once (n = 0: none fails); counting starts anew.
void InjectFault(FaultKind kind, int n);

// Whether the injected fault has failed a call since InjectFault.
bool FaultFired();

// The calls of the injected kind since InjectFault.
int FaultCalls();

}  // namespace books

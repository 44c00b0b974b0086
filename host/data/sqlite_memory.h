// SQLite's memory. The SQLite this system links takes every block from the general heap (it is
// built without a lookaside of its own): several per row it writes, and a scratch buffer of some
// pages for every page it splits. Blocks it frees are kept per size class for the next request
// of the same thread, so that this traffic stays off the general heap.
#pragma once

#include <cstddef>

namespace host::data {

// Hands SQLite's allocations to the block cache; call before SQLite's first use (false when
// SQLite refuses, as it does once it is in use).
bool InstallSqliteMemory();

// The size class a request of `bytes` gets: its usable size, or 0 for a request too large to
// be cached (served by the heap as it is).
std::size_t SqliteMemoryClassSize(std::size_t bytes);

}  // namespace host::data

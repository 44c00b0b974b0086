/*
 * Serves SQLite's allocation callbacks from free lists, one per size class and thread, with malloc
 * behind them. A header ahead of the pointer SQLite sees tells Release and Reallocate the block's
 * class and size. A freed block joins the list of the thread that frees it, whichever thread
 * allocated it, so the lists need no lock.
 */
#include "host/data/sqlite_memory.h"

#include <sqlite3.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace host::data {
namespace {

// Size classes: 16-byte steps up to 512 bytes, then four steps per doubling up to 64 KiB.
constexpr std::size_t kSmallStep = 16;
constexpr std::size_t kSmallLimit = 512;
constexpr std::size_t kSmallClasses = kSmallLimit / kSmallStep;
constexpr std::size_t kLargeLimit = 64 * 1024;
constexpr std::size_t kClassCount = kSmallClasses + 4 * 7;  // 512 .. 64 KiB: seven doublings
// One past the last class (60), so it must be tested for before it can index heads or counts.
constexpr std::uint32_t kDirect = kClassCount;              // larger: the heap's own block
// What a thread keeps of one class at most.
constexpr std::size_t kKeptBytesPerClass = 256 * 1024;

std::size_t ClassOf(std::size_t bytes) {
  if (bytes <= kSmallLimit) return bytes == 0 ? 0 : (bytes - 1) / kSmallStep;
  if (bytes > kLargeLimit) return kDirect;
  // Taking bytes - 1 keeps a power of two in the doubling it ends: 1024 gives base 512 and that
  // doubling's fourth step. A request of 700 has step 128 and lands in class 33, whose blocks hold
  // 768 bytes.
  const std::size_t base = std::bit_floor(bytes - 1);  // 512 .. 32 KiB
  const std::size_t step = base / 4;
  const std::size_t doubling = static_cast<std::size_t>(std::countr_zero(base)) - 9;
  return kSmallClasses + 4 * doubling + (bytes - base + step - 1) / step - 1;
}

std::size_t SizeOfClass(std::size_t index) {
  if (index < kSmallClasses) return (index + 1) * kSmallStep;
  const std::size_t base = kSmallLimit << ((index - kSmallClasses) / 4);
  return base + ((index - kSmallClasses) % 4 + 1) * (base / 4);
}

// Before every block: its class and its usable size (16 bytes keep the block aligned as the
// heap's own).
struct alignas(16) BlockHeader {
  std::uint32_t size_class;
  std::uint64_t size;
};
static_assert(sizeof(BlockHeader) == 16);

BlockHeader* HeaderOf(void* block) { return static_cast<BlockHeader*>(block) - 1; }

// The link lies in the freed block's own first bytes; the smallest class, 16 bytes, has room for
// it.
struct FreeBlock {
  FreeBlock* next;
};

// A thread's kept blocks. Trivially destructible, so it stays usable until the thread's very
// end; the reaper hands the blocks back to the heap when the thread ends and closes it.
struct ThreadBlocks {
  FreeBlock* heads[kClassCount];
  std::uint32_t counts[kClassCount];
  bool reaper_armed;
  bool closed;
};
thread_local ThreadBlocks t_blocks{};

void ReleaseAll(ThreadBlocks& blocks) {
  for (std::size_t i = 0; i < kClassCount; ++i) {
    while (FreeBlock* block = blocks.heads[i]) {
      blocks.heads[i] = block->next;
      std::free(HeaderOf(block));
    }
    blocks.counts[i] = 0;
  }
}

struct ThreadBlocksReaper {
  ~ThreadBlocksReaper() {
    ReleaseAll(t_blocks);
    // Blocks freed on this thread from here on go straight to the heap, since no reaper would run
    // for them again.
    t_blocks.closed = true;
  }
};

void ArmReaper() {
  // Constructed the first time a thread gets here, which registers its destructor for the end of
  // that thread.
  thread_local ThreadBlocksReaper reaper;
  (void)reaper;
  t_blocks.reaper_armed = true;
}

void* NewBlock(std::uint32_t size_class, std::size_t size) {
  void* raw = std::malloc(sizeof(BlockHeader) + size);
  if (raw == nullptr) return nullptr;
  auto* header = static_cast<BlockHeader*>(raw);
  header->size_class = size_class;
  header->size = size;
  return header + 1;
}

void* Allocate(int bytes) {
  const std::size_t wanted = bytes > 0 ? static_cast<std::size_t>(bytes) : 1;
  const std::size_t index = ClassOf(wanted);
  if (index == kDirect) return NewBlock(kDirect, wanted);
  ThreadBlocks& blocks = t_blocks;
  if (FreeBlock* block = blocks.closed ? nullptr : blocks.heads[index]) {
    blocks.heads[index] = block->next;
    --blocks.counts[index];
    return block;
  }
  // The block gets the full size of its class, not just the bytes asked for, so any later request
  // of the class can reuse it.
  return NewBlock(static_cast<std::uint32_t>(index), SizeOfClass(index));
}

void Release(void* block) {
  if (block == nullptr) return;
  BlockHeader* header = HeaderOf(block);
  const std::uint32_t index = header->size_class;
  ThreadBlocks& blocks = t_blocks;
  // The kDirect test comes first because counts has no such entry. The byte limit lets a thread
  // keep four blocks of 64 KiB, or 16384 of 16 bytes.
  if (index == kDirect || blocks.closed ||
      (blocks.counts[index] + 1) * header->size > kKeptBytesPerClass) {
    std::free(header);
    return;
  }
  if (!blocks.reaper_armed) ArmReaper();
  auto* free_block = static_cast<FreeBlock*>(block);
  free_block->next = blocks.heads[index];
  blocks.heads[index] = free_block;
  ++blocks.counts[index];
}

int UsableSize(void* block) { return static_cast<int>(HeaderOf(block)->size); }

void* Reallocate(void* block, int bytes) {
  const std::size_t wanted = bytes > 0 ? static_cast<std::size_t>(bytes) : 1;
  const std::size_t size = HeaderOf(block)->size;
  // A block stays in place while the request fits and fills more than half of it: one of 1024
  // bytes stays for 513 and moves for 512.
  if (wanted <= size && wanted > size / 2) return block;
  void* moved = Allocate(bytes);
  // The old block is neither freed nor changed here, as SQLite goes on using it when a
  // reallocation fails.
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, wanted < size ? wanted : size);
  Release(block);
  return moved;
}

// Tells SQLite what a request will grow to, so it has to agree with the sizes Allocate hands out.
// Beyond the classes it rounds up to a multiple of 8: 65537 becomes 65544.
int RoundUp(int bytes) {
  const std::size_t wanted = bytes > 0 ? static_cast<std::size_t>(bytes) : 1;
  const std::size_t index = ClassOf(wanted);
  return static_cast<int>(index == kDirect ? (wanted + 7) & ~std::size_t{7} : SizeOfClass(index));
}

int Init(void*) { return SQLITE_OK; }
void Shutdown(void*) {}

}  // namespace

bool InstallSqliteMemory() {
  static const sqlite3_mem_methods methods = {Allocate, Release, Reallocate, UsableSize,
                                              RoundUp,  Init,    Shutdown,   nullptr};
  return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
}

std::size_t SqliteMemoryClassSize(std::size_t bytes) {
  const std::size_t index = ClassOf(bytes);
  return index == kDirect ? 0 : SizeOfClass(index);
}

}  // namespace host::data

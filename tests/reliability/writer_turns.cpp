/*
 * Passes a single turn between two processes through an anonymous shared mapping, so that their
 * write transactions run in a drawn or replayed order. Join blocks a writer until it holds the
 * turn, and Watch hooks the connection's SQLite trace. From there the start of a BEGIN IMMEDIATE
 * leads to BeforeWrite, which lets Choose name the next holder and sleeps until that is the
 * caller, while a finished statement leads to AfterStatement, which logs a transaction that has
 * ended. The mutex guards the shared state while the writers run; writer_, db_ and inWrite_ belong
 * to each process's own copy of the object.
 */
#include "reliability/writer_turns.h"

#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <sstream>
#include <stdexcept>

namespace books {

namespace {

// Bounds both arrays in the shared mapping, which is sized once and cannot grow: a longer replay
// is cut to this length, and later endings are counted but not stored.
constexpr int kMaxTurns = 1 << 16;

bool StartsWith(const char* text, const char* prefix) {
  return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

// Lives in memory the forked processes share; plain data only.
struct WriterTurns::Shared {
  pthread_mutex_t mutex;
  pthread_cond_t changed;
  int holder = 1;  // the writer that works
  // Indexed by writer number, so slot 0 stays unused.
  bool started[3] = {};
  bool done[3] = {};
  int step[3] = {};
  std::uint64_t random = 0;
  bool replaying = false;
  int expected = 0;  // the replay's transactions
  int count = 0;     // the transactions that ended
  int departure = 0;
  TransactionTurn order[kMaxTurns];
  TransactionTurn ended[kMaxTurns];

  // Whose transaction runs next, `writer` standing at the start of its own.
  int Choose(int writer) {
    const int other = 3 - writer;
    // A writer still waiting in Join goes first, whatever the seed or the replayed order says, so
    // that both stand at a transaction's start before a real choice is made.
    if (!started[other] && !done[other]) return other;
    if (done[other]) return writer;
    if (replaying) {
      // With count transactions ended, order[count] is the next one: after two endings, order[2]
      // is the third.
      if (count < expected) return order[count].writer;
      if (departure == 0) departure = count + 1;
      return writer;
    }
    // xorshift64*: the seed's choices, the same on every run.
    random ^= random >> 12;
    random ^= random << 25;
    random ^= random >> 27;
    // The product's top bit decides: 1 keeps the asking writer, 0 gives the turn to the other.
    return (random * 2685821657736338717ULL) >> 63 ? writer : other;
  }
};

std::string DescribeOrder(const std::vector<TransactionTurn>& order) {
  std::string text;
  for (const TransactionTurn& turn : order) {
    if (!text.empty()) text += ' ';
    text += std::to_string(turn.writer) + "." + std::to_string(turn.step);
  }
  return text;
}

std::optional<std::vector<TransactionTurn>> ParseOrder(const std::string& text) {
  std::istringstream in(text);
  std::vector<TransactionTurn> order;
  for (std::string token; in >> token;) {
    TransactionTurn turn;
    char dot = 0;
    std::istringstream item(token);
    // For "1.3" the integer read stops at the dot, giving writer 1, dot, step 3. An empty text
    // yields an empty order, not nullopt.
    if (!(item >> turn.writer >> dot >> turn.step) || dot != '.' ||
        (turn.writer != 1 && turn.writer != 2)) {
      return std::nullopt;
    }
    order.push_back(turn);
  }
  return order;
}

WriterTurns::WriterTurns(std::uint64_t seed, std::optional<std::vector<TransactionTurn>> order) {
  void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::runtime_error("no memory for the writers' turns");
  shared_ = new (memory) Shared;
  pthread_mutexattr_t mutexAttributes;
  pthread_mutexattr_init(&mutexAttributes);
  // By default a mutex or condition variable serves the threads of one process only; these two
  // must work across the fork.
  pthread_mutexattr_setpshared(&mutexAttributes, PTHREAD_PROCESS_SHARED);
  pthread_mutex_init(&shared_->mutex, &mutexAttributes);
  pthread_mutexattr_destroy(&mutexAttributes);
  pthread_condattr_t condAttributes;
  pthread_condattr_init(&condAttributes);
  pthread_condattr_setpshared(&condAttributes, PTHREAD_PROCESS_SHARED);
  pthread_cond_init(&shared_->changed, &condAttributes);
  pthread_condattr_destroy(&condAttributes);
  // The low bit is forced on because xorshift never leaves a state of zero.
  shared_->random = (seed ^ 0x9E3779B97F4A7C15ULL) | 1;
  if (order) {
    shared_->replaying = true;
    shared_->expected = static_cast<int>(std::min<std::size_t>(order->size(), kMaxTurns));
    std::copy_n(order->begin(), shared_->expected, shared_->order);
  }
}

WriterTurns::~WriterTurns() {
  pthread_cond_destroy(&shared_->changed);
  pthread_mutex_destroy(&shared_->mutex);
  shared_->~Shared();
  ::munmap(shared_, sizeof(Shared));
}

void WriterTurns::Join(int writer) {
  writer_ = writer;
  pthread_mutex_lock(&shared_->mutex);
  while (shared_->holder != writer) pthread_cond_wait(&shared_->changed, &shared_->mutex);
  shared_->started[writer] = true;
  pthread_mutex_unlock(&shared_->mutex);
}

void WriterTurns::Watch(sqlite3* db) {
  db_ = db;
  // The STMT event arrives before the statement runs, so blocking in the callback keeps BEGIN
  // IMMEDIATE from taking its lock while the other writer works.
  sqlite3_trace_v2(db_, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, OnTrace, this);
}

void WriterTurns::AtStep(int writer, int step) {
  pthread_mutex_lock(&shared_->mutex);
  shared_->step[writer] = step;
  pthread_mutex_unlock(&shared_->mutex);
}

void WriterTurns::Leave(int writer) {
  // A process that did not Join as this writer skips the connection and only passes the turn on.
  if (writer == writer_ && db_ != nullptr) {
    AfterStatement();
    sqlite3_trace_v2(db_, 0, nullptr, nullptr);
    db_ = nullptr;
  }
  pthread_mutex_lock(&shared_->mutex);
  shared_->done[writer] = true;
  if (shared_->holder == writer) shared_->holder = 3 - writer;
  pthread_cond_broadcast(&shared_->changed);
  pthread_mutex_unlock(&shared_->mutex);
}

std::vector<TransactionTurn> WriterTurns::Order() const {
  return std::vector<TransactionTurn>(shared_->ended,
                                      shared_->ended + std::min(shared_->count, kMaxTurns));
}

int WriterTurns::Departure() const {
  // A replay that matched but stopped early departs at the first missing transaction: 3 ended of 5
  // expected gives 4.
  if (shared_->departure == 0 && shared_->replaying && shared_->count < shared_->expected) {
    return shared_->count + 1;
  }
  return shared_->departure;
}

int WriterTurns::OnTrace(unsigned type, void* context, void* statement, void* detail) {
  auto& self = *static_cast<WriterTurns*>(context);
  if (type == SQLITE_TRACE_PROFILE) {
    self.AfterStatement();
    return 0;
  }
  // A trigger's start is reported again with its name as a comment: not a statement of its own.
  if (StartsWith(static_cast<const char*>(detail), "--")) return 0;
  if (StartsWith(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)), "BEGIN IMMEDIATE")) {
    // The previous transaction must be counted before the choice, since Choose looks up the order
    // by count.
    self.AfterStatement();
    self.BeforeWrite();
    self.inWrite_ = true;
  }
  return 0;
}

void WriterTurns::BeforeWrite() {
  pthread_mutex_lock(&shared_->mutex);
  shared_->holder = shared_->Choose(writer_);
  pthread_cond_broadcast(&shared_->changed);
  while (shared_->holder != writer_) pthread_cond_wait(&shared_->changed, &shared_->mutex);
  pthread_mutex_unlock(&shared_->mutex);
}

// A write transaction that ended (committed, rolled back, or ended by the database) takes its
// place in the order.
void WriterTurns::AfterStatement() {
  // Autocommit is off while a transaction is open, so statements inside it return here.
  if (!inWrite_ || sqlite3_get_autocommit(db_) == 0) return;
  inWrite_ = false;
  pthread_mutex_lock(&shared_->mutex);
  Shared& s = *shared_;
  const TransactionTurn turn{writer_, s.step[writer_]};
  // With the order "1.1 2.1", an ending 1.2 after 1.1 sets departure to 2; later differences leave
  // it unchanged.
  if (s.replaying && s.departure == 0 && (s.count >= s.expected || !(s.order[s.count] == turn))) {
    s.departure = s.count + 1;
  }
  if (s.count < kMaxTurns) s.ended[s.count] = turn;
  ++s.count;
  pthread_mutex_unlock(&shared_->mutex);
}

}  // namespace books

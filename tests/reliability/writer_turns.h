// The turns of two writers in processes of their own on one company, so that a two-writer run
// can be repeated exactly. Only one writer works at a time; the other waits at the start of a
// write transaction (BEGIN IMMEDIATE) or has not begun. When the working writer reaches the
// start of its next write transaction (or ends), both stand at such a start and the turns
// choose whose transaction runs next; that writer then works on until its next start. At the
// beginning writer 1 works up to its first transaction's start, then writer 2 up to its own.
// So the order in which the transactions ended (committed or rolled back) fixes everything the
// two did: a run records it (the choices drawn from the seed), a replay repeats it.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace books {

// One write transaction of the order: its writer (1 or 2) and the step (from 1) it belongs to.
struct TransactionTurn {
  int writer = 1;
  int step = 0;
  bool operator==(const TransactionTurn&) const = default;
};

// "1.3 2.1 ..." and back; nullopt for a text that is no such list.
std::string DescribeOrder(const std::vector<TransactionTurn>& order);
std::optional<std::vector<TransactionTurn>> ParseOrder(const std::string& text);

// Shared by the parent and both writers' processes: made before they fork.
class WriterTurns {
 public:
  // Records the order, drawing each choice from the seed; or repeats `order`.
  WriterTurns(std::uint64_t seed, std::optional<std::vector<TransactionTurn>> order);
  ~WriterTurns();
  WriterTurns(const WriterTurns&) = delete;
  WriterTurns& operator=(const WriterTurns&) = delete;

  // In the writer's process: waits for its first turn (before it opens the company).
  void Join(int writer);
  // Holds every write transaction the writer's connection starts to its turn, until Leave.
  void Watch(sqlite3* db);
  // The writer starts its step (from 1): the transactions that follow belong to it.
  void AtStep(int writer, int step);
  // The writer is done (or its process ended): the other works on alone.
  void Leave(int writer);

  // After both left: the order in which the transactions ended.
  std::vector<TransactionTurn> Order() const;
  // A replay whose writers did not keep to its order: the first transaction (from 1) that
  // differed, 0 when all kept to it.
  int Departure() const;

 private:
  struct Shared;
  static int OnTrace(unsigned type, void* context, void* statement, void* detail);
  void BeforeWrite();
  void AfterStatement();

  Shared* shared_;
  // The writer of this process, its connection and whether it is in a write transaction.
  int writer_ = 0;
  sqlite3* db_ = nullptr;
  bool inWrite_ = false;
};

}  // namespace books

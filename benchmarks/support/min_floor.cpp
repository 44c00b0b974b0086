/*
 * Measures the CPU time that the bare SQL of a benchmarked job takes by itself. The constructor
 * copies the company, so it must run before the job; CompareWithJob later sets that copy against
 * the company the job changed, and Writer replays the differences on the copy with prepared
 * statements in one transaction. Reader instead times plain selects on the copy. Both leave their
 * time in cpu_ and add to statements_, which Report turns into counters, so one of them has to run
 * first. Checksum and Agree serve to tell whether the results match.
 */
#include "benchmarks/support/min_floor.h"

#include <sqlite3.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "benchmarks/support/own_floor.h"
#include "benchmarks/support/rows_checksum.h"
#include "host/data/exact_aggregates.h"
#include "host/data/sql_quote.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

// CPU time of the whole process, all threads together, so time spent waiting for the disk is not
// in it. The callers use the difference of two readings.
double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void Check(sqlite3* db, int result, const std::string& what) {
  if (result != SQLITE_OK && result != SQLITE_ROW && result != SQLITE_DONE)
    throw std::runtime_error(what + ": " + sqlite3_errmsg(db));
}

// A raw connection to a copy, set up as the company's connection is.
class Connection {
 public:
  explicit Connection(const std::string& path) {
    // SQLite usually hands out a handle even when the open fails, and the destructor does not run
    // for a constructor that throws, so it is closed here. NOMUTEX leaves out SQLite's own
    // locking: one thread at a time may use the connection.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
      sqlite3_close(db_);
      throw std::runtime_error("the least-work floor's copy cannot be opened");
    }
    Exec(
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF; "
        "PRAGMA temp_store=MEMORY; PRAGMA cache_size=-32768;");
    host::data::RegisterExactAggregates(db_);
    // The job's rows are written as they are, the company's counts of changes among them:
    // no trigger of the company runs again for them.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  }
  ~Connection() { sqlite3_close(db_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void Exec(const std::string& sql) {
    Check(db_, sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), sql);
  }
  // Each row of the statement handed to `row`.
  void Each(const std::string& sql, const std::function<void(sqlite3_stmt*)>& row) {
    sqlite3_stmt* statement = Prepare(sql);
    int stepped = SQLITE_ROW;
    while ((stepped = sqlite3_step(statement)) == SQLITE_ROW) row(statement);
    // Finalized before Check, which may throw and would leave the statement open; finalizing
    // repeats the step's error on the connection, so sqlite3_errmsg still describes it.
    sqlite3_finalize(statement);
    Check(db_, stepped, sql);
  }
  sqlite3_stmt* Prepare(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    Check(db_, sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), sql);
    return statement;
  }
  sqlite3* Db() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// Rows of values held apart from their statements, packed one after the other (a kind byte,
// then the value), so that what a job wrote takes about its own size in memory.
class PackedRows {
 public:
  // Appends the row's first `count` columns.
  void Add(sqlite3_stmt* row, int count) {
    // An integer or double takes 9 bytes, the kind byte and 8 more; the text 0210 takes 1 + 4 for
    // its length + 4; NULL takes the kind byte alone.
    for (int column = 0; column < count; ++column) {
      const int kind = sqlite3_column_type(row, column);
      bytes_ += static_cast<char>(kind);
      if (kind == SQLITE_INTEGER) {
        Put(sqlite3_column_int64(row, column));
      } else if (kind == SQLITE_FLOAT) {
        Put(sqlite3_column_double(row, column));
      } else if (kind != SQLITE_NULL) {
        const auto* data = static_cast<const char*>(
            kind == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(row, column))
                                : sqlite3_column_blob(row, column));
        const auto size = static_cast<std::uint32_t>(sqlite3_column_bytes(row, column));
        Put(size);
        bytes_.append(data, size);
      }
    }
    ++rows_;
  }
  std::size_t Rows() const { return rows_; }
  // Binds the next `count` values from `at` on to the parameters 1 to `count`.
  void Bind(sqlite3_stmt* statement, int count, std::size_t& at) const {
    // `at` is a byte position, not a row number: the caller starts at 0 and hands it on unchanged
    // from row to row, with the same count that Add packed. Any other count would make the rows
    // run into each other.
    for (int parameter = 1; parameter <= count; ++parameter) {
      const int kind = bytes_[at++];
      if (kind == SQLITE_INTEGER) {
        sqlite3_bind_int64(statement, parameter, Get<sqlite3_int64>(at));
      } else if (kind == SQLITE_FLOAT) {
        sqlite3_bind_double(statement, parameter, Get<double>(at));
      } else if (kind == SQLITE_NULL) {
        sqlite3_bind_null(statement, parameter);
      } else {
        const auto size = Get<std::uint32_t>(at);
        // SQLITE_STATIC binds the bytes where they lie, without a copy, so no row may be added
        // while the statement is still to be stepped.
        if (kind == SQLITE_TEXT)
          sqlite3_bind_text(statement, parameter, bytes_.data() + at, static_cast<int>(size),
                            SQLITE_STATIC);
        else
          sqlite3_bind_blob(statement, parameter, bytes_.data() + at, static_cast<int>(size),
                            SQLITE_STATIC);
        at += size;
      }
    }
  }

 private:
  template <class T>
  void Put(T value) {
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  template <class T>
  T Get(std::size_t& at) const {
    T value;
    // Copied out because a value can start at any byte, where a direct read through a typed
    // pointer need not be aligned.
    std::memcpy(&value, bytes_.data() + at, sizeof value);
    at += sizeof value;
    return value;
  }

  std::string bytes_;
  std::size_t rows_ = 0;
};

std::string Quoted(const std::string& name) { return host::data::QuoteSqlIdentifier(name); }

std::vector<std::string> Names(Connection& connection, const std::string& sql) {
  std::vector<std::string> names;
  connection.Each(sql, [&](sqlite3_stmt* row) {
    names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)));
  });
  return names;
}

std::string Joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
  return text;
}

}  // namespace

// What the job wrote to one table, and the program's statements that write it again.
struct MinFloor::TableWrites {
  std::string insert;  // every column of a new row
  PackedRows inserted;
  std::string update;  // the changed columns of a changed row, then its row id
  int changed = 0;     // the columns any changed row changed
  PackedRows updated;
  std::string remove;  // by row id
  PackedRows removed;
};

MinFloor::MinFloor(GeneratedCompany& generated)
    : generated_(generated), copy_(CopyCompanyFile(generated, "least")) {}

MinFloor::~MinFloor() {
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(copy_ + suffix);
}

// Tells rows apart by rowid, so each table needs one, and the copy must still be as it was before
// the job. In the queries, main is the copy and job the company the job has changed.
std::vector<MinFloor::TableWrites> MinFloor::CompareWithJob() {
  Connection connection(copy_);
  connection.Exec("ATTACH DATABASE " + host::data::QuoteSqlText(generated_.Company()->Path()) +
                  " AS job");
  std::vector<TableWrites> writes;
  for (const std::string& table :
       Names(connection,
             "SELECT name FROM main.sqlite_master WHERE type = 'table' AND name "
             "NOT LIKE 'sqlite_%' ORDER BY name")) {
    const std::vector<std::string> columns =
        Names(connection, "SELECT name FROM pragma_table_info(" + host::data::QuoteSqlText(table) +
                              ", 'main')");
    const std::string name = Quoted(table);
    const int width = static_cast<int>(columns.size());
    TableWrites written;
    std::vector<std::string> quoted;
    std::vector<std::string> differs;
    for (const std::string& column : columns) {
      quoted.push_back(Quoted(column));
      // IS NOT treats NULL as a value: NULL against 5 counts as a change and NULL against NULL
      // does not, where <> would give NULL for both.
      differs.push_back("j." + Quoted(column) + " IS NOT m." + Quoted(column));
    }
    connection.Each(
        "SELECT * FROM job." + name + " WHERE rowid NOT IN (SELECT rowid FROM main." + name + ")",
        [&](sqlite3_stmt* row) { written.inserted.Add(row, width); });
    connection.Each("SELECT rowid FROM main." + name +
                        " WHERE rowid NOT IN (SELECT rowid FROM job." + name + ")",
                    [&](sqlite3_stmt* row) { written.removed.Add(row, 1); });
    const std::string changedRows = " FROM job." + name + " j JOIN main." + name +
                                    " m ON j.rowid = m.rowid WHERE " + Joined(differs, " OR ");
    // The columns any changed row changed, in one pass.
    std::vector<std::string> maxima;
    // Each comparison is 0 or 1, so its MAX is 1 when some row differs in that column. With no
    // changed row at all the query returns one row of NULLs, which sqlite3_column_int reads as 0,
    // and no column is taken.
    for (const std::string& differ : differs) maxima.push_back("MAX(" + differ + ")");
    std::vector<std::string> changed;
    std::vector<std::string> sets;
    connection.Each("SELECT " + Joined(maxima, ", ") + changedRows, [&](sqlite3_stmt* row) {
      for (int column = 0; column < width; ++column) {
        if (sqlite3_column_int(row, column) == 0) continue;
        changed.push_back("j." + quoted[column]);
        sets.push_back(quoted[column] + " = ?");
      }
    });
    written.changed = static_cast<int>(changed.size());
    // The row id goes last, behind the changed columns, to meet the final parameter of the update.
    // A changed row carries all these columns, also those it did not change itself, so one
    // statement fits all rows.
    if (!changed.empty())
      connection.Each("SELECT " + Joined(changed, ", ") + ", j.rowid" + changedRows,
                      [&](sqlite3_stmt* row) { written.updated.Add(row, written.changed + 1); });
    if (written.inserted.Rows() + written.removed.Rows() + written.updated.Rows() == 0) continue;
    written.insert = "INSERT INTO " + name + " (" + Joined(quoted, ", ") + ") VALUES (" +
                     Joined(std::vector<std::string>(columns.size(), "?"), ", ") + ")";
    // With no changed column this text is not a valid statement; Writer does not prepare it then,
    // since there are no rows for it.
    written.update = "UPDATE " + name + " SET " + Joined(sets, ", ") + " WHERE rowid = ?";
    written.remove = "DELETE FROM " + name + " WHERE rowid = ?";
    writes.push_back(std::move(written));
  }
  return writes;
}

double MinFloor::Writer(const std::vector<std::string>& reads) {
  const std::vector<TableWrites> writes = CompareWithJob();
  Connection connection(copy_);
  sqlite3* db = connection.Db();
  // Runs the statement once per row of `rows`, the row's values bound to its parameters.
  const auto each = [&](const std::string& sql, const PackedRows& rows) {
    if (rows.Rows() == 0) return;
    sqlite3_stmt* statement = connection.Prepare(sql);
    ++statements_;
    // Equals the columns packed per row: all of them for an insert, the changed ones plus the row
    // id for an update, 1 for a removal.
    const int parameters = sqlite3_bind_parameter_count(statement);
    std::size_t at = 0;
    for (std::size_t row = 0; row < rows.Rows(); ++row) {
      rows.Bind(statement, parameters, at);
      const int stepped = sqlite3_step(statement);
      sqlite3_reset(statement);
      if (stepped != SQLITE_DONE) {
        sqlite3_finalize(statement);
        Check(db, stepped, sql);
      }
    }
    sqlite3_finalize(statement);
  };
  SettleCompanyFiles(generated_.Company()->Path());
  const double cpu = ProcessCpuSeconds();
  connection.Exec("BEGIN");
  for (const std::string& read : reads) {
    connection.Each(read, ReadColumns);
    ++statements_;
  }
  for (const TableWrites& table : writes) {
    // Removals go first and inserts last, so a unique value that the job took from an old row is
    // free when a new row needs it.
    each(table.remove, table.removed);
    each(table.update, table.updated);
    each(table.insert, table.inserted);
  }
  connection.Exec("COMMIT");
  cpu_ = ProcessCpuSeconds() - cpu;
  return cpu_;
}

double MinFloor::Reader(const std::vector<std::string>& selects, const Row& row) {
  Connection connection(copy_);
  SettleCompanyFiles(generated_.Company()->Path());
  const double cpu = ProcessCpuSeconds();
  for (const std::string& select : selects) {
    connection.Each(select, row);
    ++statements_;
  }
  cpu_ = ProcessCpuSeconds() - cpu;
  return cpu_;
}

std::uint32_t MinFloor::Checksum(const std::vector<std::string>& tables) {
  return ChecksumOfCopy(generated_, copy_, tables);
}

bool MinFloor::Agree(benchmark::State& state, std::uint32_t job,
                     const std::vector<std::pair<const char*, std::uint32_t>>& floors) {
  std::string differing;
  // Goes through all floors before reporting, so the one error message names each floor that
  // differs.
  for (const auto& [name, checksum] : floors)
    if (checksum != job) differing += std::string(differing.empty() ? "" : ", ") + name;
  if (differing.empty()) return true;
  state.SkipWithError(("the job's result differs from that of " + differing).c_str());
  return false;
}

void ReportMinFloor(benchmark::State& state, double jobCpuSeconds, double minFloorCpuSeconds) {
  state.counters["min_floor_cpu_seconds"] = benchmark::Counter(minFloorCpuSeconds);
  // A time of 0 would divide by zero, so the ratio is left out then; 0.6 s against 0.2 s gives 3.
  if (minFloorCpuSeconds > 0)
    state.counters["vs_min_floor"] = benchmark::Counter(jobCpuSeconds / minFloorCpuSeconds);
}

void MinFloor::Report(benchmark::State& state, double jobCpuSeconds) const {
  ReportMinFloor(state, jobCpuSeconds, cpu_);
  state.counters["min_floor_statements"] = benchmark::Counter(static_cast<double>(statements_));
}

}  // namespace bench

/*
 * Measures a job against its own SQL: TimedRun takes the job's CPU time, RecordedRun logs the
 * statements it issues, and Replay runs that log on copy_ through bare SQLite. While recording,
 * OnTrace counts rows per statement and passes each finished run to Record, which appends it to
 * log_. Put, PutBytes and PutValues write what Get, GetBytes and BindValues read back, so both
 * sides must keep the same field order and widths. The log stays open from Job to Replay, hence
 * the order of calls is Job, Replay, then Checksum and Report.
 */
#include "benchmarks/support/own_floor.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "benchmarks/support/rows_checksum.h"
#include "framework/persistent_collection_cache.h"
#include "host/data/exact_aggregates.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

// A record of the log: a text (id kNewText, its length and bytes) or a run of a text (its id,
// the rows read, the number of values, then per value its parameter index, kind and payload).
constexpr std::uint32_t kNewText = 0xffffffffu;
// Stored in the log as one byte, which tells BindValues what payload follows; kNull has none.
enum ValueKind : std::uint8_t { kNull, kInteger, kReal, kText, kBlob };

// Counts the CPU time of every thread of the process, so work the job hands to other threads is
// included. Only differences between two calls mean anything.
double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The steady clock is not moved by changes to the system time during a run.
double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Transaction control and pragmas are no part of the floor.
bool IsControl(const char* sql) {
  while (std::isspace(static_cast<unsigned char>(*sql))) ++sql;
  for (const char* word : {"BEGIN", "COMMIT", "END", "ROLLBACK", "SAVEPOINT", "RELEASE", "PRAGMA"}) {
    const std::size_t length = std::strlen(word);
    // The word must end where the keyword ends: "BEGIN;" and "begin immediate" match, "ENDING"
    // does not.
    if (strncasecmp(sql, word, length) == 0 &&
        !std::isalnum(static_cast<unsigned char>(sql[length])))
      return true;
  }
  return false;
}

// Writes the value's bytes as they lie in memory, so T must be a plain value type. Failures are
// not checked here; RecordedRun asks the stream at its end.
template <class T>
void Put(std::FILE* file, const T& value) {
  std::fwrite(&value, sizeof value, 1, file);
}

// The length goes first, so the bytes may hold zeros or quotes without escaping.
void PutBytes(std::FILE* file, const std::string& bytes) {
  Put(file, static_cast<std::uint32_t>(bytes.size()));
  std::fwrite(bytes.data(), 1, bytes.size(), file);
}

// One bound value as sqlite3_expanded_sql shows it, taken from the front of `text`.
struct Literal {
  ValueKind kind = kNull;
  std::string bytes;  // text, blob, or the number as written
  // Characters used up in the expansion, quotes and doubled quotes included: 'it''s' gives 4 bytes
  // but a length of 7.
  std::size_t length = 0;
};

// The first characters decide the kind: NULL, a quote for text, x and a quote for a blob,
// otherwise a number.
Literal ReadLiteral(const char* text) {
  Literal literal;
  if (strncasecmp(text, "NULL", 4) == 0) {
    literal.length = 4;
    return literal;
  }
  if (text[0] == '\'') {
    literal.kind = kText;
    std::size_t i = 1;
    for (;; ++i) {
      if (text[i] == '\0') break;
      if (text[i] == '\'') {
        // A doubled quote is one quote of the text; a single one ends it.
        if (text[i + 1] != '\'') break;
        ++i;
      }
      literal.bytes += text[i];
    }
    literal.length = i + 1;
    return literal;
  }
  if ((text[0] == 'x' || text[0] == 'X') && text[1] == '\'') {
    literal.kind = kBlob;
    std::size_t i = 2;
    for (; text[i] != '\'' && text[i] != '\0'; i += 2) {
      // Two hex digits make one byte: x'0aff' gives 2 bytes and a length of 7.
      const char hex[3] = {text[i], text[i + 1], 0};
      literal.bytes += static_cast<char>(std::strtol(hex, nullptr, 16));
    }
    literal.length = i + 1;
    return literal;
  }
  std::size_t i = 0;
  bool real = false;
  while (text[i] != '\0' && std::strchr("+-0123456789.eEInf", text[i]) != nullptr) {
    real = real || std::strchr(".eEI", text[i]) != nullptr;
    ++i;
  }
  literal.kind = real ? kReal : kInteger;
  literal.bytes.assign(text, i);
  literal.length = i;
  return literal;
}

// The length of the quoted part at the front of `text` (a string or a quoted name).
std::size_t QuotedLength(const char* text) {
  const char close = text[0] == '[' ? ']' : text[0];
  std::size_t i = 1;
  while (text[i] != '\0') {
    if (text[i] == close) {
      // A doubled quote belongs to the quoted part, so 'a''b' has length 6; a bracketed name has
      // no such escape and ends at its first closing bracket.
      if (close != ']' && text[i + 1] == close) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return i;
}

// Writes the values of the run: the statement's text and its expansion agree but for the
// parameters, where the expansion shows the bound value.
void PutValues(std::FILE* log, sqlite3_stmt* statement, const char* sql, const char* expanded) {
  struct Value {
    int index;
    Literal literal;
  };
  std::vector<Value> values;
  int highest = 0;
  // i walks the statement's text and j its expansion. For "a=? AND b=?" run with 10 and 'x', both
  // stand at 2 when the first parameter is met; then i moves on by 1 and j by 2.
  std::size_t i = 0;
  std::size_t j = 0;
  while (sql[i] != '\0' && expanded[j] != '\0') {
    const char c = sql[i];
    // Quoted parts are the same in both texts and are skipped whole, so a question mark inside one
    // is not taken for a parameter.
    if (c == '\'' || c == '"' || c == '[' || c == '`') {
      const std::size_t length = QuotedLength(sql + i);
      i += length;
      j += length;
      continue;
    }
    if (c != '?' && c != ':' && c != '@' && c != '$') {
      ++i;
      ++j;
      continue;
    }
    std::size_t end = i + 1;
    while (std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '_') ++end;
    const std::string token(sql + i, end - i);
    int index = 0;
    if (token == "?") {
      // SQLite numbers a bare ? one above the highest index so far: in "?5, ?" the second is 6.
      index = highest + 1;
    } else if (c == '?') {
      index = std::atoi(token.c_str() + 1);
    } else {
      // SQLite looks a name up with its prefix character, which the token still has. A name used
      // twice is logged twice with the same index, and binding it again changes nothing.
      index = sqlite3_bind_parameter_index(statement, token.c_str());
    }
    highest = std::max(highest, index);
    Literal literal = ReadLiteral(expanded + j);
    j += literal.length;
    i = end;
    values.push_back({index, std::move(literal)});
  }
  // The count goes before the values, as BindValues has no other mark of where the run ends; that
  // is why they are collected first.
  Put(log, static_cast<std::uint16_t>(values.size()));
  for (const Value& value : values) {
    Put(log, static_cast<std::uint16_t>(value.index));
    Put(log, static_cast<std::uint8_t>(value.literal.kind));
    if (value.literal.kind == kInteger) {
      Put(log, static_cast<std::int64_t>(std::strtoll(value.literal.bytes.c_str(), nullptr, 10)));
    } else if (value.literal.kind == kReal) {
      Put(log, std::strtod(value.literal.bytes.c_str(), nullptr));
    } else if (value.literal.kind != kNull) {
      PutBytes(log, value.literal.bytes);
    }
  }
}

// False at the end of the log, which is what ends Replay's loop.
template <class T>
bool Get(std::FILE* file, T& value) {
  return std::fread(&value, sizeof value, 1, file) == 1;
}

std::string GetBytes(std::FILE* file) {
  std::uint32_t length = 0;
  Get(file, length);
  std::string bytes(length, '\0');
  if (length > 0 && std::fread(bytes.data(), 1, length, file) != length)
    throw std::runtime_error("the statement log is cut short");
  return bytes;
}

void Check(sqlite3* db, int result, const char* what) {
  if (result != SQLITE_OK) throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// A statement of the job may fail as it failed in the job; a full disk or a failing file may not
// (the floor would be measured on less than the job did).
int CheckStep(sqlite3* db, int result, const std::string& sql) {
  // The low byte of an extended result code is its primary code: SQLITE_IOERR_WRITE, 778, gives
  // 10, SQLITE_IOERR.
  const int primary = result & 0xff;
  if (primary == SQLITE_FULL || primary == SQLITE_IOERR || primary == SQLITE_NOMEM)
    throw std::runtime_error("replaying \"" + sql + "\": " + sqlite3_errmsg(db));
  return result;
}

// The copy opened as the company's connection is set up.
sqlite3* OpenCopy(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    // SQLite can give a handle even when opening fails, and it must be closed all the same.
    sqlite3_close(db);
    throw std::runtime_error("the floor's copy cannot be opened");
  }
  // Set before Replay's BEGIN, because SQLite does not change the journal mode or foreign_keys
  // inside a transaction. A negative cache_size is in KiB, here 32 MiB.
  Check(db,
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA "
                     "foreign_keys=OFF; PRAGMA temp_store=MEMORY; PRAGMA cache_size=-32768;",
                     nullptr, nullptr, nullptr),
        "the floor's copy cannot be set up");
  // SQLite keeps functions per connection; a recorded text that calls one of these could not be
  // prepared without this.
  host::data::RegisterExactAggregates(db);
  return db;
}

// Binds the run's values from the log.
void BindValues(std::FILE* log, sqlite3_stmt* statement) {
  // The values are read from the log even when statement is null, so that the log stands at the
  // next record afterwards.
  std::uint16_t count = 0;
  Get(log, count);
  for (std::uint16_t n = 0; n < count; ++n) {
    std::uint16_t index = 0;
    std::uint8_t kind = kNull;
    Get(log, index);
    Get(log, kind);
    if (kind == kInteger) {
      std::int64_t value = 0;
      Get(log, value);
      if (statement) sqlite3_bind_int64(statement, index, value);
    } else if (kind == kReal) {
      double value = 0;
      Get(log, value);
      if (statement) sqlite3_bind_double(statement, index, value);
    } else if (kind == kText || kind == kBlob) {
      const std::string bytes = GetBytes(log);
      // SQLite has to take its own copy, as bytes is gone before the statement is stepped.
      if (statement && kind == kText)
        sqlite3_bind_text(statement, index, bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
      if (statement && kind == kBlob)
        sqlite3_bind_blob(statement, index, bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
    } else if (statement) {
      sqlite3_bind_null(statement, index);
    }
  }
}

}  // namespace

void ReadColumns(sqlite3_stmt* statement) {
  const int columns = sqlite3_column_count(statement);
  for (int column = 0; column < columns; ++column) {
    // Asking for the type first lets each value be fetched as it is stored, so no conversion is
    // added to the floor's time.
    switch (sqlite3_column_type(statement, column)) {
      case SQLITE_INTEGER:
        benchmark::DoNotOptimize(sqlite3_column_int64(statement, column));
        break;
      case SQLITE_FLOAT:
        benchmark::DoNotOptimize(sqlite3_column_double(statement, column));
        break;
      case SQLITE_TEXT:
        benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
        break;
      case SQLITE_BLOB:
        benchmark::DoNotOptimize(sqlite3_column_blob(statement, column));
        break;
      default:
        break;
    }
  }
}

void ResetPeakRss() {
#if defined(__GLIBC__)
  // Freed memory goes back first: a job's peak then holds what it took, not what was free.
  malloc_trim(0);
#endif
  std::ofstream clear("/proc/self/clear_refs");
  // Writing 5 here makes Linux set VmHWM, the figure PeakRssMb reads, back to the present resident
  // size.
  clear << "5";
}

double PeakRssMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The figure follows the 6 characters of the label and is in kB: 204800 gives 200 MB.
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024;
  }
  return 0;
}

// Both copies have to be taken before the job changes the company. The log's name begins with the
// company's path, so SettleCompanyFiles covers it too.
OwnFloor::OwnFloor(GeneratedCompany& generated)
    : generated_(generated),
      copy_(CopyCompanyFile(generated, "floor")),
      twin_path_(CopyCompanyFile(generated, "twin")),
      log_path_(generated.Company()->Path() + ".floor.log") {}

OwnFloor::~OwnFloor() {
  if (log_ != nullptr) std::fclose(log_);
  // The suffixes are those of SQLite's side files in WAL mode; removing a file that does not exist
  // is no error.
  for (const std::string& path : {copy_, twin_path_})
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);
  fs::remove(log_path_);
}

// A failed timed run ends here and nothing is recorded, so there is no log to replay.
std::optional<double> OwnFloor::Job(const Run& job) {
  const std::optional<double> seconds = TimedRun(job);
  if (!seconds || !RecordedRun(job)) return std::nullopt;
  return seconds;
}

bool OwnFloor::RecordedRun(const Run& job) {
  // Opened for writing and reading, since Replay reads back through the same handle.
  log_ = std::fopen(log_path_.c_str(), "w+b");
  if (log_ == nullptr) throw std::runtime_error("the statement log cannot be written");
  // Static because the stream uses the buffer until it is closed, long after this function
  // returns. OwnFloor objects share it, so only one may have its log open at a time.
  static char buffer[1 << 20];
  std::setvbuf(log_, buffer, _IOFBF, sizeof buffer);
  const std::unique_ptr<GeneratedCompany> twin = OpenCopy(generated_, twin_path_);
  QELtvbsCOM::ICompany& company = *twin->Company();
  profile_ = std::make_unique<SqlProfile>(company, 25, false);
  Persistence::CDBRecordCache::ClearAllCaches();
  // SQLite holds one trace callback per connection, so this replaces any set before. OnTrace uses
  // profile_ and log_, which must exist by now.
  sqlite3_trace_v2(company.Connection(), SQLITE_TRACE_ROW | SQLITE_TRACE_PROFILE, OnTrace, this);
  bool succeeded = false;
  try {
    succeeded = job(*twin);
  } catch (...) {
    // Tracing ends before the twin is destroyed on this way out too, so no callback arrives while
    // it is taken down.
    sqlite3_trace_v2(company.Connection(), 0, nullptr, nullptr);
    throw;
  }
  sqlite3_trace_v2(company.Connection(), 0, nullptr, nullptr);
  profile_.reset();
  // The stream remembers an earlier failed write, so this one check covers every Put of the run.
  if (std::fflush(log_) != 0 || std::ferror(log_) != 0)
    throw std::runtime_error("the statement log could not be written in full (disk full?)");
  return succeeded;
}

std::optional<double> OwnFloor::TimedRun(const Run& job) {
  SettleCompanyFiles(generated_.Company()->Path());
  Persistence::CDBRecordCache::ClearAllCaches();
  ResetPeakRss();
  // Read just after the reset, the peak is the memory held at the start. The bench:: picks the
  // free function over the member of the same name.
  start_rss_mb_ = bench::PeakRssMb();
  const double wall = WallSeconds();
  const double cpu = CpuSeconds();
  const bool succeeded = job(generated_);
  // The CPU and memory figures are kept even when the job reports failure; only the returned
  // seconds are withheld.
  job_cpu_ = CpuSeconds() - cpu;
  const double seconds = WallSeconds() - wall;
  peak_rss_mb_ = bench::PeakRssMb();
  if (!succeeded) return std::nullopt;
  return seconds;
}

int OwnFloor::OnTrace(unsigned type, void* context, void* statement, void* detail) {
  auto& self = *static_cast<OwnFloor*>(context);
  auto* stmt = static_cast<sqlite3_stmt*>(statement);
  // A row event comes for each row a statement gives; the profile event comes when the run
  // finishes, with its nanoseconds in detail.
  if (type == SQLITE_TRACE_ROW) {
    ++self.rows_[stmt];
    return 0;
  }
  if (self.profile_->Active())
    self.profile_->Add(sqlite3_sql(stmt), *static_cast<sqlite3_int64*>(detail));
  self.Record(stmt);
  return 0;
}

std::uint32_t OwnFloor::TextId(const char* sql) {
  // Ids count up from 0 in order of first use, so they are also the positions in Replay's vectors.
  // The text is written once, before its first run.
  const auto [found, added] = texts_.emplace(sql, static_cast<std::uint32_t>(texts_.size()));
  if (added) {
    Put(log_, kNewText);
    PutBytes(log_, found->first);
  }
  return found->second;
}

void OwnFloor::Record(sqlite3_stmt* statement) {
  std::uint32_t rows = 0;
  // The count is taken out even for statements that are not logged, so the next run, or a new
  // statement at the same address, starts from zero.
  if (const auto counted = rows_.find(statement); counted != rows_.end()) {
    rows = counted->second;
    rows_.erase(counted);
  }
  const char* sql = sqlite3_sql(statement);
  if (sql == nullptr || IsControl(sql)) return;
  char* expanded = sqlite3_expanded_sql(statement);
  if (expanded == nullptr) return;
  // TextId finishes before this Put writes, so a new text's record lies whole in front of the run
  // that needs it.
  Put(log_, TextId(sql));
  Put(log_, rows);
  PutValues(log_, statement, sql, expanded);
  sqlite3_free(expanded);
  ++statements_;
}

double OwnFloor::Replay() {
  std::rewind(log_);
  sqlite3* db = OpenCopy(copy_);
  SettleCompanyFiles(generated_.Company()->Path());
  // Per text its statement, prepared at its first run (a table the job makes meanwhile exists
  // only then); null when it cannot be prepared.
  std::vector<std::string> texts;
  std::vector<sqlite3_stmt*> prepared;
  const auto finalize = [&] {
    // Statements go before the connection, because sqlite3_close refuses while any are left.
    // Finalizing null does nothing.
    for (sqlite3_stmt* statement : prepared) sqlite3_finalize(statement);
    sqlite3_close(db);
  };
  // The clock starts after opening and settling; reading the log, preparing, binding and the
  // commit all count towards the floor.
  const double cpu = CpuSeconds();
  try {
    Check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), "BEGIN");
    std::uint32_t id = 0;
    while (Get(log_, id)) {
      if (id == kNewText) {
        texts.push_back(GetBytes(log_));
        prepared.push_back(nullptr);
        continue;
      }
      std::uint32_t rows = 0;
      Get(log_, rows);
      sqlite3_stmt*& statement = prepared.at(id);
      // A text that cannot be prepared stays null and is tried again at its next run.
      if (statement == nullptr) sqlite3_prepare_v2(db, texts[id].c_str(), -1, &statement, nullptr);
      BindValues(log_, statement);
      if (statement == nullptr) continue;
      // No rows means a write or a select that found nothing: one step carries it out.
      if (rows == 0) {
        CheckStep(db, sqlite3_step(statement), texts[id]);
      } else {
        // Steps only as often as the job got a row: a job that read 3 rows of a long select costs
        // 3 steps here.
        for (std::uint32_t row = 0;
             row < rows && CheckStep(db, sqlite3_step(statement), texts[id]) == SQLITE_ROW; ++row)
          ReadColumns(statement);
      }
      // A statement must be reset before values can be bound to it again.
      sqlite3_reset(statement);
    }
    Check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), "COMMIT");
  } catch (...) {
    // Closing the connection rolls back the transaction left open.
    finalize();
    throw;
  }
  floor_cpu_ = CpuSeconds() - cpu;
  finalize();
  return floor_cpu_;
}

void SettleCompanyFiles(const std::string& companyPath) {
  const fs::path company(companyPath);
  const std::string name = company.filename().string();
  for (const fs::directory_entry& entry : fs::directory_iterator(company.parent_path())) {
    if (!entry.is_regular_file() || !entry.path().filename().string().starts_with(name)) continue;
    // Read-only is enough: fdatasync writes out the file's changed pages whichever handle wrote
    // them.
    const int file = ::open(entry.path().c_str(), O_RDONLY);
    if (file < 0) continue;
    ::fdatasync(file);
    ::close(file);
  }
}

void ReportFloor(benchmark::State& state, double jobCpuSeconds, double floorCpuSeconds,
                 double peakRssMb) {
  state.counters["job_cpu_seconds"] = benchmark::Counter(jobCpuSeconds);
  state.counters["floor_cpu_seconds"] = benchmark::Counter(floorCpuSeconds);
  // A floor of 0, as before any replay, gives no ratio; 3 seconds over 2 gives 1.5.
  if (floorCpuSeconds > 0)
    state.counters["vs_own_floor"] = benchmark::Counter(jobCpuSeconds / floorCpuSeconds);
  state.counters["peak_rss_mb"] = benchmark::Counter(peakRssMb);
}

// Matches the job's result only after Replay; until then the copy holds the company as it was
// before the job.
std::uint32_t OwnFloor::Checksum(const std::vector<std::string>& tables) const {
  return ChecksumOfCopy(generated_, copy_, tables);
}

void OwnFloor::Report(benchmark::State& state) const {
  ReportFloor(state, job_cpu_, floor_cpu_, peak_rss_mb_);
  state.counters["job_rss_growth_mb"] = benchmark::Counter(peak_rss_mb_ - start_rss_mb_);
  state.counters["statements"] = benchmark::Counter(static_cast<double>(statements_));
}

}  // namespace bench

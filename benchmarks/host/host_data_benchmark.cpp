// The host data layer beside raw SQLite doing the same rows in the same run (counter vs_raw:
// the layer's time over raw SQLite's): bulk inserts and keyed reads through the prepared
// Statement and through recordset dialect texts, reading 100,000 rows through a recordset by
// field index and by field name, and journal entries of 2 to 4 lines.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/vs_raw.h"
#include "host/company/company_creator.h"
#include "host/data/company.h"
#include "host/data/journal_entry.h"
#include "host/data/recordset.h"
#include "host/data/sql_quote.h"
#include "host/data/sqlite_statement.h"
#include "host/data/user_tables.h"
#include "platform/ole_date.h"

namespace {

using namespace QELtvbsCOM;

// Times the host data layer and a lower-level baseline over the same work in turn, inside each
// iteration, so that both meet the same machine state and the same growing tables. Both paths of a
// benchmark use one company and its one connection, so each batch must commit before the other
// path begins its own. The row benchmarks use a small user table, and the journal benchmark uses a
// full company. Each company lives in its own temporary folder and must outlive the statements
// prepared on it, which is why it is declared first in each benchmark.
constexpr int kRowsPerBatch = 1000;
constexpr int kTableRows = 10000;
constexpr int kSelectRows = 100000;
constexpr int kEntriesPerBatch = 200;
// The values are positional, so they rely on the column order Code, Name, U_Num, U_Amt, U_Date.
// Parameter ?1 fills both Code and Name, which leaves four values to bind for five columns.
constexpr const char* kInsertSql = "INSERT INTO \"@KX_BENCH\" VALUES (?1, ?1, ?2, ?3, ?4)";
constexpr const char* kKeyedReadSql =
    "SELECT Code, U_Num, U_Amt, U_Date FROM \"@KX_BENCH\" WHERE Code = ?1";

// A company with one user table @KX_BENCH (Code, Name, U_Num, U_Amt, U_Date) in a fresh file.
class BenchCompany {
 public:
  BenchCompany() {
    // mkdtemp replaces the X characters in place, so it needs a writable string and not a literal.
    // It creates the folder under a unique name, so runs side by side do not share a database
    // file.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "hostdata-bench-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    company_ = ICompany::Create((folder_ / "bench.db").string(), CompanySettings{}, "bench");
    auto table = company_->GetBusinessObjectAs<IUserTableDefinition>(oUserTables);
    table->TableName = "KX_BENCH";
    table->Add();
    // The order of these three calls sets the column order that the positional INSERT texts depend
    // on. Swapping two of them would put values in the wrong columns.
    AddField("Num", UserFieldType::INT, 0);
    AddField("Amt", UserFieldType::CURR, 0);
    AddField("Date", UserFieldType::DATE, 0);
  }
  ~BenchCompany() {
    // The company is released before its folder is deleted, so that the database file is not still
    // open through this object when it is removed.
    company_.reset();
    // With an error_code, remove_all reports a failure instead of throwing. An exception that left
    // this destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ICompany& Company() { return *company_; }
  std::shared_ptr<ICompany> Shared() { return company_; }
  void Clear() { company_->Execute("DELETE FROM \"@KX_BENCH\""); }
  // Replaces the whole content of the table with rows numbered 0 to rows - 1. The keyed reads
  // count on this: every number below the row count has its Code, with no gaps.
  void Fill(int rows) {
    Clear();
    company_->StartTransaction();
    host::data::Statement insert(*company_,
                                 "INSERT INTO \"@KX_BENCH\" VALUES (?1, ?1, ?2, ?3, ?4)");
    for (int i = 0; i < rows; ++i) {
      // Row 3, for example, gets Code and Name 00000003, U_Num 3 and U_Amt 1.5.
      insert.Bind(1, Code(i)).Bind(2, i).Bind(3, i * 0.5).Bind(4, "20240101");
      insert.Run();
      // SQLite accepts new bindings only on a statement that has been reset, so the next turn's
      // Bind depends on this call.
      insert.Reset();
    }
    company_->EndTransaction(TransactionEnd::Commit);
  }
  // Pads to eight digits, so 42 gives 00000042; a longer number keeps all its digits, so 500000000
  // stays nine characters long. The buffer holds the text of any 32-bit int, sign and terminating
  // zero included.
  static std::string Code(int i) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08d", i);
    return buffer;
  }

 private:
  // Takes the name without its prefix: Num is the column that the SQL texts call U_Num. The table
  // must have been added before, because the field refers to it by name.
  void AddField(const char* name, UserFieldType type, int size) {
    auto field = company_->GetBusinessObjectAs<IUserFieldDefinition>(oUserFields);
    field->TableName = "@KX_BENCH";
    field->Name = name;
    field->Type = type;
    field->Size = size;
    field->Add();
  }

  std::filesystem::path folder_;
  std::shared_ptr<ICompany> company_;
};

// A raw prepared statement, finalized at the end of the scope.
class RawStatement {
 public:
  RawStatement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  // The handle belongs to this object alone, hence the deleted copies: a second owner would
  // finalize it twice. A prepare that failed leaves it null, which sqlite3_finalize accepts.
  ~RawStatement() { sqlite3_finalize(stmt_); }
  RawStatement(const RawStatement&) = delete;
  RawStatement& operator=(const RawStatement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Writes one batch in a single transaction, so the cost of the commit is spread over 1,000 rows.
// The caller's counter moves on with each row, so the next batch continues with unused Codes.
void RawInsertBatch(sqlite3* db, sqlite3_stmt* stmt, int& next) {
  sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  for (int i = 0; i < kRowsPerBatch; ++i, ++next) {
    const std::string code = BenchCompany::Code(next);
    // SQLITE_TRANSIENT makes SQLite copy the text, since the string is gone after this turn of the
    // loop. The date is a literal that outlives the statement, so SQLITE_STATIC saves that copy.
    sqlite3_bind_text(stmt, 1, code.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 2, next);
    sqlite3_bind_double(stmt, 3, next * 0.5);
    sqlite3_bind_text(stmt, 4, "20240101", -1, SQLITE_STATIC);
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// Writes the rows of RawInsertBatch through the layer. It is the measured path in one benchmark
// and the baseline in the next, so a change here moves the ratio of both.
void StatementInsertBatch(ICompany& company, host::data::Statement& insert, int& next) {
  company.StartTransaction();
  for (int i = 0; i < kRowsPerBatch; ++i, ++next) {
    insert.Bind(1, BenchCompany::Code(next)).Bind(2, next).Bind(3, next * 0.5).Bind(4, "20240101");
    insert.Run();
    insert.Reset();
  }
  company.EndTransaction(TransactionEnd::Commit);
}

// Prepared Statement inserts beside raw SQLite; the two write distinct Codes.
void BM_InsertLayerStatement(benchmark::State& state) {
  BenchCompany bench;
  ICompany& company = bench.Company();
  RawStatement raw(company.Connection(), kInsertSql);
  host::data::Statement insert(company, kInsertSql);
  int next = 0;
  // The first iteration writes 00000000 to 00000999 through the layer and 500000000 to 500000999
  // raw. At 1,000 rows a batch, the two ranges would meet only after 500,000 iterations.
  int raw_next = 500000000;
  VsRaw ratio(state);
  for (auto _ : state) {
    ratio.Path([&] { StatementInsertBatch(company, insert, next); });
    ratio.Raw([&] { RawInsertBatch(company.Connection(), raw.get(), raw_next); });
  }
  // Counts the rows of one path only; each iteration adds twice as many to the table.
  state.SetItemsProcessed(state.iterations() * kRowsPerBatch);
}
BENCHMARK(BM_InsertLayerStatement);

// One dialect INSERT per DoQuery beside the prepared Statement.
void BM_InsertRecordsetDialectText(benchmark::State& state) {
  BenchCompany bench;
  ICompany& company = bench.Company();
  auto recordset = company.GetBusinessObjectAs<IRecordset>(oRecordset);
  host::data::Statement insert(company, kInsertSql);
  int next = 0;
  int raw_next = 500000000;
  VsRaw ratio(state);
  for (auto _ : state) {
    ratio.Path([&] {
      company.StartTransaction();
      for (int i = 0; i < kRowsPerBatch; ++i, ++next) {
        const std::string code = host::data::EscapeSqlText(BenchCompany::Code(next));
        // For number 3 the amount is written as 1.500000, since to_string prints six decimals.
        // Style 112 of CONVERT reads the date as yyyymmdd.
        recordset->DoQuery("INSERT INTO [@KX_BENCH] (Code, Name, U_Num, U_Amt, U_Date) VALUES (N'" +
                           code + "', N'" + code + "', " + std::to_string(next) + ", " +
                           std::to_string(next * 0.5) + ", CONVERT(datetime,'20240101',112))");
      }
      company.EndTransaction(TransactionEnd::Commit);
    });
    ratio.Raw([&] { StatementInsertBatch(company, insert, raw_next); });
  }
  state.SetItemsProcessed(state.iterations() * kRowsPerBatch);
}
BENCHMARK(BM_InsertRecordsetDialectText);

// Looks up one batch of keys and returns the sum of the amounts, which the caller keeps alive so
// that the compiler cannot drop the reads.
double RawKeyedReads(sqlite3_stmt* stmt, int& next) {
  double sum = 0;
  for (int i = 0; i < kRowsPerBatch; ++i) {
    // The remainder keeps the key within the filled table: ten batches read each of the 10,000
    // rows once, and the eleventh starts again at 00000000.
    const std::string code = BenchCompany::Code(next++ % kTableRows);
    sqlite3_bind_text(stmt, 1, code.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      // Result columns count from 0 while parameters count from 1, so 2 is U_Amt and 3 is U_Date.
      sum += sqlite3_column_double(stmt, 2);
      benchmark::DoNotOptimize(sqlite3_column_text(stmt, 3));
    }
    // Only one row is fetched, so the statement has not run to its end. The reset closes the read
    // and allows the next bind, and it is needed after a miss too.
    sqlite3_reset(stmt);
  }
  return sum;
}

// Follows RawKeyedReads key by key, but takes each column as a value object and converts the
// amount from it, so that this conversion counts as part of the layer's cost.
double StatementKeyedReads(host::data::Statement& read, int& next) {
  double sum = 0;
  for (int i = 0; i < kRowsPerBatch; ++i) {
    read.Bind(1, BenchCompany::Code(next++ % kTableRows));
    if (read.Step()) {
      sum += read.ColumnValue(2).ToDouble();
      benchmark::DoNotOptimize(read.ColumnValue(3));
    }
    read.Reset();
  }
  return sum;
}

// Keyed reads through the prepared Statement beside raw SQLite.
void BM_KeyedReadLayerStatement(benchmark::State& state) {
  BenchCompany bench;
  bench.Fill(kTableRows);
  RawStatement raw(bench.Company().Connection(), kKeyedReadSql);
  host::data::Statement read(bench.Company(), kKeyedReadSql);
  int next = 0;
  // Each path has its own counter, both starting at 0, so both read the same keys in the same
  // order.
  int raw_next = 0;
  double sum = 0;
  VsRaw ratio(state);
  for (auto _ : state) {
    ratio.Path([&] { sum += StatementKeyedReads(read, next); });
    ratio.Raw([&] { sum += RawKeyedReads(raw.get(), raw_next); });
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kRowsPerBatch);
}
BENCHMARK(BM_KeyedReadLayerStatement);

// One dialect SELECT by key per DoQuery beside the prepared Statement.
void BM_KeyedReadRecordsetDialectText(benchmark::State& state) {
  BenchCompany bench;
  bench.Fill(kTableRows);
  auto recordset = bench.Company().GetBusinessObjectAs<IRecordset>(oRecordset);
  host::data::Statement read(bench.Company(), kKeyedReadSql);
  int next = 0;
  int raw_next = 0;
  double sum = 0;
  VsRaw ratio(state);
  for (auto _ : state) {
    ratio.Path([&] {
      for (int i = 0; i < kRowsPerBatch; ++i) {
        recordset->DoQuery("SELECT Code, U_Num, U_Amt, U_Date FROM [@KX_BENCH] WHERE Code = N'" +
                           BenchCompany::Code(next++ % kTableRows) + "'");
        if (!recordset->EoF()) {
          sum += recordset->FieldValue(2).ToDouble();
          benchmark::DoNotOptimize(recordset->FieldValue(3));
        }
      }
    });
    // The Statement is the baseline again, so the ratio covers building and running a new text for
    // every key.
    ratio.Raw([&] { sum += StatementKeyedReads(read, raw_next); });
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kRowsPerBatch);
}
BENCHMARK(BM_KeyedReadRecordsetDialectText);

constexpr const char* kSelectAllSql = "SELECT Code, U_Num, U_Amt, U_Date FROM \"@KX_BENCH\"";

// Every row and field of the table with raw SQLite.
double RawSelectAll(sqlite3* db) {
  RawStatement select(db, kSelectAllSql);
  double sum = 0;
  while (sqlite3_step(select.get()) == SQLITE_ROW) {
    benchmark::DoNotOptimize(sqlite3_column_text(select.get(), 0));
    sum += static_cast<double>(sqlite3_column_int64(select.get(), 1));
    sum += sqlite3_column_double(select.get(), 2);
    benchmark::DoNotOptimize(sqlite3_column_text(select.get(), 3));
  }
  return sum;
}

// The same through a recordset: fields by index (state.range(0) == 0) or by name.
void BM_SelectRowsThroughRecordset(benchmark::State& state) {
  const bool by_name = state.range(0) != 0;
  BenchCompany bench;
  bench.Fill(kSelectRows);
  auto recordset = bench.Company().GetBusinessObjectAs<IRecordset>(oRecordset);
  double sum = 0;
  VsRaw ratio(state);
  for (auto _ : state) {
    ratio.Path([&] {
      // The query runs inside the measured path, so its cost is included along with that of
      // walking the 100,000 rows.
      recordset->DoQuery("SELECT Code, U_Num, U_Amt, U_Date FROM [@KX_BENCH]");
      for (; !recordset->EoF(); recordset->MoveNext()) {
        if (by_name) {
          benchmark::DoNotOptimize(recordset->FieldValue("Code"));
          sum += recordset->FieldValue("U_Num").ToDouble();
          sum += recordset->FieldValue("U_Amt").ToDouble();
          benchmark::DoNotOptimize(recordset->FieldValue("U_Date"));
        } else {
          benchmark::DoNotOptimize(recordset->FieldValue(0));
          sum += recordset->FieldValue(1).ToDouble();
          sum += recordset->FieldValue(2).ToDouble();
          benchmark::DoNotOptimize(recordset->FieldValue(3));
        }
      }
    });
    ratio.Raw([&] { sum += RawSelectAll(bench.Company().Connection()); });
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kSelectRows);
}
// Both runs read the same rows, so the difference between them is the price of finding a field by
// its name.
BENCHMARK(BM_SelectRowsThroughRecordset)
    ->ArgName("by_name")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// A created company (chart of accounts, periods) in a fresh folder.
class JournalCompany {
 public:
  JournalCompany() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "hostdata-bench-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    host::company::CompanyCreationOptions options;
    options.country = "DE";
    // The entries are dated 6 May 2024 and post to accounts 4930 and 1200, so the year and the
    // country chosen here have to provide that period and those accounts.
    options.year = 2024;
    company_ = host::company::CreateCompany((folder_ / "journal.db").string(), options);
  }
  ~JournalCompany() {
    company_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ICompany& Company() { return *company_; }

 private:
  std::filesystem::path folder_;
  std::shared_ptr<ICompany> company_;
};

// Entry n has 2, 3 or 4 lines: debits on 4930, the balancing credit on 1200.
int LinesOf(int entry) { return 2 + entry % 3; }
double DebitOf(int entry, int line) { return 10.0 + entry % 97 + line; }

// Posts entries first to first + 199 in one transaction. An entry that is refused throws with the
// company's error text, so the commit is not reached.
void AddEntries(ICompany& company, int first) {
  company.StartTransaction();
  const double date = platform::OleDateFromText("20240506");
  for (int n = first; n < first + kEntriesPerBatch; ++n) {
    auto entry = company.GetBusinessObjectAs<IJournalEntry>(oJournalEntries);
    entry->ReferenceDate = date;
    entry->TaxDate = date;
    double total = 0;
    // Fills all lines but the last. A new entry already has a current line, so Add is called only
    // from the second line on. Entry 1 has three lines: debits of 11 and 12, then a credit of 23.
    for (int line = 0; line + 1 < LinesOf(n); ++line) {
      if (line > 0) entry->Lines().Add();
      entry->Lines().Current().AccountCode = "4930";
      entry->Lines().Current().Debit = DebitOf(n, line);
      total += DebitOf(n, line);
    }
    entry->Lines().Add();
    entry->Lines().Current().AccountCode = "1200";
    entry->Lines().Current().Credit = total;
    if (entry->Add() != 0) throw std::runtime_error(company.LastErrorText());
  }
  company.EndTransaction(TransactionEnd::Commit);
}

// The same rows with raw prepared statements: the period and account reads, the next number,
// the header and the lines, each entry in a savepoint.
class RawJournal {
 public:
  // Prepares the five statements once for all batches. The numbered parameters are reused within a
  // row: in the line insert, ?4 fills Debit and SYSDeb, and ?5 fills Credit and SYSCred.
  explicit RawJournal(sqlite3* db)
      : db_(db),
        period_(db,
                "SELECT PeriodStat FROM OFPR WHERE F_RefDate <= ?1 AND T_RefDate >= ?1"
                " ORDER BY PeriodStat = 'Y'"),
        account_(db, "SELECT Postable FROM OACT WHERE AcctCode = ?"),
        next_(db, "SELECT COALESCE(MAX(TransId), 0) + 1 FROM OJDT"),
        header_(db,
                "INSERT INTO OJDT (TransId, Number, RefDate, TaxDate, DueDate, AutoTax, TransType,"
                " LocTotal, FcTotal, SysTotal, CreateDate, UserName)"
                " VALUES (?1, ?1, ?2, ?2, ?2, 'N', 30, ?3, 0, ?3, ?2, 'bench')"),
        line_(db,
              "INSERT INTO JDT1 (TransId, Line_ID, Account, Debit, Credit, FCDebit, FCCredit,"
              " SYSDeb, SYSCred, VatLine, BaseSum, RefDate, TaxDate)"
              " VALUES (?1, ?2, ?3, ?4, ?5, 0, 0, ?4, ?5, 'N', 0, ?6, ?6)") {}

  void AddEntries(int first) {
    sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int n = first; n < first + kEntriesPerBatch; ++n) AddEntry(n);
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  }

 private:
  // One step is enough for an insert, and for the lookups it fetches the first row, whose value is
  // not used. The reset readies the statement for the next bind.
  void Step(sqlite3_stmt* stmt) {
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
  }
  void AddEntry(int n) {
    sqlite3_exec(db_, "SAVEPOINT entry", nullptr, nullptr, nullptr);
    sqlite3_bind_text(period_.get(), 1, "20240506", -1, SQLITE_STATIC);
    Step(period_.get());
    // Entry 2 gives 4930 three times and then 1200. LinesOf returns at least 2, so there is a last
    // element to replace, and the account is looked up once per line, repeats included.
    std::vector<std::string> accounts(static_cast<std::size_t>(LinesOf(n)), "4930");
    accounts.back() = "1200";
    for (const std::string& account : accounts) {
      sqlite3_bind_text(account_.get(), 1, account.c_str(), -1, SQLITE_TRANSIENT);
      Step(account_.get());
    }
    // This read does not go through Step, because the column has to be fetched before the reset.
    // An empty table gives 1, and entries added earlier in the same transaction are already
    // counted.
    sqlite3_step(next_.get());
    const int number = sqlite3_column_int(next_.get(), 0);
    sqlite3_reset(next_.get());
    double total = 0;
    // The header is written before the lines and carries the total, so the debits are summed up
    // front.
    for (int line = 0; line + 1 < LinesOf(n); ++line) total += DebitOf(n, line);
    sqlite3_bind_int(header_.get(), 1, number);
    sqlite3_bind_text(header_.get(), 2, "20240506", -1, SQLITE_STATIC);
    sqlite3_bind_double(header_.get(), 3, total);
    Step(header_.get());
    for (int line = 0; line < LinesOf(n); ++line) {
      const bool credit = line + 1 == LinesOf(n);
      sqlite3_bind_int(line_.get(), 1, number);
      sqlite3_bind_int(line_.get(), 2, line);
      sqlite3_bind_text(line_.get(), 3, accounts[static_cast<std::size_t>(line)].c_str(), -1,
                        SQLITE_TRANSIENT);
      sqlite3_bind_double(line_.get(), 4, credit ? 0 : DebitOf(n, line));
      sqlite3_bind_double(line_.get(), 5, credit ? total : 0);
      sqlite3_bind_text(line_.get(), 6, "20240506", -1, SQLITE_STATIC);
      Step(line_.get());
    }
    // Releasing the savepoint only merges the entry into the surrounding transaction; the COMMIT
    // in AddEntries stores the batch.
    sqlite3_exec(db_, "RELEASE entry", nullptr, nullptr, nullptr);
  }

  // Borrowed from the company, which must stay open for as long as this object exists.
  sqlite3* db_;
  RawStatement period_;
  RawStatement account_;
  RawStatement next_;
  RawStatement header_;
  RawStatement line_;
};

// Journal entries of 2 to 4 lines in one transaction beside raw SQLite writing the same rows.
void BM_JournalEntries(benchmark::State& state) {
  JournalCompany bench;
  ICompany& company = bench.Company();
  RawJournal raw(company.Connection());
  int next = 0;
  VsRaw ratio(state);
  for (auto _ : state) {
    ratio.Path([&] { AddEntries(company, next); });
    ratio.Raw([&] { raw.AddEntries(next); });
    // Moves on only after both paths have run, so both write entries with the same line counts and
    // amounts. The raw path takes its TransId from the table, so equal entry numbers do not clash.
    next += kEntriesPerBatch;
  }
  state.SetItemsProcessed(state.iterations() * kEntriesPerBatch);
}
BENCHMARK(BM_JournalEntries)->Unit(benchmark::kMillisecond);

}  // namespace

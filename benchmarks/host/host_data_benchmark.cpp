// Rows per second of bulk inserts and keyed reads: raw SQLite prepared statements against the
// host data layer (its prepared Statement, and the recordset running dialect texts).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/data/sql_quote.h"
#include "host/data/sqlite_statement.h"
#include "host/data/user_tables.h"

namespace {

using namespace QELtvbsCOM;

constexpr int kRowsPerBatch = 1000;
constexpr int kTableRows = 10000;

// A company with one user table @KX_BENCH (Code, Name, U_Num, U_Amt, U_Date) in a fresh file.
class BenchCompany {
 public:
  BenchCompany() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "hostdata-bench-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    company_ = ICompany::Create((folder_ / "bench.db").string(), CompanySettings{}, "bench");
    auto table = company_->GetBusinessObjectAs<IUserTableDefinition>(oUserTables);
    table->TableName = "KX_BENCH";
    table->Add();
    AddField("Num", UserFieldType::INT, 0);
    AddField("Amt", UserFieldType::CURR, 0);
    AddField("Date", UserFieldType::DATE, 0);
  }
  ~BenchCompany() {
    company_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ICompany& Company() { return *company_; }
  std::shared_ptr<ICompany> Shared() { return company_; }
  void Clear() { company_->Execute("DELETE FROM \"@KX_BENCH\""); }
  void Fill(int rows) {
    Clear();
    company_->StartTransaction();
    host::data::Statement insert(*company_,
                                 "INSERT INTO \"@KX_BENCH\" VALUES (?1, ?1, ?2, ?3, ?4)");
    for (int i = 0; i < rows; ++i) {
      insert.Bind(1, Code(i)).Bind(2, i).Bind(3, i * 0.5).Bind(4, "20240101");
      insert.Run();
      insert.Reset();
    }
    company_->EndTransaction(TransactionEnd::Commit);
  }
  static std::string Code(int i) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08d", i);
    return buffer;
  }

 private:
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

void BM_InsertRawSqlite(benchmark::State& state) {
  BenchCompany bench;
  sqlite3* db = bench.Company().Connection();
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO \"@KX_BENCH\" VALUES (?1, ?1, ?2, ?3, ?4)", -1, &stmt,
                     nullptr);
  int next = 0;
  for (auto _ : state) {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int i = 0; i < kRowsPerBatch; ++i, ++next) {
      const std::string code = BenchCompany::Code(next);
      sqlite3_bind_text(stmt, 1, code.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(stmt, 2, next);
      sqlite3_bind_double(stmt, 3, next * 0.5);
      sqlite3_bind_text(stmt, 4, "20240101", -1, SQLITE_STATIC);
      sqlite3_step(stmt);
      sqlite3_reset(stmt);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(stmt);
  state.SetItemsProcessed(state.iterations() * kRowsPerBatch);
}
BENCHMARK(BM_InsertRawSqlite);

void BM_InsertLayerStatement(benchmark::State& state) {
  BenchCompany bench;
  ICompany& company = bench.Company();
  host::data::Statement insert(company, "INSERT INTO \"@KX_BENCH\" VALUES (?1, ?1, ?2, ?3, ?4)");
  int next = 0;
  for (auto _ : state) {
    company.StartTransaction();
    for (int i = 0; i < kRowsPerBatch; ++i, ++next) {
      insert.Bind(1, BenchCompany::Code(next))
          .Bind(2, next)
          .Bind(3, next * 0.5)
          .Bind(4, "20240101");
      insert.Run();
      insert.Reset();
    }
    company.EndTransaction(TransactionEnd::Commit);
  }
  state.SetItemsProcessed(state.iterations() * kRowsPerBatch);
}
BENCHMARK(BM_InsertLayerStatement);

void BM_InsertRecordsetDialectText(benchmark::State& state) {
  BenchCompany bench;
  ICompany& company = bench.Company();
  auto recordset = company.GetBusinessObjectAs<IRecordset>(oRecordset);
  int next = 0;
  for (auto _ : state) {
    company.StartTransaction();
    for (int i = 0; i < kRowsPerBatch; ++i, ++next) {
      const std::string code = host::data::EscapeSqlText(BenchCompany::Code(next));
      recordset->DoQuery("INSERT INTO [@KX_BENCH] (Code, Name, U_Num, U_Amt, U_Date) VALUES (N'" +
                         code + "', N'" + code + "', " + std::to_string(next) + ", " +
                         std::to_string(next * 0.5) + ", CONVERT(datetime,'20240101',112))");
    }
    company.EndTransaction(TransactionEnd::Commit);
  }
  state.SetItemsProcessed(state.iterations() * kRowsPerBatch);
}
BENCHMARK(BM_InsertRecordsetDialectText);

void BM_KeyedReadRawSqlite(benchmark::State& state) {
  BenchCompany bench;
  bench.Fill(kTableRows);
  sqlite3* db = bench.Company().Connection();
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT Code, U_Num, U_Amt, U_Date FROM \"@KX_BENCH\" WHERE Code = ?1", -1,
                     &stmt, nullptr);
  int next = 0;
  double sum = 0;
  for (auto _ : state) {
    const std::string code = BenchCompany::Code(next++ % kTableRows);
    sqlite3_bind_text(stmt, 1, code.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      sum += sqlite3_column_double(stmt, 2);
      benchmark::DoNotOptimize(sqlite3_column_text(stmt, 3));
    }
    sqlite3_reset(stmt);
  }
  benchmark::DoNotOptimize(sum);
  sqlite3_finalize(stmt);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyedReadRawSqlite);

void BM_KeyedReadLayerStatement(benchmark::State& state) {
  BenchCompany bench;
  bench.Fill(kTableRows);
  host::data::Statement read(
      bench.Company(), "SELECT Code, U_Num, U_Amt, U_Date FROM \"@KX_BENCH\" WHERE Code = ?1");
  int next = 0;
  double sum = 0;
  for (auto _ : state) {
    read.Bind(1, BenchCompany::Code(next++ % kTableRows));
    if (read.Step()) {
      sum += read.ColumnValue(2).ToDouble();
      benchmark::DoNotOptimize(read.ColumnValue(3));
    }
    read.Reset();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyedReadLayerStatement);

void BM_KeyedReadRecordsetDialectText(benchmark::State& state) {
  BenchCompany bench;
  bench.Fill(kTableRows);
  auto recordset = bench.Company().GetBusinessObjectAs<IRecordset>(oRecordset);
  int next = 0;
  double sum = 0;
  for (auto _ : state) {
    recordset->DoQuery("SELECT Code, U_Num, U_Amt, U_Date FROM [@KX_BENCH] WHERE Code = N'" +
                       BenchCompany::Code(next++ % kTableRows) + "'");
    if (!recordset->EoF()) sum += recordset->FieldValue(2).ToDouble();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyedReadRecordsetDialectText);

}  // namespace

// One period's depreciation run over generated assets in two areas (posting to the G/L in
// area 1), with the time SQLite takes to write the same number of rows raw, for comparison.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "addon/run/depr_run_engine.h"
#include "framework/db_def.h"
#include "framework/persistent_collection_cache.h"
#include "framework/version.h"
#include "host/company/company_creator.h"
#include "host/data/company.h"
#include "host/data/sqlite_statement.h"

namespace {

constexpr int kClasses = 10;
constexpr int kPeriods = 3;

std::string BaseDocument() {
  const auto path = std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "addon" /
                    "resources" / "db" / "19501_base.xml";
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void RemoveFiles(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

// A German company with the add-on's tables, one determination, classes active in areas 1 and
// 2, and `assets` assets with plan rows of periods 1..3 in both areas.
QELtvbsCOM::ICompanyPtr MakeCompany(const std::string& path, int assets) {
  RemoveFiles(path);
  host::company::CompanyCreationOptions options;
  options.country = "DE";
  options.year = 2024;
  auto company = host::company::CreateCompany(path, options);
  const std::string base = BaseDocument();
  CNQDbDef definition(
      nullptr, company,
      [&](long id) { return id == 19501 ? std::optional<std::string>(base) : std::nullopt; }, "KX",
      3);
  if (definition.Create(19501, false, CNQVersion()) != S_OK) return nullptr;
  company->Execute(
      "INSERT INTO \"@KX_CDTN\" (Code, Name, U_AcctDetn, U_AcBalanc, U_AcOrd, U_AcOrdAcc, U_AcSp, "
      "U_AcSpAcc) VALUES ('11', '11', 11, '0210', '4830', '2183', '4840', '2185')");
  for (int c = 0; c < kClasses; ++c) {
    const std::string code = "KL" + std::to_string(c);
    company->Execute("INSERT INTO OITM (ItemCode, ItemName, U_KX_IsFA) VALUES ('" + code + "', '" +
                     code + "', 'Y')");
    for (int area : {1, 2}) {
      const std::string key = code + "-" + std::to_string(area);
      company->Execute(
          "INSERT INTO \"@KX_CCLSDPA\" (Code, Name, U_ItemCode, U_DprArID, U_Active, U_AcctDetn) "
          "VALUES ('" +
          key + "', '" + key + "', '" + code + "', " + std::to_string(area) + ", 'Y', 11)");
    }
  }
  company->StartTransaction();
  host::data::Statement asset(*company,
                              "INSERT INTO \"@KX_OAMD\" (Code, Name, U_AsstNum, U_ItemCode) "
                              "VALUES (?1, ?1, ?1, ?2)");
  host::data::Statement plan(
      *company,
      "INSERT INTO \"@KX_ODPV\" (Code, Name, U_AsstNum, U_FisYear, U_DprArID, U_Period, "
      "U_DateFrom, U_DateTo, U_OrDpPlan, U_OrDpAct, U_SpDpPlan, U_SpDpAct, U_OrDpArd, U_SpDpArd) "
      "VALUES (?1, ?1, ?2, '2024', ?3, ?4, ?5, ?6, ?7, 0, 0, 0, 0, 0)");
  for (int a = 0; a < assets; ++a) {
    char number[16];
    std::snprintf(number, sizeof number, "A%07d", a);
    asset.Reset();
    asset.Bind(1, number).Bind(2, "KL" + std::to_string(a % kClasses)).Run();
    for (int area : {1, 2}) {
      for (int period = 1; period <= kPeriods; ++period) {
        const std::string key =
            std::string(number) + "-" + std::to_string(area) + "-" + std::to_string(period);
        plan.Reset();
        plan.Bind(1, key)
            .Bind(2, number)
            .Bind(3, area)
            .Bind(4, period)
            .Bind(5, "20240" + std::to_string(period) + "01")
            .Bind(6, "20240" + std::to_string(period) + "28")
            .Bind(7, 10.0 + a % 100)
            .Run();
      }
    }
  }
  company->EndTransaction(QELtvbsCOM::TransactionEnd::Commit);
  return company;
}

// Seconds SQLite takes to insert `rows` rows of about the run's width into a plain table.
double RawWriteSeconds(const QELtvbsCOM::ICompanyPtr& company, int rows) {
  company->Execute("CREATE TABLE raw_rows (a TEXT, b INTEGER, c REAL, d REAL, e TEXT)");
  const auto start = std::chrono::steady_clock::now();
  company->StartTransaction();
  host::data::Statement insert(*company, "INSERT INTO raw_rows VALUES (?1, ?2, ?3, ?4, ?5)");
  for (int i = 0; i < rows; ++i) {
    insert.Reset();
    insert.Bind(1, "A" + std::to_string(i)).Bind(2, i).Bind(3, 1.5).Bind(4, 2.5).Bind(5, "x").Run();
  }
  company->EndTransaction(QELtvbsCOM::TransactionEnd::Commit);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DepreciationRun(benchmark::State& state) {
  const int assets = static_cast<int>(state.range(0));
  const std::string path =
      (std::filesystem::temp_directory_path() / ("kx_run_bench_" + std::to_string(assets) + ".db"))
          .string();
  double runSeconds = 0;
  double rawSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto company = MakeCompany(path, assets);
    if (!company) {
      state.SkipWithError("company not made");
      break;
    }
    Persistence::CDBRecordCache::ClearAllCaches();
    CKXDeprRunParams params;
    params.SetDprArID(1);
    params.SetPostDate(CNQDateTime(2024, 3, 28));
    params.SetKeyDate(CNQDateTime(2024, 3, 28));
    params.SetFisYear("2024");
    params.SetPeriod(3);
    params.SetToFisYear("2024");
    params.SetToPeriod(3);
    params.SetRemark("Benchmark run %N");
    params.SetPostGL(true);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    CKXDepreciationRunEngine engine(nullptr, company);
    if (engine.DoRun(params) != S_OK) state.SkipWithError(engine.GetLastErrorMessage().c_str());
    runSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    // The run writes one asset row and one period row per asset.
    rawSeconds = RawWriteSeconds(company, 2 * assets);
    company.reset();
    Persistence::CDBRecordCache::ClearAllCaches();
    RemoveFiles(path);
    state.ResumeTiming();
  }
  state.counters["assets_per_second"] = benchmark::Counter(assets / runSeconds);
  state.counters["seconds_per_1000_assets"] = benchmark::Counter(runSeconds * 1000.0 / assets);
  state.counters["raw_sqlite_seconds"] = benchmark::Counter(rawSeconds);
  state.counters["run_to_raw_ratio"] = benchmark::Counter(runSeconds / rawSeconds);
}
BENCHMARK(BM_DepreciationRun)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

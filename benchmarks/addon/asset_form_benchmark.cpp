// The asset master data form driven through the host's form engine on a generated German
// company: one asset with ten fiscal years of parameters, year values, period rows and
// documents. Reports the time of opening the form on that asset and of switching to each of
// its five tabs, per action (goal: every action under 100 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "addon/shell/asset_master_data_form.h"
#include "addon/shell/fixed_assets.h"
#include "benchmarks/support/company_generator.h"
#include "framework/event_sink.h"
#include "framework/persistent_collection_cache.h"
#include "host/data/sqlite_statement.h"
#include "host/ui/application.h"
#include "host/ui/form.h"
#include "host/ui/user_input.h"

namespace {

constexpr int kYears = 10;
constexpr int kLastYear = 2024;

void Run(QELtvbsCOM::ICompany& company, const std::string& sql) {
  host::data::Statement(company, sql).Run();
}

std::vector<std::string> Columns(QELtvbsCOM::ICompany& company, const std::string& table) {
  host::data::Statement info(company, "PRAGMA table_info(\"" + table + "\")");
  std::vector<std::string> columns;
  while (info.Step()) columns.push_back(info.ColumnText(1));
  return columns;
}

// Copies the asset's rows of the last year in the table into an earlier year.
void CopyYear(QELtvbsCOM::ICompany& company, const std::string& table, const std::string& asset,
              int year) {
  std::string names;
  std::string values;
  for (const std::string& column : Columns(company, table)) {
    names += (names.empty() ? "\"" : ", \"") + column + "\"";
    std::string value = "\"" + column + "\"";
    if (column == "Code" || column == "Name") value += " || '_" + std::to_string(year) + "'";
    if (column == "U_FisYear") value = "'" + std::to_string(year) + "'";
    values += (values.empty() ? "" : ", ") + value;
  }
  Run(company, "INSERT INTO \"" + table + "\" (" + names + ") SELECT " + values + " FROM \"" +
                   table + "\" WHERE U_AsstNum = '" + asset + "' AND U_FisYear = '" +
                   std::to_string(kLastYear) + "'");
}

// The asset's ten years: the add-on's fiscal years, its parameters, year values and period rows
// copied into the nine earlier years, and one document line a year.
void AddYears(QELtvbsCOM::ICompany& company, const std::string& asset) {
  for (int year = kLastYear - kYears + 1; year < kLastYear; ++year) {
    const std::string y = std::to_string(year);
    Run(company,
        "INSERT OR IGNORE INTO \"@KX_OFPR\" (Code, Name, U_FisYear, U_DateFrom, U_DateTo, U_Open, "
        "U_YearChng, U_PostPrd) VALUES ('Y" +
            y + "', 'Y" + y + "', '" + y + "', '" + y + "0101', '" + y + "1231', 'N', 'Y', 0)");
    for (const char* table : {"@KX_OAMD2", "@KX_OAMD3", "@KX_ODPV"})
      CopyYear(company, table, asset, year);
  }
  for (int year = kLastYear - kYears + 1; year <= kLastYear; ++year) {
    const std::string y = std::to_string(year);
    Run(company,
        "INSERT INTO \"@KX_ODOC2\" (Code, Name, U_DocNum, U_PosNum, U_Canceled, "
        "U_PosTyp, U_Account, U_FisYear, U_PostPrd, U_TrnsID, U_PostDate, U_Remark) "
        "VALUES ('B" +
            y + "', 'B" + y + "', '9" + y + "', 1, 'N', 'FA', '" + asset + "', '" + y +
            "', 3, 110, '" + y + "0315', 'Benchmark')");
  }
  Persistence::CDBRecordCache::ClearAllCaches();
}

struct FormBench {
  FormBench() {
    generated = bench::GenerateCompany({.assets = 1, .name = "asset_form"});
    std::string error;
    bench::StorePlans(*generated, error);
    asset = generated->Assets().front();
    AddYears(*generated->Company(), asset);
    CNQDateTime::SetClock([] { return CNQDateTime(kLastYear, 6, 15); });
    application->SetLanguage(3);
    QELtvuiCOM::IUICompany company = application->Company();
    company.CountryCode = generated->Company()->Country();
    company.Formats = generated->Company()->GetDisplayFormats();
    application->SetCompany(company, false);
    g_pFixedAssets = &addOn;
    sink.SetApplication(application);
    sink.SetCompany(generated->Company());
    application->SetEventListener(&sink);
  }
  ~FormBench() {
    application->SetEventListener(nullptr);
    g_pFixedAssets = nullptr;
  }

  // Opens the form on the asset as the document forms do.
  std::shared_ptr<CFrmFixedAssetMasterData> Open() {
    auto form = std::make_shared<CFrmFixedAssetMasterData>(&addOn);
    form->PutInitialFormMode(0);
    form->PutCopyKey(asset);
    if (form->CreateForm(application, generated->Company()) != 0) return nullptr;
    form->SetFormMode(CFrmFixedAssetMasterData::fm_OK_MODE);
    return form;
  }

  std::unique_ptr<bench::GeneratedCompany> generated;
  std::string asset;
  std::shared_ptr<QELtvuiCOM::IApplication> application = QELtvuiCOM::IApplication::Create();
  CKXFixedAssets addOn{"", "KX"};
  CNQEventSink sink{0};
};

FormBench& Bench() {
  static FormBench bench;
  return bench;
}

void BM_OpenOnAsset(benchmark::State& state) {
  FormBench& bench = Bench();
  for (auto _ : state) {
    auto form = bench.Open();
    if (!form) {
      state.SkipWithError("the form did not open");
      break;
    }
    state.PauseTiming();
    form->GetForm()->Close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenOnAsset)->Unit(benchmark::kMillisecond);

// Switching to the tab of the folder (726 General, 727 Values, 813 Depreciations, 728
// Documents, 833 Cost Accounting) from another tab.
void BM_SwitchToTab(benchmark::State& state) {
  FormBench& bench = Bench();
  auto form = bench.Open();
  if (!form) {
    state.SkipWithError("the form did not open");
    return;
  }
  const std::string folder = std::to_string(state.range(0));
  const std::string other = folder == "726" ? "727" : "726";
  QELtvuiCOM::UserInput input(*bench.application);
  for (auto _ : state) {
    state.PauseTiming();
    input.Click(form->GetFormUID(), other);
    state.ResumeTiming();
    input.Click(form->GetFormUID(), folder);
  }
  form->GetForm()->Close();
}
BENCHMARK(BM_SwitchToTab)
    ->Arg(726)
    ->Arg(727)
    ->Arg(813)
    ->Arg(728)
    ->Arg(833)
    ->Unit(benchmark::kMillisecond);

}  // namespace

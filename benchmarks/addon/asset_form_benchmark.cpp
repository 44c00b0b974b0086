// The asset master data form and the acquisition form driven through the host's form engine on
// a generated German company of 100,000 assets (KX_BENCH_FORM_ASSETS sets another number), the
// asset shown with ten fiscal years of parameters, year values, period rows and documents.
// Reports per action (opening, every menu entry's form too, finding, the first find on cold
// caches, paging, a tab, adding a document line, posting) the slowest single action as
// "max_action_ms", and the slowest of all actions at the end; "within_target" is 1 when that
// slowest action took at most 50 ms, 0 when it took longer.
// Each action is checked for its effect (the form open with what it opens with, the record
// shown, the first or last record paged to, the tab switched, the line entered, the document
// posted with its line and journal entry); a benchmark whose action had none fails. The first
// posting, line, price entry and paging of a fresh process are timed in processes of their own
// (BM_FirstInFreshProcess).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "addon/documents/forms/acquisition_form.h"
#include "addon/assets/forms/asset_master_data_form.h"
#include "addon/config/company_settings.h"
#include "addon/shell/fixed_assets.h"
#include "addon/shell/form_factory.h"
#include "benchmarks/support/company_generator.h"
#include "benchmarks/support/sql_profile.h"
#include "framework/event_sink.h"
#include "framework/persistent_collection_cache.h"
#include "host/data/sqlite_statement.h"
#include "host/ui/application.h"
#include "host/ui/form.h"
#include "host/ui/matrix.h"
#include "host/ui/user_input.h"

namespace {

constexpr int kYears = 10;
constexpr int kLastYear = 2024;

int AssetCount() {
  const char* count = std::getenv("KX_BENCH_FORM_ASSETS");
  return count != nullptr ? std::max(1, std::atoi(count)) : 100000;
}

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
// copied into the nine earlier years, and one document line a year (numeric Codes, as the
// framework draws them).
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
        "VALUES ('0000" +
            y + "', '0000" + y + "', '9" + y + "', 1, 'N', 'FA', '" + asset + "', '" + y +
            "', 3, 110, '" + y + "0315', 'Benchmark')");
  }
  Persistence::CDBRecordCache::ClearAllCaches();
}

// What a company that posts its acquisitions as documents and runs its depreciation holds beside
// its assets, in tables the generator leaves empty: a line of each acquisition document (of the
// asset of its first line item) and every asset's rows of three monthly runs of the year
// before the postings' date (numeric Codes above those of the years added).
void AddRunsAndDocumentLines(QELtvbsCOM::ICompany& company) {
  Run(company,
      "INSERT INTO \"@KX_ODRN\" (Code, Name, U_RunID, U_DprArID, U_Status, U_Canceled, U_PostDate, "
      "U_FisYear, U_Period, U_KeyDate) VALUES ('00000001', '00000001', 1, 100, 2, 'N', "
      "'20240131', '2024', 1, '20240131'), ('00000002', '00000002', 2, 100, 2, 'N', '20240229', "
      "'2024', 2, '20240229'), ('00000003', '00000003', 3, 100, 2, 'N', '20240331', '2024', 3, "
      "'20240331')");
  Run(company,
      "INSERT INTO \"@KX_ODRN3\" (Code, Name, U_RunID, U_AcctDetn, U_AsstNum, U_DprArID, U_Debit, "
      "U_Credit, U_DebiSpDp, U_CredSpDp) SELECT printf('%08d', ROW_NUMBER() OVER ()), "
      "printf('%08d', ROW_NUMBER() OVER ()), r.RunID, 1, a.U_AsstNum, 100, 10, 0, 0, 0 FROM "
      "\"@KX_OAMD\" a, (SELECT 1 AS RunID UNION ALL SELECT 2 UNION ALL SELECT 3) r");
  Run(company,
      "INSERT INTO \"@KX_ODOC2\" (Code, Name, U_DocNum, U_PosNum, U_Canceled, U_PosTyp, U_Account, "
      "U_FisYear, U_PostPrd, U_TrnsID, U_PostDate, U_AcctRevn) SELECT printf('%08d', 10000 + "
      "ROW_NUMBER() OVER ()), printf('%08d', 10000 + ROW_NUMBER() OVER ()), d.U_DocNum, 1, 'N', "
      "'FA', (SELECT i.U_Account FROM \"@KX_ODOC3\" i WHERE i.U_DocNum = d.U_DocNum LIMIT 1), "
      "d.U_FisYear, d.U_PostPrd, 'ACQU', d.U_PostDate, '' FROM \"@KX_ODOC\" d WHERE d.U_TrnsID = "
      "'ACQU'");
}

// A process started by BM_FirstInFreshProcess runs on the company file named here.
constexpr const char* kFreshCompany = "KX_BENCH_FRESH_COMPANY";
constexpr const char* kFreshAsset = "KX_BENCH_FRESH_ASSET";
constexpr const char* kFreshResult = "KX_BENCH_FRESH_RESULT";

bool InFreshProcess() { return std::getenv(kFreshCompany) != nullptr; }

struct FormBench {
  FormBench() {
    if (InFreshProcess()) {
      // The company as the program opens it at its start.
      company = QELtvbsCOM::ICompany::Open(std::getenv(kFreshCompany), "manager");
      asset = std::getenv(kFreshAsset);
    } else {
      generated = bench::GenerateCompany({.assets = AssetCount(), .name = "asset_form"});
      bench::WritePlans(*generated);
      company = generated->Company();
      asset = generated->Assets()[generated->Assets().size() / 2];
      AddYears(*company, asset);
      AddRunsAndDocumentLines(*company);
      // The company as on the benchmark's day: its year is open for asset transactions.
      Run(*company, "UPDATE \"@KX_OFPR\" SET U_Open = 'Y' WHERE U_FisYear = '" +
                        std::to_string(kLastYear) + "'");
    }
    CNQDateTime::SetClock([] { return CNQDateTime(kLastYear, 6, 15); });
    application->SetLanguage(3);
    QELtvuiCOM::IUICompany uiCompany = application->Company();
    uiCompany.CountryCode = company->Country();
    uiCompany.Formats = company->GetDisplayFormats();
    application->SetCompany(uiCompany, false);
    g_pFixedAssets = &addOn;
    sink.SetApplication(application);
    sink.SetCompany(company);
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
    if (form->CreateForm(application, company) != 0) return nullptr;
    form->SetFormMode(CFrmFixedAssetMasterData::fm_OK_MODE);
    return form;
  }

  // Opens the acquisition form (add mode).
  std::shared_ptr<CFrmAcquisition> OpenAcquisition() {
    auto form = std::make_shared<CFrmAcquisition>(&addOn);
    if (form->CreateForm(application, company) != 0) return nullptr;
    return form;
  }
  // The asset in the middle of the register, shown with its ten years.
  std::string Asset() { return asset; }
  // The first or last asset number, in the order the form pages.
  std::string AssetEnd(bool last) {
    return FirstValue(std::string("SELECT U_AsstNum FROM \"@KX_OAMD\" ORDER BY U_AsstNum ") +
                      (last ? "DESC" : "ASC") + " LIMIT 1");
  }
  // The first or last acquisition's number, in the order the form pages.
  std::string DocumentEnd(bool last) {
    return FirstValue(
        std::string("SELECT U_DocNum FROM \"@KX_ODOC\" WHERE U_TrnsID = 'ACQU' ORDER BY U_DocNum ") +
        (last ? "DESC" : "ASC") + " LIMIT 1");
  }
  std::string FirstValue(const std::string& sql) {
    host::data::Statement first(*company, sql);
    return first.Step() ? first.ColumnText(0) : "";
  }
  // A document number of the company's acquisitions, from the middle.
  std::string Document() {
    host::data::Statement middle(*company,
                                 "SELECT U_DocNum FROM \"@KX_ODOC\" ORDER BY U_DocNum LIMIT 1 "
                                 "OFFSET (SELECT COUNT(*) / 2 FROM \"@KX_ODOC\")");
    return middle.Step() ? middle.ColumnText(0) : "";
  }

  // Null in a fresh process, which opens the company made by the first.
  std::unique_ptr<bench::GeneratedCompany> generated;
  QELtvbsCOM::ICompanyPtr company;
  std::string asset;
  std::shared_ptr<QELtvuiCOM::IApplication> application = QELtvuiCOM::IApplication::Create();
  CKXFixedAssets addOn{"", "KX"};
  CNQEventSink sink{0};
};

FormBench& Bench() {
  static FormBench bench;
  return bench;
}

// The slowest single action of every benchmark so far.
double slowest_action_ms = 0;

// What every action should stay within.
constexpr double kTargetMs = 50;

// Reports the slowest action of the benchmark, whether it met the target, and keeps it for the
// slowest of all.
void ReportSlowest(benchmark::State& state, double slowestMs) {
  slowest_action_ms = std::max(slowest_action_ms, slowestMs);
  state.counters["max_action_ms"] = benchmark::Counter(slowestMs);
  state.counters["within_target"] = benchmark::Counter(slowestMs <= kTargetMs ? 1 : 0);
}

// In a fresh process: the slowest action's milliseconds for the process that started it, -1 for
// an action that was stopped or had no effect.
void ReportToStarter(double ms) {
  if (const char* path = std::getenv(kFreshResult)) std::ofstream(path) << ms << "\n";
}

// Runs `action` once per iteration (after `prepare`, untimed), checks after it (untimed) that it
// had its effect, and reports its slowest run. An action that the add-on handles itself ends
// the host's own action (the input gives false), so the document forms' actions give true.
void TimeActions(benchmark::State& state, const std::function<void()>& prepare,
                 const std::function<bool()>& action, const std::function<bool()>& hadEffect) {
  double slowest = 0;
  // With KX_BENCH_SQL_PROFILE set, the statements of the timed actions are printed at the end.
  bench::SqlProfile profile(*Bench().company);
  for (auto _ : state) {
    profile.Count(false);
    prepare();
    profile.Count(true);
    const auto start = std::chrono::steady_clock::now();
    const bool done = action();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    profile.Count(false);
    state.SetIterationTime(seconds);
    if (!done) {
      ReportToStarter(-1);
      state.SkipWithError("the action was stopped");
      return;
    }
    if (!hadEffect()) {
      ReportToStarter(-1);
      state.SkipWithError("the action had no effect");
      return;
    }
    slowest = std::max(slowest, seconds * 1000);
  }
  ReportToStarter(slowest);
  ReportSlowest(state, slowest);
}

// What the opening, finding and paging benchmarks need of a form: how it opens, the field its
// key is typed into in find mode and the key of a record in the middle. The document forms
// handle their own actions, which ends the host's (the input gives false): for them only the
// asset form's input results count.
template <class Form>
struct FormKind {
  std::shared_ptr<Form> (FormBench::*open)();
  const char* keyField;
  std::string (FormBench::*middleKey)();
  std::string (FormBench::*endKey)(bool last);
  bool inputCounts;
  // The form shows what it opens with: the asset in OK mode, a new acquisition in add mode.
  bool (*opened)(const Form& form);
};

const FormKind<CFrmFixedAssetMasterData> kAssetForm{
    &FormBench::Open, "713", &FormBench::Asset, &FormBench::AssetEnd, true,
    [](const CFrmFixedAssetMasterData& form) {
      return form.GetForm()->Mode() == QELtvuiCOM::fm_OK_MODE &&
             form.GetForm()->Items().Item("713")->DisplayValue() == Bench().asset;
    }};
const FormKind<CFrmAcquisition> kAcquisitionForm{
    &FormBench::OpenAcquisition, "18525", &FormBench::Document, &FormBench::DocumentEnd, false,
    [](const CFrmAcquisition& form) { return form.GetForm()->Mode() == QELtvuiCOM::fm_ADD_MODE; }};

// Find mode, the key of the record in the middle typed, Find.
template <class Form>
bool FindMiddle(QELtvuiCOM::UserInput& input, const std::string& uid, const FormKind<Form>& kind,
                const std::string& key) {
  const bool typed = input.Type(uid, kind.keyField, key);
  const bool found = input.Click(uid, "1");
  return !kind.inputCounts || (typed && found);
}

// The key the form shows in OK mode (empty in any other mode).
template <class Form>
std::string ShownKey(const Form& form, const FormKind<Form>& kind) {
  if (!form.IsFormOpen() || form.GetForm()->Mode() != QELtvuiCOM::fm_OK_MODE) return "";
  return form.GetForm()->Items().Item(kind.keyField)->DisplayValue();
}

// The form of the kind; null, and the benchmark skipped, when it does not open.
template <class Form>
std::shared_ptr<Form> OpenOrSkip(benchmark::State& state, const FormKind<Form>& kind) {
  auto form = (Bench().*kind.open)();
  if (!form) state.SkipWithError("the form did not open");
  return form;
}

// Each action is timed by hand, in milliseconds; the paging benchmarks take the menu as their
// argument.
void Timed(benchmark::internal::Benchmark* benchmark) {
  benchmark->UseManualTime()->Unit(benchmark::kMillisecond);
}
void PagingMenus(benchmark::internal::Benchmark* benchmark) {
  Timed(benchmark);
  benchmark->Arg(1288)->Arg(1289)->Arg(1290)->Arg(1291);
}

template <class Form>
void BM_OpenForm(benchmark::State& state, const FormKind<Form>& kind) {
  FormBench& bench = Bench();
  std::shared_ptr<Form> form;
  TimeActions(
      state,
      [&] {
        if (form) form->GetForm()->Close();
      },
      [&] {
        form = (bench.*kind.open)();
        return form != nullptr;
      },
      [&] { return form->IsFormOpen() && kind.opened(*form); });
  if (form) form->GetForm()->Close();
}
BENCHMARK_CAPTURE(BM_OpenForm, asset, kAssetForm)->Apply(Timed);
BENCHMARK_CAPTURE(BM_OpenForm, acquisition, kAcquisitionForm)->Apply(Timed);

// Opening the form of a menu entry (its text id the argument) as the menu does: the entry's
// maker with the company settings, then the host form; the form is open. The run form (129)
// and the fiscal-year change form (130) pause 500 ms when activated, before they release a
// finished job's block.
void BM_OpenMenuForm(benchmark::State& state) {
  FormBench& bench = Bench();
  const KXMenuForm* entry = FindMenuForm("KX_" + std::to_string(state.range(0)));
  if (!entry || !entry->make) {
    state.SkipWithError("the menu entry opens no form");
    return;
  }
  const auto settings =
      std::make_shared<CKXCompanySettings>(bench.application, bench.company, true, true);
  std::shared_ptr<CNQAddOnForm> form;
  TimeActions(
      state,
      [&] {
        if (form && form->IsFormOpen()) form->GetForm()->Close();
        form.reset();
      },
      [&] {
        long setup = 0;
        form = entry->make(&bench.addOn, settings, setup);
        return form && setup >= 0 && form->CreateForm(bench.application, bench.company) >= 0;
      },
      [&] { return form->IsFormOpen(); });
  if (form && form->IsFormOpen()) form->GetForm()->Close();
}
BENCHMARK(BM_OpenMenuForm)
    ->Apply(Timed)
    ->ArgName("menu")
    ->Args({121})
    ->Args({122})
    ->Args({134})
    ->Args({123})
    ->Args({124})
    ->Args({125})
    ->Args({131})
    ->Args({129})
    ->Args({130})
    ->Args({119})
    ->Args({136})
    ->Args({111})
    ->Args({112})
    ->Args({117})
    ->Args({114})
    ->Args({115})
    ->Args({135});

// Drops what the process holds of the company: the record caches and the connection's page
// cache, as after opening the company.
void DropCaches(QELtvbsCOM::ICompany& company) {
  Persistence::CDBRecordCache::ClearAllCaches();
  Run(company, "PRAGMA shrink_memory");
}

// A find of the record in the middle; with `cold`, the first find after the caches are dropped.
template <class Form>
void BM_FindRecord(benchmark::State& state, const FormKind<Form>& kind, bool cold) {
  FormBench& bench = Bench();
  auto form = OpenOrSkip(state, kind);
  if (!form) return;
  QELtvuiCOM::UserInput input(*bench.application);
  const std::string uid = form->GetFormUID();
  const std::string key = (bench.*kind.middleKey)();
  TimeActions(
      state,
      [&] {
        input.ActivateMenu("1281");
        if (cold) DropCaches(*bench.company);
      },
      [&] { return FindMiddle(input, uid, kind, key); },
      [&] { return ShownKey(*form, kind) == key; });
  form->GetForm()->Close();
}
BENCHMARK_CAPTURE(BM_FindRecord, asset, kAssetForm, false)->Apply(Timed);
BENCHMARK_CAPTURE(BM_FindRecord, asset_cold, kAssetForm, true)->Apply(Timed);
BENCHMARK_CAPTURE(BM_FindRecord, acquisition, kAcquisitionForm, false)->Apply(Timed);

// A paging menu (1288 next, 1289 previous, 1290 first, 1291 last) from the record in the
// middle, found untimed: the form shows another record (first and last: the first or last
// record).
template <class Form>
void BM_PageRecords(benchmark::State& state, const FormKind<Form>& kind) {
  FormBench& bench = Bench();
  auto form = OpenOrSkip(state, kind);
  if (!form) return;
  QELtvuiCOM::UserInput input(*bench.application);
  const std::string uid = form->GetFormUID();
  const std::string middle = (bench.*kind.middleKey)();
  input.ActivateMenu("1281");
  FindMiddle(input, uid, kind, middle);
  const std::string menu = std::to_string(state.range(0));
  const bool toEnd = state.range(0) == 1290 || state.range(0) == 1291;
  const std::string end = toEnd ? (bench.*kind.endKey)(state.range(0) == 1291) : "";
  std::string before;
  TimeActions(
      state,
      [&] {
        // Each move to an end starts from the middle again.
        if (toEnd) {
          input.ActivateMenu("1281");
          FindMiddle(input, uid, kind, middle);
        }
        before = ShownKey(*form, kind);
      },
      [&] { return input.ActivateMenu(menu) || !kind.inputCounts; },
      [&] {
        const std::string shown = ShownKey(*form, kind);
        return toEnd ? shown == end && end != before : !shown.empty() && shown != before;
      });
  form->GetForm()->Close();
}
BENCHMARK_CAPTURE(BM_PageRecords, asset, kAssetForm)->Apply(PagingMenus);
BENCHMARK_CAPTURE(BM_PageRecords, acquisition, kAcquisitionForm)->Apply(PagingMenus);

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
  const std::string uid = form->GetFormUID();
  int pane = 0;
  TimeActions(
      state,
      [&] {
        input.Click(uid, other);
        pane = form->GetForm()->PaneLevel();
      },
      [&] { return input.Click(uid, folder); },
      [&] { return form->GetForm()->PaneLevel() != pane; });
  form->GetForm()->Close();
}
BENCHMARK(BM_SwitchToTab)
    ->Arg(726)
    ->Arg(727)
    ->Arg(813)
    ->Arg(728)
    ->Arg(833)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The acquisition form's first line: the asset, and the total before tax.
std::pair<std::string, std::string> FirstLine(const CFrmAcquisition& form) {
  const auto& items = form.GetForm()->Items();
  return {items.Item("18501")->AsMatrix()->CellValue("18504", 1),
          items.Item("18543")->DisplayValue()};
}

// A line for the asset in a new acquisition: its number typed and TAB, the amount typed and TAB;
// the line holds the asset and the total its amount. With `priceOnly` the asset is entered
// untimed and only the amount's entry is timed.
void AddAcquisitionLine(benchmark::State& state, bool priceOnly) {
  FormBench& bench = Bench();
  auto form = bench.OpenAcquisition();
  if (!form) {
    state.SkipWithError("the form did not open");
    return;
  }
  QELtvuiCOM::UserInput input(*bench.application);
  const std::string uid = form->GetFormUID();
  const auto enterAsset = [&] {
    return input.TypeCell(uid, "18501", "18504", 1, bench.asset) &&
           input.PressKeyInCell(uid, "18501", "18504", 1, 9);
  };
  const auto enterPrice = [&] {
    return input.TypeCell(uid, "18501", "18507", 1, "1000") &&
           input.PressKeyInCell(uid, "18501", "18507", 1, 9);
  };
  std::string totalBefore;
  bool prepared = true;
  TimeActions(
      state,
      [&] {
        input.ActivateMenu("1282");
        if (priceOnly) prepared = enterAsset();
        totalBefore = FirstLine(*form).second;
      },
      [&] { return prepared && (priceOnly || enterAsset()) && enterPrice(); },
      [&] {
        const auto [asset, total] = FirstLine(*form);
        return asset == bench.asset && total != totalBefore;
      });
  form->GetForm()->Close();
}
void BM_AddAcquisitionLine(benchmark::State& state) { AddAcquisitionLine(state, false); }
BENCHMARK(BM_AddAcquisitionLine)->UseManualTime()->Unit(benchmark::kMillisecond);

// The acquisitions of the asset that are posted whole: the document, its line of the asset and
// the journal entry the document names.
long PostedAcquisitions(QELtvbsCOM::ICompany& company, const std::string& asset) {
  host::data::Statement count(
      company,
      "SELECT COUNT(*) FROM \"@KX_ODOC\" d WHERE d.U_TrnsID = 'ACQU' AND d.U_DocNum IN (SELECT "
      "U_DocNum FROM \"@KX_ODOC2\" WHERE U_Account = ?1) AND EXISTS (SELECT 1 FROM OJDT j WHERE "
      "CAST(j.Number AS TEXT) = d.U_GLDocNum AND j.U_KX_REF = d.U_DocNum)");
  count.Bind(1, asset);
  return count.Step() ? count.ColumnInt64(0) : 0;
}

// Posting a new acquisition of the asset from vendor V1000 (OK); the line is entered untimed. Each
// post adds a document of the asset with its line and journal entry; "posted" counts them.
void BM_PostAcquisition(benchmark::State& state) {
  FormBench& bench = Bench();
  auto form = bench.OpenAcquisition();
  if (!form) {
    state.SkipWithError("the form did not open");
    return;
  }
  QELtvbsCOM::ICompany& company = *bench.company;
  QELtvuiCOM::UserInput input(*bench.application);
  const std::string uid = form->GetFormUID();
  const long before = PostedAcquisitions(company, bench.asset);
  long expected = before;
  TimeActions(
      state,
      [&] {
        input.ActivateMenu("1282");
        input.Type(uid, "18539", "V1000");
        input.PressKey(uid, "18539", 9);
        input.TypeCell(uid, "18501", "18504", 1, bench.asset);
        input.PressKeyInCell(uid, "18501", "18504", 1, 9);
        input.TypeCell(uid, "18501", "18507", 1, "1000");
        input.Type(uid, "18527", "31.12.2024");
        input.PressKey(uid, "18527", 9);
        ++expected;
      },
      [&] {
        input.Click(uid, "1");
        return true;
      },
      [&] { return PostedAcquisitions(company, bench.asset) == expected; });
  state.counters["posted"] =
      benchmark::Counter(static_cast<double>(PostedAcquisitions(company, bench.asset) - before));
  form->GetForm()->Close();
}
BENCHMARK(BM_PostAcquisition)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The next record (menu 1288) as the first action on a form just opened: the asset form pages
// from the asset it shows, the acquisition form from add mode.
template <class Form>
void BM_PageFromOpened(benchmark::State& state, const FormKind<Form>& kind) {
  FormBench& bench = Bench();
  QELtvuiCOM::UserInput input(*bench.application);
  std::shared_ptr<Form> form;
  std::string before;
  TimeActions(
      state,
      [&] {
        if (form) form->GetForm()->Close();
        form = (bench.*kind.open)();
        before = form ? ShownKey(*form, kind) : "";
      },
      [&] { return form && (input.ActivateMenu("1288") || !kind.inputCounts); },
      [&] {
        const std::string shown = ShownKey(*form, kind);
        return !shown.empty() && shown != before;
      });
  if (form) form->GetForm()->Close();
}

// The actions a fresh process times, each the first of its kind in the process; registered only
// in a process that BM_FirstInFreshProcess starts.
bool RegisterFreshActions() {
  const auto once = [](benchmark::internal::Benchmark* benchmark) {
    Timed(benchmark);
    benchmark->Iterations(1);
  };
  once(benchmark::RegisterBenchmark("fresh/post", BM_PostAcquisition));
  once(benchmark::RegisterBenchmark("fresh/line", BM_AddAcquisitionLine));
  once(benchmark::RegisterBenchmark(
      "fresh/price_cell", [](benchmark::State& state) { AddAcquisitionLine(state, true); }));
  once(benchmark::RegisterBenchmark(
      "fresh/page_asset", [](benchmark::State& state) { BM_PageFromOpened(state, kAssetForm); }));
  once(benchmark::RegisterBenchmark("fresh/page_acquisition", [](benchmark::State& state) {
    BM_PageFromOpened(state, kAcquisitionForm);
  }));
  return true;
}
const bool fresh_actions_registered = InFreshProcess() && RegisterFreshActions();

// Writes the company's log back into its file and empties it, as the last program to close the
// company leaves it. Without this a fresh process would pay for writing back what the
// benchmark's own setup left in the log, as soon as a commit of its grows the log past the
// size at which SQLite writes it back.
void WriteBackLog(QELtvbsCOM::ICompany& company) {
  company.Execute("PRAGMA wal_checkpoint(TRUNCATE)");
}

// Runs this program again for one of the fresh actions on the company's file: the process opens
// the company and the add-on as at the program's start (untimed), times the action and writes
// its milliseconds into `result`. Gives the process's exit code (-1 when it did not end).
int RunFreshProcess(const std::string& action, const std::string& result) {
  WriteBackLog(*Bench().company);
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<std::string> arguments{program, "--benchmark_filter=^fresh/" + action + "/"};
  std::vector<std::string> environment{std::string(kFreshCompany) + "=" + Bench().company->Path(),
                                       std::string(kFreshAsset) + "=" + Bench().asset,
                                       std::string(kFreshResult) + "=" + result};
  for (char** variable = environ; *variable != nullptr; ++variable)
    environment.emplace_back(*variable);
  const auto pointers = [](std::vector<std::string>& strings) {
    std::vector<char*> list;
    for (std::string& text : strings) list.push_back(text.data());
    list.push_back(nullptr);
    return list;
  };
  std::vector<char*> argv = pointers(arguments);
  std::vector<char*> envp = pointers(environment);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &quiet, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&quiet);
  int status = 0;
  if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The first posting, line, price entry and paging of a fresh process on the company (cold
// process caches, the company already made and closed), each timed in a process of its own:
// `action` names the fresh benchmark the process runs.
void BM_FirstInFreshProcess(benchmark::State& state, const char* action) {
  const std::string result = Bench().company->Path() + ".fresh";
  double slowest = 0;
  for (auto _ : state) {
    std::filesystem::remove(result);
    const int status = RunFreshProcess(action, result);
    double ms = -1;
    std::ifstream(result) >> ms;
    std::filesystem::remove(result);
    if (status != 0 || ms < 0) {
      state.SkipWithError("the fresh process's action failed or had no effect");
      return;
    }
    state.SetIterationTime(ms / 1000);
    slowest = std::max(slowest, ms);
  }
  ReportSlowest(state, slowest);
}
BENCHMARK_CAPTURE(BM_FirstInFreshProcess, post, "post")->Apply(Timed)->Iterations(3);
BENCHMARK_CAPTURE(BM_FirstInFreshProcess, line, "line")->Apply(Timed)->Iterations(3);
BENCHMARK_CAPTURE(BM_FirstInFreshProcess, price_cell, "price_cell")->Apply(Timed)->Iterations(3);
BENCHMARK_CAPTURE(BM_FirstInFreshProcess, page_asset, "page_asset")->Apply(Timed)->Iterations(3);
BENCHMARK_CAPTURE(BM_FirstInFreshProcess, page_acquisition, "page_acquisition")
    ->Apply(Timed)
    ->Iterations(3);

// The slowest single action of the benchmarks run before it.
void BM_SlowestAction(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(slowest_action_ms / 1000);
  ReportSlowest(state, slowest_action_ms);
}
BENCHMARK(BM_SlowestAction)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

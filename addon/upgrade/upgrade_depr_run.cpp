/*
 * Recalculates the planned depreciation of the assets, one after another and each from a start
 * year onwards. upgrade() is the entry point: it sets up the helper objects, runs the loop over
 * the assets and releases the helpers again. A marker file holds the number of the asset in work
 * and the database it belongs to, so that a later run can start from there; it is removed after
 * full success only. Lower steps report failure by result code or by exception, and upgrade()
 * turns exceptions into E_FAIL.
 */
#include "addon/upgrade/upgrade_depr_run.h"

#include <fstream>

#include "addon/assets/asset_parameters.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/base/common.h"
#include "addon/base/field_values.h"
#include "addon/base/messages.h"
#include "addon/depreciation/plan_change_counts.h"
#include "addon/hostdata/addon_fiscal_years.h"
#include "addon/hostdata/fiscal_year_cache.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/upgrade/upgrade_sql.h"
#include "framework/log.h"
#include "framework/nq_bstr.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/ui/application.h"
#include "platform/com_error.h"

namespace {

// Throws instead of returning null, so callers use the recordset without a test; upgrade() catches
// the exception.
std::shared_ptr<QELtvbsCOM::IRecordset> NewRecordset(QELtvbsCOM::ICompany& company) {
  auto recordset = company.GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  if (!recordset) throw _com_error(E_OUTOFMEMORY, "GetBusinessObject(oRecordset) failed");
  return recordset;
}

// A line of the marker without its line end.
bool ReadMarkerLine(std::istream& marker, std::string& line) {
  if (!std::getline(marker, line)) return false;
  // The marker is read in binary mode, where a CR before the line end is kept; left in place it
  // would spoil the asset number and the database comparison.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

CKXUpgradeDeprRun::CKXUpgradeDeprRun(std::shared_ptr<QELtvuiCOM::IApplication> application,
                                     std::shared_ptr<QELtvbsCOM::ICompany> company,
                                     KXDeprCalculatorSettings settings,
                                     std::filesystem::path markerFile, Start start)
    : application_(std::move(application)),
      company_(std::move(company)),
      settings_(std::move(settings)),
      marker_file_(std::move(markerFile)),
      start_(start) {
  CLogBase<CReturnValue<void>> scope("CKXUpgradeDeprRun::CKXUpgradeDeprRun", GetLogContext(),
                                     false);
}

CKXUpgradeDeprRun::~CKXUpgradeDeprRun() = default;

HRESULT CKXUpgradeDeprRun::upgrade() {
  CLogBase<CReturnValue<long>> scope("CKXUpgradeDeprRun::upgrade", GetLogContext(), false, 0);
  try {
    scope.SetReturnValue(upgradeInit());
    if (scope.GetReturnValue() == 0) scope.SetReturnValue(upgradeAllDepr());
  } catch (...) {
    upgradeFini();
    scope.SetReturnValue(E_FAIL);
    scope.LogError("Fail to upgrade depr run...");
  }
  if (scope.GetReturnValue() == 0) {
    // The error_code form of remove does not throw, so a marker that can't be deleted does not
    // turn a finished run into a failure.
    std::error_code ignored;
    std::filesystem::remove(marker_file_, ignored);
  }
  upgradeFini();
  return scope.GetReturnValue();
}

// The progress bar is made only when there is an application; SetProgress copes with its absence.
// Running out of memory for a helper is reported as E_OUTOFMEMORY, any other exception as E_FAIL,
// and in both cases upgrade() does not start the loop.
HRESULT CKXUpgradeDeprRun::upgradeInit() {
  CLogBase<CReturnValue<long>> scope("CKXUpgradeDeprRun::upgradeInit", GetLogContext(), false, 0);
  try {
    if (application_)
      progress_ =
          application_->CreateProgressBar("Upgrade to Accelerate Deperciation Run...", 100, false);
    recordset_ = NewRecordset(*company_);
    server_type_ = company_->DbServerType();
    try {
      asset_ = std::make_unique<CKXBoFixedAssets>(company_, application_);
    } catch (const std::bad_alloc&) {
      scope.LogError("Out of memory to new asset master");
      return scope.SetReturnValue(E_OUTOFMEMORY);
    }
    try {
      fiscal_years_ = std::make_unique<CKXFiscalYears>(company_);
    } catch (const std::bad_alloc&) {
      scope.LogError("Out of memory to new CKXFiscalYears");
      return scope.SetReturnValue(E_OUTOFMEMORY);
    }
    try {
      calculator_ = std::make_unique<CKXDeprCalculator>(company_, application_, settings_);
    } catch (const std::bad_alloc&) {
      scope.LogError("Out of memory to new CKXDeprCalculator");
      return scope.SetReturnValue(E_OUTOFMEMORY);
    }
  } catch (...) {
    scope.SetReturnValue(E_FAIL);
    scope.LogError("Failed to initialize upgrade parameters -- continue without");
  }
  SetProgress(5);
  return scope.GetReturnValue();
}

HRESULT CKXUpgradeDeprRun::upgradeFini() {
  CLogBase<CReturnValue<long>> scope("CKXUpgradeDeprRun::upgradeFini", GetLogContext(), false, 0);
  asset_.reset();
  fiscal_years_.reset();
  calculator_.reset();
  if (progress_) {
    progress_->SetValue(100);
    progress_->Stop();
  }
  return scope.GetReturnValue();
}

// Without text the caption already on the bar stays.
void CKXUpgradeDeprRun::SetProgress(int value, const std::string* text) {
  if (!progress_) return;
  progress_->SetValue(value);
  if (text) progress_->SetText(*text);
}

// Failure becomes an exception that carries the SQL text, so callers need not check the result.
HRESULT CKXUpgradeDeprRun::RunQuery(QELtvbsCOM::IRecordset& recordset, const std::string& sql) {
  const HRESULT result = recordset.DoQuery(sql);
  if (FAILED(result)) throw _com_error(result, sql);
  return result;
}

// Finds the year the conversion begins with. The key date is the one NewestPeriodEndQuery returns,
// or today if there is no row or the value is null; the host fiscal year holding that date gives
// fisYear. If no year holds it, the run fails rather than guess one.
HRESULT CKXUpgradeDeprRun::StartFiscalYear(const CLogScope& scope, std::string& fisYear) {
  auto periods = NewRecordset(*company_);
  RunQuery(*periods, NewestPeriodEndQuery(server_type_));
  CNQDateTime keyDate = CNQDateTime::Today();
  if (!periods->EoF()) {
    const CNQDateTime stored = KXDateOf(periods->Fields().Item(0).Value());
    if (!stored.IsNull()) keyDate = stored;
  }
  const auto year = GetFiscalYearForDate(company_, keyDate);
  if (!year) {
    scope.LogError("No fiscal year holds the key date of the conversion");
    return E_FAIL;
  }
  fisYear = year->GetCategory();
  return S_OK;
}

HRESULT CKXUpgradeDeprRun::upgradeAllDepr() {
  CLogBase<CReturnValue<long>> scope("CKXUpgradeDeprRun::upgradeAllDepr", GetLogContext(), false,
                                     0);
  auto assets = NewRecordset(*company_);
  std::string start;
  // For any other start the number stays empty and the marker is not read.
  if (start_ == Start::kMarkedAsset) readProcessingAssetNum(start);
  RunQuery(*assets, AssetsWithPlanQuery(server_type_, start));
  const int total = assets->RecordCount();
  int processed = 0;
  assets->MoveFirst();
  std::string fisYear;
  // Looked up only when there is an asset to convert, so a company without any finishes
  // successfully even if no fiscal year matches.
  if (!assets->EoF() && FAILED(StartFiscalYear(scope, fisYear)))
    return scope.SetReturnValue(E_FAIL);
  const long language = application_ ? application_->Language() : 3;
  while (!assets->EoF() && scope.GetReturnValue() == 0) {
    ++processed;
    const std::string asstNum = KXTextOf(assets->Fields().Item(0).Value());
    // Written before the asset is touched: if the run stops part way, the marker names the asset
    // that was not finished, and a marked start can take it up again.
    writeProcessingAssetNum(asstNum);
    CNQBSTR message(language);
    message.Format(language, kxmsg::kProcessingAsset, asstNum);
    const std::string text(message);
    // The loop fills the range from 5 to 95: asset 50 of 200 gives 50 * 90 / 200 + 5 = 27 in whole
    // numbers, the last one 95. upgradeFini sets 100.
    SetProgress(processed * 90 / total + 5, &text);
    const HRESULT result = updateDepreciation(asstNum, fisYear, true, false);
    if (result != 0) {
      scope.LogError("Fail to update plan depreciation value for asset %s, year %s", asstNum,
                     fisYear);
      return scope.SetReturnValue(result);
    }
    assets->MoveNext();
  }
  return scope.GetReturnValue();
}

// Updates one asset for fisYear and, with rollForward, for each following year as long as
// GetYearChng reports a change. An empty asset number is skipped with result 0, so it does not
// stop the run. If a change is reported but no next year exists, the result is a failure.
HRESULT CKXUpgradeDeprRun::updateDepreciation(const std::string& asstNum,
                                              const std::string& fisYear, bool rollForward,
                                              bool storeFlag) {
  CLogBase<CReturnValue<long>> scope("CKXUpgradeDeprRun::updateDepreciation", GetLogContext(),
                                     false, 0);
  if (asstNum.empty()) {
    scope.LogError("The asset number is empty, it will be ignored");
    return scope.GetReturnValue();
  }
  HRESULT result = asset_->Goto(asstNum);
  if (FAILED(result)) return scope.SetReturnValue(result);
  // UpdateYear moves the asset object to other years, so its own year is kept here and put back
  // after the loop, whether the loop ended well or with an error code.
  const std::string remembered = asset_->GetFisYear();
  result = fiscal_years_->Goto(fisYear);
  if (FAILED(result)) return scope.SetReturnValue(result);
  for (;;) {
    result = UpdateYear(scope, asstNum, storeFlag);
    if (result != 0) {
      scope.LogError("Fail to update the plan depreciation by period in @KX_ODPV");
      break;
    }
    if (!rollForward || !fiscal_years_->GetYearChng()) break;
    const std::string current = fiscal_years_->GetFisYear();
    std::string next;
    result = fiscal_years_->GetNextYear(current, next);
    if (FAILED(result) || next.empty()) {
      scope.LogWarning("No following year of year %s!", current);
      if (SUCCEEDED(result)) result = E_FAIL;
      break;
    }
    result = fiscal_years_->Goto(next);
    if (result != 0) break;
  }
  asset_->SetFisYear(remembered);
  return scope.SetReturnValue(result);
}

// Maps the add-on's year to the host fiscal year through its start date and works with that year's
// category. The depreciation areas are handled first and the plan is recalculated last, and only
// if every area succeeded.
HRESULT CKXUpgradeDeprRun::UpdateYear(const CLogScope& scope, const std::string& asstNum,
                                      bool storeFlag) {
  const auto year = GetFiscalYearForDate(company_, fiscal_years_->GetDateFrom());
  if (!year) {
    scope.LogError("No host fiscal year holds the start of year %s", fiscal_years_->GetFisYear());
    return E_FAIL;
  }
  asset_->SetFisYear(year->GetCategory());
  HRESULT result = S_OK;
  const long count = asset_->getParamsCount();
  for (long index = 0; index < count && result == 0; ++index) {
    CKXFixedAssetsCntrParamsEx params;
    // An index without parameters is passed over and does not count as an error.
    if (asset_->getParamsByIndex(index, params))
      result = updateArdFromPlan(asstNum, year->GetCategory(), params.GetDprArID());
  }
  if (result == 0) result = calculator_->UpdatePlanDepr(asstNum, *year, storeFlag);
  return result;
}

HRESULT CKXUpgradeDeprRun::updateArdFromPlan(const std::string& asstNum, const std::string& fisYear,
                                             long area) {
  CLogBase<CReturnValue<long>> scope("CKXUpgradeDeprRun::updateArdFromPlan", GetLogContext(), false,
                                     0);
  RunQuery(*recordset_, LastPostedPeriodQuery(server_type_, asstNum, fisYear, area));
  // With no posted period in this area and year there is nothing to mark, which counts as success.
  if (recordset_->EoF()) return scope.GetReturnValue();
  // Read out before the write below, which is handed the same recordset.
  const long lastPeriod = recordset_->Fields().Item(0).Value().ToLong();
  const std::string mark = MarkTakenOverStatement(server_type_, asstNum, fisYear, area, lastPeriod);
  const HRESULT marked = KXWritePeriodAmounts(*company_, *recordset_, mark);
  if (FAILED(marked)) throw _com_error(marked, mark);
  return scope.SetReturnValue(marked);
}

// Resolves the path so that two spellings of the same location compare equal in the marker; if
// that fails, the path is used as the company gives it.
std::string CKXUpgradeDeprRun::CompanyDatabaseName() const {
  std::error_code failed;
  const std::filesystem::path name = std::filesystem::weakly_canonical(company_->Path(), failed);
  return failed ? company_->Path() : name.string();
}

// Replaces the previous marker with two lines, the asset number and the database, in the order
// readProcessingAssetNum expects.
void CKXUpgradeDeprRun::writeProcessingAssetNum(const std::string& asstNum) {
  std::ofstream marker(marker_file_, std::ios::binary | std::ios::trunc);
  marker << asstNum << "\n" << CompanyDatabaseName() << "\n";
}

// Leaves asstNum empty when there is no marker, when it has no line, or when it names another
// database, so a marker from one company is not applied to another. A marker without a database
// line is accepted as it stands.
void CKXUpgradeDeprRun::readProcessingAssetNum(std::string& asstNum) {
  asstNum.clear();
  std::ifstream marker(marker_file_, std::ios::binary);
  if (!marker || !ReadMarkerLine(marker, asstNum)) return;
  if (asstNum.size() > 255) asstNum.resize(255);
  std::string database;
  if (ReadMarkerLine(marker, database) && !database.empty() && database != CompanyDatabaseName())
    asstNum.clear();
}

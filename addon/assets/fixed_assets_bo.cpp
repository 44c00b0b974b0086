/*
 * Holds one asset as the current row and loads its details on demand. The navigation methods fill
 * master_ through the assets_ collection and, after a read that returned S_OK, keep a copy of it
 * as the stored state. Parameters, year values, document lines and cost-accounting assignments are
 * loaded for the asset number then in master_, and a flag per group stops further loads until that
 * group is unloaded. The getters of parameters and year values choose rows by fis_year_, which
 * loading those groups can fill in when it is empty. Ledger postings are looked up by SQL through
 * one shared recordset.
 */
#include "addon/assets/fixed_assets_bo.h"

#include <string>
#include <utility>

#include "addon/base/allocation.h"
#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "addon/config/asset_classes.h"
#include "addon/config/depr_types.h"
#include "addon/config/depreciation_areas.h"
#include "framework/languages.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/data/sql_quote.h"
#include "host/ui/application.h"
#include "platform/com_error.h"

namespace {

// An allocation of the asset's details: a failure is logged ("Out of memory: <what>"), makes
// the scope's result E_FAIL and is thrown as _com_error(thrown).
template <class Make>
void AllocateDetail(CLogBase<CReturnValue<long>>& scope, const char* what, HRESULT thrown,
                    Make&& make) {
  // The load methods raise their flag after this call, so a throw here leaves the group unloaded
  // and the next access tries again.
  if (SUCCEEDED(KXTryAllocate(scope, what, std::forward<Make>(make)))) return;
  scope.SetReturnValue(E_FAIL);
  throw _com_error(thrown);
}

// Period control "EL" of retirements and the asset type of low-value assets.
constexpr int kPeriodControlEL = 12;
constexpr int kAssetTypeLowValue = 2;

// Asset documents posted to the ledger, by server type; %s is the quoted asset number.
std::string PostedDocumentsQuery(int serverType, const std::string& asset) {
  // The asset text goes into the SQL as it is, so the caller must pass it through QuoteSqlText
  // first. The three forms ask the same thing and differ in how names are written: bare, columns
  // in double quotes, or tables in square brackets. A document counts when one of its lines names
  // the asset and its U_GLDocNum is filled.
  if (serverType == QELtvbsCOM::kServerTypeFetchFirst) {
    return "SELECT @KX_ODOC.U_GLDocNum AS GLDOC FROM @KX_ODOC, @KX_ODOC2 WHERE "
           "@KX_ODOC2.U_Account = " +
           asset +
           " AND @KX_ODOC.U_DocNum = @KX_ODOC2.U_DocNum AND (@KX_ODOC.U_GLDocNum <>'' AND "
           "@KX_ODOC.U_GLDocNum IS NOT NULL) ";
  }
  if (serverType == QELtvbsCOM::kServerTypeQuoted) {
    return "SELECT @KX_ODOC.\"U_GLDocNum\" AS GLDOC FROM @KX_ODOC, @KX_ODOC2 WHERE "
           "@KX_ODOC2.\"U_Account\" = " +
           asset +
           " AND @KX_ODOC.\"U_DocNum\" = @KX_ODOC2.\"U_DocNum\" AND (@KX_ODOC.\"U_GLDocNum\" <>'' "
           "AND @KX_ODOC.\"U_GLDocNum\" IS NOT NULL) ";
  }
  return "SELECT [@KX_ODOC].U_GLDocNum AS GLDOC FROM [@KX_ODOC], [@KX_ODOC2] WHERE "
         "[@KX_ODOC2].U_Account = " +
         asset +
         " AND [@KX_ODOC].U_DocNum = [@KX_ODOC2].U_DocNum AND ([@KX_ODOC].U_GLDocNum <>'' AND "
         "[@KX_ODOC].U_GLDocNum IS NOT NULL) ";
}

// Depreciation runs of the asset posted to the ledger.
std::string PostedRunsQuery(int serverType, const std::string& asset) {
  // The join needs U_AcctDetn as well as U_RunID: by run alone, a ledger number posted for another
  // U_AcctDetn of the same run would count for this asset.
  if (serverType == QELtvbsCOM::kServerTypeFetchFirst) {
    return "SELECT @KX_ODRN2.U_GLDocNum AS GLDOC FROM @KX_ODRN2, @KX_ODRN3 WHERE "
           "@KX_ODRN3.U_AsstNum = " +
           asset +
           " AND @KX_ODRN2.U_RunID = @KX_ODRN3.U_RunID AND @KX_ODRN2.U_AcctDetn = "
           "@KX_ODRN3.U_AcctDetn AND (@KX_ODRN2.U_GLDocNum <>'' AND @KX_ODRN2.U_GLDocNum IS NOT "
           "NULL) ";
  }
  if (serverType == QELtvbsCOM::kServerTypeQuoted) {
    return "SELECT @KX_ODRN2.\"U_GLDocNum\" AS GLDOC FROM @KX_ODRN2, @KX_ODRN3 WHERE "
           "@KX_ODRN3.\"U_AsstNum\" = " +
           asset +
           " AND @KX_ODRN2.\"U_RunID\" = @KX_ODRN3.\"U_RunID\" AND @KX_ODRN2.\"U_AcctDetn\" = "
           "@KX_ODRN3.\"U_AcctDetn\" AND (@KX_ODRN2.\"U_GLDocNum\" <>'' AND "
           "@KX_ODRN2.\"U_GLDocNum\" IS NOT NULL) ";
  }
  return "SELECT [@KX_ODRN2].U_GLDocNum AS GLDOC FROM [@KX_ODRN2], [@KX_ODRN3] WHERE "
         "[@KX_ODRN3].U_AsstNum = " +
         asset +
         " AND [@KX_ODRN2].U_RunID = [@KX_ODRN3].U_RunID AND [@KX_ODRN2].U_AcctDetn = "
         "[@KX_ODRN3].U_AcctDetn AND ([@KX_ODRN2].U_GLDocNum <>'' AND [@KX_ODRN2].U_GLDocNum IS "
         "NOT NULL) ";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and navigation

CKXBoFixedAssets::CKXBoFixedAssets(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                   const std::shared_ptr<QELtvuiCOM::IApplication>& application)
    : CNQBusinessObject(company), application_(application) {
  CLogBase<CReturnValue<void>> scope("CKXBoFixedAssets::CKXBoFixedAssets", GetLogContext(), false);
  assets_ = KXMakeUnique<CKXFixedAssetsPCol>(scope, "m_ptrAssetsPCol", company, false, std::nullopt,
                                             std::nullopt);
  recordset_ = company->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  // QueryHasRows uses the recordset without testing it, so construction must not succeed without
  // one. The throw skips the destructor body; the members made so far release themselves.
  if (!recordset_) {
    scope.LogError("Can not get the RecordSet Object: m_ptrRecordset");
    throw _com_error(E_FAIL);
  }
  Clear();
}

CKXBoFixedAssets::~CKXBoFixedAssets() {
  UnloadDetailParams();
  UnloadDetailValues();
  UnloadDetailDocLines();
  UnloadDetailCostAccountData();
  UnloadGWGData();
}

HRESULT CKXBoFixedAssets::First() {
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::First", GetLogContext(), false, S_OK);
  not_positioned_ = false;
  end_ = false;
  Clear();
  return scope.SetReturnValue(KeepStoredMaster(assets_->First(&master_)));
}

HRESULT CKXBoFixedAssets::Last() {
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::Last", GetLogContext(), false, S_OK);
  not_positioned_ = false;
  // Being on the last asset already counts as the end for IsEof().
  end_ = true;
  Clear();
  return scope.SetReturnValue(KeepStoredMaster(assets_->Last(&master_)));
}

HRESULT CKXBoFixedAssets::Next() {
  if (not_positioned_) return First();
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::Next", GetLogContext(), false, S_OK);
  Clear();
  HRESULT result = assets_->Next(&master_);
  // Stepping past the last asset wraps round to the first. With assets A, B and C, Next() on C
  // gives A, and end_ makes IsEof() true although the collection stands on a row again; a loop
  // waiting for the end would otherwise start over.
  if (assets_->Eof()) {
    end_ = true;
    Clear();
    result = assets_->First(&master_);
  }
  return scope.SetReturnValue(KeepStoredMaster(result));
}

HRESULT CKXBoFixedAssets::Previous() {
  if (not_positioned_) return Last();
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::Previous", GetLogContext(), false, S_OK);
  Clear();
  const HRESULT result = assets_->Bof() ? assets_->Last(&master_) : assets_->Previous(&master_);
  // Both ways of running off the front, standing at Bof() or an S_FALSE from the step, wrap round
  // to the last asset. Unlike Next(), this method does not set end_ itself.
  if (result == S_FALSE) return scope.SetReturnValue(KeepStoredMaster(assets_->Last(&master_)));
  return scope.SetReturnValue(KeepStoredMaster(result));
}

bool CKXBoFixedAssets::IsEof() { return assets_->Eof() || end_; }

HRESULT CKXBoFixedAssets::Page(Persistence::CNQPersistentCollection::SeekMove move) {
  using Move = Persistence::CNQPersistentCollection::SeekMove;
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::Page", GetLogContext(), false, S_OK);
  Persistence::TyFieldValues from;
  // Taken before Clear(), so the starting key does not depend on what that leaves in master_.
  // Without a number the key map stays empty.
  const std::string held = master_.GetAsstNum();
  if (!held.empty()) from.emplace("U_AsstNum", _variant_t(held));
  not_positioned_ = false;
  end_ = move == Move::kLast;
  Clear();
  HRESULT result = S_OK;
  // An error inside comes back as thrown, while result may still be the S_OK it started with; that
  // is why thrown is tested first below.
  const HRESULT thrown = KXCatchDataErrors(scope, [&] {
    result = assets_->Seek(move, from, master_);
    // S_FALSE is taken to mean that no asset lies further that way, so the seek is repeated from
    // the other end with an empty key. The forward wrap raises end_, as in Next(); the backward
    // one does not.
    if (result == S_FALSE && move == Move::kNext) {
      end_ = true;
      result = assets_->Seek(Move::kFirst, {}, master_);
    } else if (result == S_FALSE && move == Move::kPrevious) {
      result = assets_->Seek(Move::kLast, {}, master_);
    }
  });
  return scope.SetReturnValue(FAILED(thrown) ? thrown : KeepStoredMaster(result));
}

HRESULT CKXBoFixedAssets::Goto(const std::string& asstNum) {
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::Goto", GetLogContext(), false, S_OK);
  not_positioned_ = false;
  end_ = false;
  Clear();
  // The first lookup spares a reload when the collection already knows the asset. After a miss the
  // collection is loaded again and asked once more before the asset is given up.
  if (assets_->FindByKey(asstNum, master_)) return KeepStoredMaster(S_OK);
  assets_->Load();
  if (assets_->FindByKey(asstNum, master_)) return KeepStoredMaster(S_OK);
  Clear();
  return scope.SetReturnValue(E_FAIL);
}

HRESULT CKXBoFixedAssets::Refresh() {
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::Refresh", GetLogContext(), false, S_OK);
  // Kept aside before Clear(), since the asset is looked up again by this number. The result is
  // S_OK whether or not it is found; a new stored copy is taken only when it is.
  const std::string asstNum = master_.GetAsstNum();
  Clear();
  assets_->Refresh(master_);
  if (assets_->FindByKey(asstNum, master_)) KeepStoredMaster(master_);
  return S_OK;
}

void CKXBoFixedAssets::KeepStoredMaster(const CKXFixedAssetsCntr& stored) {
  // Dropped first, so a read-only object or a row without a number ends up with no stored copy
  // instead of that of an earlier asset.
  stored_master_.reset();
  if (read_only_ || stored.GetAsstNum().empty()) return;
  stored_master_ = stored;
}

HRESULT CKXBoFixedAssets::KeepStoredMaster(HRESULT read) {
  // S_FALSE is a success code too but is treated as no row, so the test is for S_OK itself. The
  // result is passed on unchanged for use in return statements.
  if (read == S_OK) KeepStoredMaster(master_);
  return read;
}

HRESULT CKXBoFixedAssets::ReloadCollection() { return assets_->Load(); }

bool CKXBoFixedAssets::Exists(const std::string& asstNum) { return assets_->Exists(asstNum); }

long CKXBoFixedAssets::GetRecordCount() { return assets_->GetRecordCount(); }

void CKXBoFixedAssets::GetData(CKXFixedAssetsCntr& row) const { row.Assign(master_); }

HRESULT CKXBoFixedAssets::SetData(const CKXFixedAssetsCntr& row) {
  master_.Assign(row);
  return S_OK;
}

void CKXBoFixedAssets::SetCreationStamp(
    const std::shared_ptr<QELtvuiCOM::IApplication>& application) {
  master_.SetCreationFromHost(application);
}

void CKXBoFixedAssets::SetUpdateStamp(
    const std::shared_ptr<QELtvuiCOM::IApplication>& application) {
  master_.SetUpdateFromHost(application);
}

CNQDateTime CKXBoFixedAssets::GetFirstValueDate() const {
  return master_.GetDxDate().IsNull() ? master_.GetAcqDate() : master_.GetDxDate();
}

CKXLanguage CKXBoFixedAssets::UserLanguage() const {
  // Without an application object the language falls back to English, and CompanyCountry() asks
  // the company object instead.
  return CKXLanguage(
      nq::IsoFromHostLanguage(application_ ? application_->Language() : nq::kLanguageEnglish));
}

CKXCountry CKXBoFixedAssets::CompanyCountry() const {
  return CKXCountry(application_ ? application_->Company().CountryCode : GetCompany()->Country());
}

// ---------------------------------------------------------------------------------------------
// Loading and unloading the details

KXYearRowsUse CKXBoFixedAssets::RowsUse() const {
  return read_only_ ? KXYearRowsUse::kReadOnly : KXYearRowsUse::kWrite;
}

HRESULT CKXBoFixedAssets::LoadDetailParams() {
  if (params_loaded_) return S_OK;
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::LoadDetailParams", GetLogContext(), false,
                                     S_OK);
  AllocateDetail(scope, "CKXFixedAssetParams", E_OUTOFMEMORY, [&] {
    params_ = std::make_unique<CKXFixedAssetParams>(GetCompany(), master_.GetAsstNum(), RowsUse());
  });
  // A year already set is kept, so parameters and year values answer for the same year. If there
  // are no parameter rows it stays empty, and LoadDetailValues() may still fill it.
  if (fis_year_.empty() && params_->getParamsCount("") > 0) params_->getLastFiscalYear(fis_year_);
  params_loaded_ = true;
  return S_OK;
}

HRESULT CKXBoFixedAssets::LoadDetailValues() {
  if (values_loaded_) return S_OK;
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::LoadDetailValues", GetLogContext(), false,
                                     S_OK);
  AllocateDetail(scope, "CKXFixedAssetYearValues", E_OUTOFMEMORY, [&] {
    values_ =
        std::make_unique<CKXFixedAssetYearValues>(GetCompany(), master_.GetAsstNum(), RowsUse());
  });
  if (fis_year_.empty() && values_->getYearValuesCount("") > 0) {
    values_->getLastFiscalYear(fis_year_);
  }
  values_loaded_ = true;
  return S_OK;
}

// Sets up parameters for an empty asset number, without looking for a fiscal year. With the flag
// raised, LoadDetailParams() returns at once, so the getters work on this object until
// UnloadDetailParams(). Parameters already loaded are kept, and a failed allocation is returned,
// not thrown as in the load methods.
HRESULT CKXBoFixedAssets::InitDetailParamsEmpty() {
  if (params_loaded_) return S_OK;
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::InitDetailParamsEmpty", GetLogContext(),
                                     false, S_OK);
  const HRESULT made = KXTryAllocate(scope, "CKXFixedAssetParams.", [&] {
    params_ = std::make_unique<CKXFixedAssetParams>(GetCompany(), std::string());
  });
  if (FAILED(made)) return scope.SetReturnValue(made);
  params_loaded_ = true;
  return S_OK;
}

HRESULT CKXBoFixedAssets::InitDetailValuesEmpty() {
  if (values_loaded_) return S_OK;
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::InitDetailValuesEmpty", GetLogContext(),
                                     false, S_OK);
  const HRESULT made = KXTryAllocate(scope, "CKXFixedAssetYearValues", [&] {
    values_ = std::make_unique<CKXFixedAssetYearValues>(GetCompany(), std::string());
  });
  if (FAILED(made)) return scope.SetReturnValue(made);
  values_loaded_ = true;
  return S_OK;
}

void CKXBoFixedAssets::UnloadDetailParams() {
  if (params_loaded_) {
    CLogBase<CReturnValue<void>> scope("CKXBoFixedAssets::UnloadDetailParams", GetLogContext(),
                                       false);
    scope.LogDbg0("Params unloaded.");
  }
  // fis_year_ is left as it is here, so unloading does not by itself change the year a later load
  // works with.
  params_loaded_ = false;
  params_.reset();
}

void CKXBoFixedAssets::UnloadDetailValues() {
  if (values_loaded_) {
    CLogBase<CReturnValue<void>> scope("CKXBoFixedAssets::UnloadDetailValues", GetLogContext(),
                                       false);
    scope.LogDbg0("Year-values unloaded.");
  }
  values_loaded_ = false;
  values_.reset();
}

HRESULT CKXBoFixedAssets::LoadDetailDocLines() {
  if (doc_lines_loaded_) return S_OK;
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::LoadDetailDocLines", GetLogContext(), false,
                                     S_OK);
  AllocateDetail(scope, "CKXDocumentLinePCol", E_FAIL, [&] {
    doc_line_pcol_ = std::make_unique<CKXDocumentLinePCol>(GetCompany(), master_.GetAsstNum(), 1);
  });
  // An earlier load that threw midway may have left lines behind with the flag still down.
  doc_lines_.clear();
  CKXDocumentLineCntr line;
  for (doc_line_pcol_->First(line); !doc_line_pcol_->Eof(); doc_line_pcol_->Next(line)) {
    const char* what = doc_lines_.empty() ? "CKXDocumentLineCntr (1)" : "CKXDocumentLineCntr (2)";
    AllocateDetail(scope, what, E_FAIL, [&] {
      // The loop reads into the same line object again and again, so each entry gets a container
      // of its own.
      doc_lines_.emplace_back(line.GetDocNum(), std::make_unique<CKXDocumentLineCntr>(line));
    });
  }
  doc_lines_loaded_ = true;
  return S_OK;
}

void CKXBoFixedAssets::UnloadDetailDocLines() {
  doc_lines_.clear();
  doc_line_pcol_.reset();
  doc_lines_loaded_ = false;
}

HRESULT CKXBoFixedAssets::LoadDetailCostAccountData() {
  if (cost_accounting_loaded_) return S_OK;
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::LoadDetailCostAccountData", GetLogContext(),
                                     false, S_OK);
  AllocateDetail(scope, "CKXFixedAssetProject", E_OUTOFMEMORY, [&] {
    projects_ = std::make_unique<CKXFixedAssetProject>(GetCompany(), master_.GetAsstNum());
  });
  // If this one fails, projects_ is already set but the flag is not; the next load then makes both
  // again.
  AllocateDetail(scope, "CKXFixedAssetDistrRule", E_OUTOFMEMORY, [&] {
    distr_rules_ = std::make_unique<CKXFixedAssetDistrRule>(GetCompany(), master_.GetAsstNum());
  });
  cost_accounting_loaded_ = true;
  return S_OK;
}

void CKXBoFixedAssets::UnloadDetailCostAccountData() {
  projects_.reset();
  distr_rules_.reset();
  cost_accounting_loaded_ = false;
}

// These three are built from company, language and country, not from the asset. getIsGWG() makes
// them again when it needs them.
void CKXBoFixedAssets::UnloadGWGData() {
  depr_areas_.reset();
  asset_classes_.reset();
  depr_types_.reset();
}

// ---------------------------------------------------------------------------------------------
// Rows of the current fiscal year

long CKXBoFixedAssets::getParamsCount() {
  // The result needs no test: LoadDetailParams() either returns S_OK with params_ set or throws.
  // The same holds for LoadDetailValues() and LoadDetailDocLines() in the getters below.
  LoadDetailParams();
  return params_->getParamsCount(fis_year_);
}

bool CKXBoFixedAssets::getParams(long dprArID, CKXFixedAssetsCntrParamsEx& row) {
  LoadDetailParams();
  return params_->getParams(fis_year_, dprArID, row) == S_OK;
}

bool CKXBoFixedAssets::getParamsByIndex(long index, CKXFixedAssetsCntrParamsEx& row) {
  LoadDetailParams();
  return params_->getParamsByIndex(fis_year_, index, row) == S_OK;
}

HRESULT CKXBoFixedAssets::addParamsItem(const CKXFixedAssetsCntrParamsEx& row) {
  LoadDetailParams();
  // The row goes in with the year it carries; fis_year_ is not applied.
  return params_->setParams(row);
}

long CKXBoFixedAssets::getYearValuesCount() {
  LoadDetailValues();
  return values_->getYearValuesCount(fis_year_);
}

bool CKXBoFixedAssets::getYearValue(long dprArID, CKXFixedAssetsCntrValuesEx& row) {
  LoadDetailValues();
  return values_->getYearValue(fis_year_, dprArID, row) == S_OK;
}

bool CKXBoFixedAssets::getYearValueByIndex(long index, CKXFixedAssetsCntrValuesEx& row) {
  LoadDetailValues();
  return values_->getYearValueByIndex(fis_year_, index, row) == S_OK;
}

void CKXBoFixedAssets::logParams() {
  CLogBase<CReturnValue<void>> scope("CKXBoFixedAssets::logParams", GetLogContext(), false);
  // Tests the pointer instead of calling LoadDetailParams(), so that logging does not trigger a
  // load.
  if (params_) {
    params_->logParams();
  } else {
    scope.LogDbg0("No params.");
  }
}

void CKXBoFixedAssets::logValues() {
  CLogBase<CReturnValue<void>> scope("CKXBoFixedAssets::logValues", GetLogContext(), false);
  if (values_) {
    values_->logYearValues();
  } else {
    scope.LogDbg0("No values.");
  }
}

long CKXBoFixedAssets::getDocLinesCount() {
  LoadDetailDocLines();
  return static_cast<long>(doc_lines_.size());
}

bool CKXBoFixedAssets::getDocLineByIndex(long index, CKXDocumentLineCntr& line) {
  LoadDetailDocLines();
  // Valid indexes run from 0 to the count less one; with three lines, 3 or -1 clears the line and
  // gives false.
  if (index < 0 || index >= static_cast<long>(doc_lines_.size())) {
    line.Clear();
    return false;
  }
  line.CopyFrom(*doc_lines_[static_cast<std::size_t>(index)].second);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Queries

HRESULT CKXBoFixedAssets::CheckFiscalYearData(const std::string& fisYear) {
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::CheckFiscalYearData", GetLogContext(),
                                     false, S_OK);
  HRESULT result = LoadDetailParams();
  if (SUCCEEDED(result)) result = LoadDetailValues();
  if (FAILED(result)) return scope.SetReturnValue(result);
  const bool noParams = !params_->hasFiscalYear(fisYear);
  const bool noValues = !values_->hasFiscalYear(fisYear);
  if (noParams) {
    scope.LogWarning("Asset %s has no params in year %s.", master_.GetAsstNum(), fisYear);
  }
  if (noValues) {
    scope.LogWarning("Asset %s has no year values in year %s.", master_.GetAsstNum(), fisYear);
  }
  if (!noParams && !noValues) return S_OK;
  result = S_FALSE;
  // With postings nothing is copied, and S_FALSE tells the caller that rows for the year are
  // missing.
  if (hasPostings()) return scope.SetReturnValue(result);
  if (noParams) {
    // Copies the rows of the current year to the requested one and then calls Update for it: with
    // fis_year_ 2023 and fisYear 2024, the 2023 parameters become the start of 2024. fis_year_
    // itself is not moved on here.
    result = params_->initCopyOfParams(fis_year_, fisYear);
    if (SUCCEEDED(result)) result = params_->Update(fisYear, master_.GetAsstNum());
  }
  // S_FALSE passes SUCCEEDED, so the year values are copied also when no parameters were missing;
  // a failed parameter copy skips this step and is returned.
  if (noValues && SUCCEEDED(result)) {
    result = values_->initCopyOfYearValue(fis_year_, fisYear);
    if (SUCCEEDED(result)) result = values_->Update(fisYear, master_.GetAsstNum());
  }
  return scope.SetReturnValue(result);
}

// Follows a chain of lookups: the main area, the asset's stored parameters for that area and
// fis_year_, the depreciation type they name, and the asset class of the item code. A link that is
// not found gives false. No detail load happens here, so fis_year_ is used as it stands and should
// be set before.
bool CKXBoFixedAssets::getIsGWG() {
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::getIsGWG", GetLogContext(), false, 0);
  try {
    if (!depr_areas_) {
      depr_areas_ =
          std::make_unique<CKXDeprAreas>(GetCompany(), UserLanguage(), CompanyCountry(), false);
    }
    if (depr_areas_->GotoMainArea() != S_OK) return false;
    // A collection separate from params_, so changes held only there do not count.
    CKXFixedAssetsPColParams stored(GetCompany(), master_.GetAsstNum());
    CKXFixedAssetsCntrParams row;
    if (!stored.FindByKey(fis_year_, depr_areas_->GetDprArID(), row)) return false;
    if (!depr_types_) {
      depr_types_ = std::make_unique<CKXDeprTypes>(GetCompany(), UserLanguage(), CompanyCountry());
    }
    if (depr_types_->Goto(row.GetDprTypID()) != S_OK) return false;
    if (!asset_classes_) {
      asset_classes_ =
          std::make_unique<CKXAssetClasses>(GetCompany(), UserLanguage(), CompanyCountry());
    }
    if (asset_classes_->Goto(master_.GetItemCode()) != S_OK) return false;
    // Both conditions must hold: period control 12 with a class of another type than 2 gives
    // false.
    const bool lowValue = depr_types_->GetPerRet() == kPeriodControlEL &&
                          asset_classes_->GetTypID() == kAssetTypeLowValue;
    scope.SetReturnValue(lowValue ? 1 : 0);
    return lowValue;
  } catch (...) {
    // An exception reads as not low-value, and the scope keeps the 0 it started with.
    return false;
  }
}

bool CKXBoFixedAssets::QueryHasRows(const CLogScope& scope, const std::string& sql) {
  try {
    recordset_->DoQuery(sql);
    return recordset_->RecordCount() > 0;
  } catch (const _com_error& error) {
    scope.LogError("Failed to execute DoQuery SQL: %s; Error: %d", sql, error.Error());
    // If the query fails, the asset is taken to have postings, so an error cannot be mistaken for
    // a no.
    return true;
  }
}

bool CKXBoFixedAssets::hasGLEntries() {
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::hasGLEntries", GetLogContext(), false, 0);
  const std::string asset = host::data::QuoteSqlText(master_.GetAsstNum());
  const int serverType = GetCompany()->DbServerType();
  // The runs are queried only when no document was found; a failed first query already gives true.
  const bool posted = QueryHasRows(scope, PostedDocumentsQuery(serverType, asset)) ||
                      QueryHasRows(scope, PostedRunsQuery(serverType, asset));
  scope.SetReturnValue(posted ? 1 : 0);
  return posted;
}

bool CKXBoFixedAssets::hasPostedDepreciation() {
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::hasPostedDepreciation", GetLogContext(),
                                     false, 0);
  const std::string asset = host::data::QuoteSqlText(master_.GetAsstNum());
  // Documents do not count here: an asset with a posted document and no posted run gives false,
  // where hasGLEntries() gives true.
  const bool posted = QueryHasRows(scope, PostedRunsQuery(GetCompany()->DbServerType(), asset));
  scope.SetReturnValue(posted ? 1 : 0);
  return posted;
}

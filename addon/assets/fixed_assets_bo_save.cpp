// Saving and changing fixed assets.
#include <string>

#include "addon/assets/asset_documents.h"
#include "addon/assets/asset_messages.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/base/allocation.h"
#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "addon/base/stored_row.h"
#include "addon/base/transaction_frame.h"
#include "addon/config/asset_classes.h"
#include "addon/config/asset_mode.h"
#include "addon/config/depr_types.h"
#include "addon/config/number_ranges.h"
#include "addon/config/period_control.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "framework/persistence_exception.h"
#include "framework/text_cut.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/data/sql_quote.h"
#include "host/data/user_tables.h"
#include "platform/com_error.h"

namespace {

// The pro-rata period control.
constexpr int kPeriodControlProRata = 1;

// The stored depreciation values of an asset, by server type.
std::string DeleteDepreciationQuery(int serverType, const char* table, const std::string& asset) {
  // The asset number stands in the statement as a quoted literal, so it is escaped once here,
  // before the branch, and the three dialects share the result.
  const std::string escaped = host::data::EscapeSqlText(asset);
  if (serverType == QELtvbsCOM::kServerTypeFetchFirst) {
    return std::string("DELETE FROM ") + table + " WHERE U_AsstNum = '" + escaped + "' ";
  }
  if (serverType == QELtvbsCOM::kServerTypeQuoted) {
    return std::string("DELETE FROM ") + table + " WHERE \"U_AsstNum\" = '" + escaped + "' ";
  }
  // Any other server type gets brackets and an N literal. The brackets are needed because both
  // table names start with @, which would otherwise be read as a table variable. Asset A100 gives
  // DELETE FROM [@KX_ODPV] WHERE U_AsstNum = N'A100'.
  return std::string("DELETE FROM [") + table + "] WHERE U_AsstNum = N'" + escaped + "' ";
}

// Runs a step on the asset's detail rows; an exception is logged with the asset number and
// fails the step.
HRESULT GuardDetailStep(const CLogScope& scope, const std::string& asset,
                        const std::function<HRESULT()>& step) {
  return KXGuard(
      scope,
      [&](const CLogScope&) -> HRESULT {
        try {
          // The handler is meant to run while an exception is being handled. The bare throw raises
          // that exception again so that the catch clauses can sort it by type; called with no
          // exception active, it would end the process.
          throw;
        } catch (const _com_error& error) {
          scope.LogError("COM error %d! Asset=%s", error.Error(), asset);
        } catch (const Persistence::CNQPersistenceException& error) {
          scope.LogError("Persistence error %d! Asset=%s", error.GetErrorCode(), asset);
        } catch (...) {
          scope.LogError("Unexpected error! Asset=%s", asset);
        }
        // Whatever was thrown, the caller sees E_FAIL. The original error code survives in the log
        // alone.
        return E_FAIL;
      },
      step);
}

// The year's rows of an asset just added go in the level of Add, none of them stored yet; any
// other asset's in a level of their own, each row looked up.
KXWriteLevel AddedRowsLevel(bool added) {
  return added ? KXWriteLevel::kCallers : KXWriteLevel::kOwn;
}
KXYearRowsStored AddedRowsStored(bool added) {
  return added ? KXYearRowsStored::kNone : KXYearRowsStored::kMaybe;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The frame of the writes

HRESULT CKXBoFixedAssets::WriteSteps(const CLogScope& scope, HRESULT result,
                                     const std::function<HRESULT(HRESULT)>& steps) {
  static const KXTransactionFrame kFrame{.mapError = KXMapErrorsToFail};
  // An object read for a report is turned away before a transaction starts. A failure handed in by
  // the caller is kept, because the check looks only at results that are still successful.
  if (read_only_ && SUCCEEDED(result)) {
    scope.LogError("Asset %s was read for a report only: not written.", master_.GetAsstNum());
    result = E_UNEXPECTED;
  }
  if (SUCCEEDED(result)) {
    const KXTransactionResult write =
        KXRunInTransaction(*this, scope, kFrame, [&] { return steps(S_OK); });
    // Only a transaction that never started goes on to the code below. Every other end returns
    // here, whether the steps succeeded or failed, because falling through would run them a second
    // time.
    if (write.end != KXTransactionEnd::kNotStarted) return write.result;
    result = write.result;
  }
  // Without a transaction (an earlier failure, a refused start) the steps get the failure.
  return KXGuard(scope, KXMapErrorsToFail, [&] { return steps(result); });
}

// Links the steps of a write into a chain: the first failure is passed on unchanged, and each
// later step logs that it was left out and why. The skipped text is a format string with one %d
// for the failure code. If storing the master row fails in AddNew, the parameter step and the
// year-value step each add one line, and the result is still the master row's error.
HRESULT CKXBoFixedAssets::RunStep(const CLogScope& scope, HRESULT result, const char* skipped,
                                  const std::function<HRESULT()>& step) {
  if (FAILED(result)) {
    scope.LogError(skipped, result);
    return result;
  }
  return step();
}

// The range comes from the asset's class. AddNew treats an empty string as a failed draw and
// stores nothing.
std::string CKXBoFixedAssets::DrawAssetNumber(long rangeId) {
  return KXGetNextNumberFromRange(GetCompany(), kxRangeMasterData, rangeId);
}

// ---------------------------------------------------------------------------------------------
// Add, Update, Delete

HRESULT CKXBoFixedAssets::RefuseDescription(const CLogScope& scope) {
  const std::string& description = master_.GetDesc();
  if (description.empty()) return KXRefuse(*this, scope, kxmsg::kSpecifyAssetDescription);
  // The limit is read from the column definition, so a resized column needs no change here. With
  // no definition or no positive size there is no limit. The size is tested for being positive
  // before the cast, since a negative value would become a huge unsigned one. With size 50, a text
  // of 50 characters passes and one of 51 is refused, with 50 named in the message.
  QELtvbsCOM::IUserFieldDefinition column(GetCompany());
  if (!column.GetByKey("@KX_OAMD", "Desc") || column.Size <= 0 ||
      CountCharacters(description) <= static_cast<std::size_t>(column.Size)) {
    return S_OK;
  }
  return KXRefuse(*this, scope, kxmsg::kAssetDescriptionTooLong, static_cast<long>(column.Size));
}

// Checks the description, looks up the class by the item code and leaves the writing to AddNew. A
// failed lookup is not returned at once but handed on, so that the log names every step that was
// left out. After a successful add the object is either refreshed as a whole or takes over just
// the stored master row.
HRESULT CKXBoFixedAssets::Add(CKXAssetClasses& classes, bool refresh) {
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::Add", GetLogContext(), false, S_OK);
  // Any code but S_OK ends the add, success codes included, so a refusal need not be a failing
  // HRESULT to stop it.
  if (const HRESULT refused = RefuseDescription(scope); refused != S_OK)
    return scope.SetReturnValue(refused);
  const HRESULT found = classes.Goto(master_.GetItemCode());
  CKXAssetClassesCntr assetClass;
  // If the lookup failed, the class stays empty. AddNew does not use it then, because its first
  // step, which draws the number, is skipped.
  if (SUCCEEDED(found)) classes.GetData(assetClass);
  const HRESULT result = AddNew(scope, found, assetClass);
  if (SUCCEEDED(result)) {
    if (refresh) {
      Refresh();
    } else {
      CKXFixedAssetsCntr stored;
      if (assets_->FindByKey(master_.GetAsstNum(), stored)) KeepStoredMaster(stored);
    }
  }
  return scope.SetReturnValue(result);
}

// Variant of Add for a caller that already holds the class. It runs no description check and no
// class lookup, and it does not read the asset back. A number passed in is used as it stands; an
// empty one is drawn from the class's range.
HRESULT CKXBoFixedAssets::AddForJob(const CKXAssetClassesCntr& assetClass,
                                    const std::string& number) {
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::Add", GetLogContext(), false, S_OK);
  const HRESULT result = AddNew(scope, S_OK, assetClass, number);
  // No stored row has been read for the new asset, so the old copy is dropped.
  // CheckStoredUnchanged then skips the comparison of the master row.
  if (SUCCEEDED(result)) stored_master_.reset();
  return scope.SetReturnValue(result);
}

// Stores the master row, the evaluation parameters and the year values in this order in one
// transaction. The order matters: the first step puts the new number into master_, and the two
// detail steps read it from there as the key of their rows.
HRESULT CKXBoFixedAssets::AddNew(const CLogScope& scope, HRESULT found,
                                 const CKXAssetClassesCntr& assetClass, const std::string& given) {
  // Rolling back the database does not undo the change to master_ in memory, so the old number is
  // kept to be put back after a failure.
  const std::string previousNumber = master_.GetAsstNum();
  const HRESULT result = WriteSteps(scope, found, [&](HRESULT steps) {
    steps = RunStep(scope, steps,
                    "No creation of asset master due to error in previous step: ErrNo=%d", [&] {
                      // This runs inside the step, so a failed class lookup draws no number from
                      // the range.
                      const std::string number =
                          given.empty() ? DrawAssetNumber(assetClass.GetNumID()) : given;
                      if (number.empty()) {
                        scope.LogError("No asset number from the number range %d of class %s.",
                                       assetClass.GetNumID(), master_.GetItemCode());
                        return E_FAIL;
                      }
                      master_.SetAsstNum(number);
                      assets_->Add(master_);
                      return S_OK;
                    });
    steps = RunStep(scope, steps,
                    "No creation of evaluation parameters due to error in previous step: ErrNo=%d",
                    [&] { return SaveDetailParams(true); });
    return RunStep(scope, steps,
                   "No creation of year-based values due to error in previous step: ErrNo=%d",
                   [&] { return SaveDetailValues(true); });
  });
  if (FAILED(result)) master_.SetAsstNum(previousNumber);
  return result;
}

// Compares the stored rows with what was read before it writes the first one, then saves master
// row, parameters and year values through RunStep. A difference found by the comparison therefore
// keeps all three from being written.
HRESULT CKXBoFixedAssets::Update() {
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::Update", GetLogContext(), false, S_OK);
  const std::string number = master_.GetAsstNum();
  const HRESULT result = WriteSteps(scope, S_OK, [&](HRESULT steps) {
    steps = CheckStoredUnchanged(scope);
    steps =
        RunStep(scope, steps, "No update of asset master due to error in previous step: ErrNo=%d",
                [&] { return assets_->Update(master_); });
    steps = RunStep(scope, steps,
                    "No update of evaluation parameters due to error in previous step: ErrNo=%d",
                    [&] { return SaveDetailParams(); });
    return RunStep(scope, steps,
                   "No update of year-based values due to error in previous step: ErrNo=%d",
                   [&] { return SaveDetailValues(); });
  });
  if (SUCCEEDED(result)) {
    // The refresh brings in the stored state, and Goto then returns to the asset just saved by the
    // number set aside at the start.
    Refresh();
    Goto(number);
  }
  return scope.SetReturnValue(result);
}

// Guards against overwriting a change made elsewhere since the asset was read. Details that were
// never loaded are left out, which matches the saving: SaveDetailParams and SaveDetailValues write
// nothing for them either.
HRESULT CKXBoFixedAssets::CheckStoredUnchanged(const CLogScope& scope) {
  bool unchanged = true;
  const std::string number = master_.GetAsstNum();
  // The copy counts only if it belongs to the asset now in master_. Without one, or with one of
  // another number, the master row is not compared.
  if (stored_master_ && stored_master_->GetAsstNum() == number) {
    unchanged = KXStoredAsRead(*assets_, *stored_master_, [&](CKXFixedAssetsCntr& stored) {
      return assets_->FindByKey(number, stored);
    });
  }
  // Rows replaced as a whole (a new class) are compared in every year.
  if (unchanged && params_loaded_)
    unchanged = params_->StoredUnchanged(params_replace_ ? std::string() : fis_year_);
  if (unchanged && values_loaded_)
    unchanged = values_->StoredUnchanged(values_replace_ ? std::string() : fis_year_);
  if (unchanged) return S_OK;
  scope.LogError("Asset %s was changed by another user or operation since it was read: not saved.",
                 number);
  // A code of its own lets the caller tell this case from an ordinary E_FAIL.
  return KX_E_ASSET_CHANGED_MEANWHILE;
}

// Parameters that were not loaded cannot have been changed here, so there is nothing to write and
// the step succeeds. The added flag picks the write level and tells whether stored rows have to be
// looked up.
HRESULT CKXBoFixedAssets::SaveDetailParams(bool added) {
  if (!params_loaded_) return S_OK;
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::SaveDetailParams", GetLogContext(), false,
                                     S_OK);
  return scope.SetReturnValue(GuardDetailStep(scope, master_.GetAsstNum(), [&] {
    HRESULT result = S_OK;
    // After a class change the stored rows of every year have to go before the new ones are
    // written. Otherwise areas that the new class lacks would keep their old rows.
    if (params_replace_) {
      params_replace_ = false;
      result = DeleteDetailParams();
      if (FAILED(result)) scope.LogError("Failed to delete old parameters!");
    }
    // Only the rows of fis_year_ are written. With no year set the step still succeeds and writes
    // none.
    if (SUCCEEDED(result) && !fis_year_.empty()) {
      result = params_->Update(fis_year_, master_.GetAsstNum(), AddedRowsLevel(added),
                             AddedRowsStored(added));
    }
    return result;
  }));
}

// Follows the same order as SaveDetailParams: remove the old rows if the class changed, then write
// those of fis_year_. It has its own catch for every exception, which logs the asset number
// without an error code.
HRESULT CKXBoFixedAssets::SaveDetailValues(bool added) {
  if (!values_loaded_) return S_OK;
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::SaveDetailValues", GetLogContext(), false,
                                     S_OK);
  HRESULT result = S_OK;
  try {
    if (values_replace_) {
      values_replace_ = false;
      result = DeleteDetailValues();
      if (FAILED(result)) scope.LogError("Failed to delete old year-values!");
    }
    if (SUCCEEDED(result) && !fis_year_.empty()) {
      result = values_->Update(fis_year_, master_.GetAsstNum(), AddedRowsLevel(added),
                             AddedRowsStored(added));
    }
  } catch (...) {
    scope.LogError("Unexpected error! Asset=%s.", master_.GetAsstNum());
    result = E_FAIL;
  }
  return scope.SetReturnValue(result);
}

HRESULT CKXBoFixedAssets::DeleteDetailParams() {
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::DeleteDetailParams", GetLogContext(), false,
                                     S_OK);
  return scope.SetReturnValue(GuardDetailStep(scope, master_.GetAsstNum(), [&] {
    // Loading comes first because the delete is called on the params_ object. DeleteAll takes no
    // year, just the asset number.
    LoadDetailParams();
    return params_->DeleteAll(master_.GetAsstNum());
  }));
}

HRESULT CKXBoFixedAssets::DeleteDetailValues() {
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::DeleteDetailValues", GetLogContext(), false,
                                     S_OK);
  return scope.SetReturnValue(GuardDetailStep(scope, master_.GetAsstNum(), [&] {
    LoadDetailValues();
    return values_->DeleteAll(master_.GetAsstNum());
  }));
}

// The common part of Delete and DeleteAssetsFromImport. It expects to run inside WriteSteps and
// does not look for postings; Delete does that before calling it. The stored depreciation goes
// last, and only when the three steps before it succeeded.
HRESULT CKXBoFixedAssets::DeleteAssetRows(const CLogScope& scope, HRESULT result) {
  result =
      RunStep(scope, result, "No delete of asset master due to error in previous step: ErrNo=%d",
              [&] { return assets_->Remove(master_.GetAsstNum()); });
  result = RunStep(scope, result,
                   "No delete of evaluation parameters due to error in previous step: ErrNo=%d",
                   [&] { return DeleteDetailParams(); });
  result = RunStep(scope, result,
                   "No delete of year-based values due to error in previous step: ErrNo=%d",
                   [&] { return DeleteDetailValues(); });
  return SUCCEEDED(result) ? DeleteStoredDepreciation(scope) : result;
}

HRESULT CKXBoFixedAssets::Delete() {
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::Delete", GetLogContext(), false, S_OK);
  const HRESULT result = WriteSteps(scope, S_OK, [&](HRESULT steps) {
    // Postings stored through another object since the asset was loaded count as well.
    CKXFixedAssetsCntr stored;
    // The asset is read again only while the object knows of no postings. If it was loaded before
    // another window posted its acquisition, the first hasPostings says no, the fresh row replaces
    // master_, and the second hasPostings below sees the posting.
    if (!hasPostings() && assets_->FindByKey(master_.GetAsstNum(), stored)) master_.Assign(stored);
    // A posted run's rows name the asset for good, though a cancellation took its acquisition
    // away after the run (one keyed before the acquisition's date that depreciated it from an
    // earlier start).
    if (hasPostings() || hasPostedDepreciation()) {
      scope.LogError("There are transactions of fixed asset %s. No delete possible!",
                     master_.GetAsstNum());
      // Setting the result instead of returning lets DeleteAssetRows log each delete that is left
      // out, and the failing result then ends the transaction.
      steps = E_FAIL;
    }
    return DeleteAssetRows(scope, steps);
  });
  if (SUCCEEDED(result)) {
    Refresh();
    Clear();
  }
  return scope.SetReturnValue(result);
}

HRESULT CKXBoFixedAssets::DeleteStoredDepreciation(const CLogScope& scope) {
  const int serverType = GetCompany()->DbServerType();
  // Both tables hold depreciation rows keyed by the asset number. The first statement that fails
  // ends the loop, and its E_FAIL fails the surrounding transaction, so the deletes made before it
  // do not stand alone.
  for (const char* table : {"@KX_ODPV", "@KX_ODPVN"}) {
    const std::string sql = DeleteDepreciationQuery(serverType, table, master_.GetAsstNum());
    try {
      recordset_->DoQuery(sql);
    } catch (const _com_error& error) {
      scope.LogError("Failed to execute DoQuery SQL: %s; Error: %d", sql, error.Error());
      return E_FAIL;
    }
  }
  return S_OK;
}

// Deletes the asset now in master_ with all its rows. Unlike Delete, it neither reads the asset
// again nor looks for postings, and afterwards it clears the object without a refresh.
HRESULT CKXBoFixedAssets::DeleteAssetsFromImport() {
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::DeleteAssetsFromImport", GetLogContext(),
                                     false, S_OK);
  const HRESULT result = WriteSteps(scope, S_OK, [&](HRESULT steps) {
    return DeleteAssetRows(scope, steps);
  });
  if (SUCCEEDED(result)) Clear();
  return scope.SetReturnValue(result);
}

HRESULT CKXBoFixedAssets::WriteYearRows(const CLogScope& scope, KXWriteLevel level,
                                        const std::function<HRESULT()>& write) {
  // At the callers' level a transaction is already the caller's business, so the write is just
  // guarded against exceptions and the caller decides whether it is kept. At any other level the
  // write gets a transaction through WriteSteps.
  if (level == KXWriteLevel::kCallers) return KXGuard(scope, KXMapErrorsToFail, write);
  return WriteSteps(scope, S_OK, [&](HRESULT) { return write(); });
}

// Writes the rows of the year passed in, which need not be fis_year_. The level is used twice:
// here to choose the transaction, and again in the Update of the rows.
HRESULT CKXBoFixedAssets::UpdateParams(const std::string& fisYear, KXWriteLevel level,
                                       KXYearRowsStored stored) {
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::UpdateParams", GetLogContext(), false,
                                     S_OK);
  return scope.SetReturnValue(WriteYearRows(scope, level, [&] {
    LoadDetailParams();
    return params_->Update(fisYear, master_.GetAsstNum(), level, stored);
  }));
}

HRESULT CKXBoFixedAssets::UpdateValues(const std::string& fisYear, KXWriteLevel level,
                                       KXYearRowsStored stored) {
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::UpdateValues", GetLogContext(), false,
                                     S_OK);
  return scope.SetReturnValue(WriteYearRows(scope, level, [&] {
    LoadDetailValues();
    return values_->Update(fisYear, master_.GetAsstNum(), level, stored);
  }));
}

// Adds the year's rows of many assets with two calls, one for all parameters and one for all year
// values, instead of two per asset. It opens no transaction itself, so a caller that wants both
// sets stored or neither must provide one.
HRESULT CKXBoFixedAssets::AddYearRowsOfAll(const std::vector<CKXBoFixedAssets*>& assets,
                                           const std::string& fisYear) {
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::AddYearRowsOfAll", GetLogContext(), false,
                                     S_OK);
  return scope.SetReturnValue(KXGuard(scope, KXMapErrorsToFail, [&] {
    std::vector<CKXFixedAssetParams*> params;
    std::vector<CKXFixedAssetYearValues*> values;
    for (CKXBoFixedAssets* asset : assets) {
      // All assets are loaded before the first row is written. One asset that cannot be loaded
      // therefore ends the call with nothing stored for the others.
      if (FAILED(asset->LoadDetailParams()) || FAILED(asset->LoadDetailValues()) ||
          !asset->params_ || !asset->values_)
        return E_FAIL;
      // The lists borrow these pointers. The assets keep ownership and must not unload their
      // details before both calls below have returned.
      params.push_back(asset->params_.get());
      values.push_back(asset->values_.get());
    }
    const HRESULT added = CKXFixedAssetParams::AddYearOfAll(params, fisYear);
    return FAILED(added) ? added : CKXFixedAssetYearValues::AddYearOfAll(values, fisYear);
  }));
}

// Rows of either kind are enough: an asset with parameters but no year values for the year counts
// as having rows.
bool CKXBoFixedAssets::HasYearRows(const std::string& fisYear) {
  LoadDetailParams();
  LoadDetailValues();
  return params_->hasFiscalYear(fisYear) || values_->hasFiscalYear(fisYear);
}

// ---------------------------------------------------------------------------------------------
// Merging changed rows

HRESULT CKXBoFixedAssets::updParamsItem(const CKXFixedAssetsCntrParamsEx& row) {
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::updParamsItem", GetLogContext(), false,
                                     S_OK);
  LoadDetailParams();
  CKXFixedAssetsCntrParamsEx cached;
  // Any result but S_OK is taken as no row for this year and area, and the row is added instead of
  // merged.
  if (params_->getParams(row.GetFisYear(), row.GetDprArID(), cached) != S_OK) {
    return scope.SetReturnValue(addParamsItem(row));
  }
  // The merge changes a local copy, so the copy has to be put back with setParams. Whether the
  // asset has postings is passed in because it has a say in the merge.
  KXMergeParamsRow(cached, row, hasPostings());
  return scope.SetReturnValue(params_->setParams(cached));
}

// The counterpart of updParamsItem for year values, found by the same key of year and area. The
// merge here does not depend on postings.
HRESULT CKXBoFixedAssets::updValuesItem(const CKXFixedAssetsCntrValuesEx& row) {
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::updValuesItem", GetLogContext(), false,
                                     S_OK);
  LoadDetailValues();
  CKXFixedAssetsCntrValuesEx cached;
  if (values_->getYearValue(row.GetFisYear(), row.GetDprArID(), cached) != S_OK) {
    return scope.SetReturnValue(addValuesItem(row));
  }
  KXMergeYearValuesRow(cached, row);
  const HRESULT result = values_->setYearValue(cached);
  scope.LogDbg0("Year-values updated:");
  values_->logYearValues();
  return scope.SetReturnValue(result);
}

HRESULT CKXBoFixedAssets::addValuesItem(const CKXFixedAssetsCntrValuesEx& row) {
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::addValuesItem", GetLogContext(), false,
                                     S_OK);
  LoadDetailValues();
  const HRESULT result = values_->setYearValue(row);
  scope.LogDbg0("Year-values added:");
  values_->logYearValues();
  return scope.SetReturnValue(result);
}

// ---------------------------------------------------------------------------------------------
// Class change, copy, clear, reset, start dates

HRESULT CKXBoFixedAssets::ChangeAssetClass(const std::string& itemCode, const std::string& fisYear,
                                           CKXAssetClasses& classes) {
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::ChangeAssetClass", GetLogContext(), false,
                                     S_OK);
  HRESULT result = S_OK;
  try {
    // The class can change only while nothing has been posted. The form disables its class field
    // in the same case.
    if (hasPostings()) {
      scope.LogError("Error: Fixed asset %s has already postings!", master_.GetAsstNum());
      result = E_FAIL;
    }
    if (SUCCEEDED(result)) {
      // The old rows are dropped and an empty set is put in place, so that no area of the former
      // class is left among the new ones.
      UnloadDetailParams();
      result = InitDetailParamsEmpty();
    }
    if (SUCCEEDED(result)) {
      UnloadDetailValues();
      result = InitDetailValuesEmpty();
    }
    if (SUCCEEDED(result)) {
      // From here on the next save deletes the stored rows of every year first, and
      // CheckStoredUnchanged compares every year. This method itself stores nothing; the new rows
      // wait for Update.
      params_replace_ = true;
      values_replace_ = true;
      master_.SetItemCode(itemCode);
      result = classes.Goto(itemCode);
      if (FAILED(result)) scope.LogError("Asset class %s does not exist!", itemCode);
    }
    // The first row that cannot be added ends the loop, as the result is part of the condition.
    // Areas that are inactive in the class are passed over and get no rows.
    for (int i = 0; SUCCEEDED(result) && i < classes.GetEvalParamsCount(); ++i) {
      CKXAssetClassesCntrEvalParams area;
      if (!classes.GetEvalParamsAt(i, area) || !area.GetActive()) continue;
      CKXFixedAssetsCntrParamsEx params;
      params.SetAsstNum(master_.GetAsstNum());
      params.SetFisYear(fisYear);
      params.SetDprArID(area.GetDprArID());
      params.SetUseLife(area.GetUseLife());
      // Nothing has been depreciated yet, so the remaining life starts at the full useful life: a
      // useful life of 60 gives 60 for both.
      params.SetRemLife(area.GetUseLife());
      params.SetDprTypID(area.GetDprTypID());
      params.SetDprTypCa(area.GetDprTypID());
      result = addParamsItem(params);
      CKXFixedAssetsCntrValuesEx values;
      values.SetAsstNum(master_.GetAsstNum());
      values.SetFisYear(fisYear);
      values.SetDprArID(area.GetDprArID());
      if (SUCCEEDED(result)) result = addValuesItem(values);
    }
    // SaveDetailParams and SaveDetailValues write the rows of fis_year_, so it has to name the
    // year that the new rows carry.
    fis_year_ = fisYear;
    if (FAILED(result)) {
      scope.LogError("Assignment of new asset class failed!");
    } else {
      scope.LogDbg0("New asset class successfully assigned:");
      logParams();
      logValues();
    }
  } catch (...) {
    scope.LogError("Exception caught!");
    result = E_FAIL;
  }
  return scope.SetReturnValue(result);
}

HRESULT CKXBoFixedAssets::CreateCopy() {
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::CreateCopy", GetLogContext(), false, S_OK);
  HRESULT result = LoadDetailParams();
  if (SUCCEEDED(result)) result = params_->initCopyOfParams(fis_year_);
  result = LoadDetailValues();
  if (SUCCEEDED(result)) result = values_->initCopyOfYearValue(fis_year_);
  // The original is copied before master_ is cleared, and the fields that a duplicate shares are
  // then set back one by one. Asset number, capitalization date, inventory number, serial number
  // and status are not among them, so the duplicate starts without those of the original.
  const CKXFixedAssetsCntr original = master_;
  master_.Clear();
  master_.SetItemCode(original.GetItemCode());
  master_.SetDesc(original.GetDesc());
  master_.SetDescS(original.GetDescS());
  master_.SetVendCode(original.GetVendCode());
  master_.SetVendDesc(original.GetVendDesc());
  master_.SetUser01(original.GetUser01());
  master_.SetUser02(original.GetUser02());
  master_.SetUser03(original.GetUser03());
  master_.SetUser04(original.GetUser04());
  return scope.SetReturnValue(result);
}

void CKXBoFixedAssets::Clear() {
  master_.Clear();
  // The stored copy goes together with the master data, so a later check does not compare a new
  // asset with the row of the old one.
  stored_master_.reset();
  UnloadDetailParams();
  UnloadDetailValues();
  UnloadDetailDocLines();
  UnloadDetailCostAccountData();
  UnloadGWGData();
}

HRESULT CKXBoFixedAssets::resetParameters() {
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::resetParameters", GetLogContext(), false,
                                     S_OK);
  // Both kinds of rows are loaded before either is reset, so a failed load leaves both as they
  // were.
  HRESULT result = LoadDetailParams();
  if (SUCCEEDED(result)) result = LoadDetailValues();
  if (SUCCEEDED(result)) result = params_->resetParams();
  if (SUCCEEDED(result)) result = values_->resetValues();
  logParams();
  logValues();
  return scope.SetReturnValue(result);
}

HRESULT CKXBoFixedAssets::setDepreciationStartDate(const HmxUtilities::CboFisYear& fiscalYear,
                                                   const CNQDateTime& postDate) {
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::setDepreciationStartDate", GetLogContext(),
                                     false, S_OK);
  std::unique_ptr<CKXDeprTypes> types;
  if (FAILED(KXTryAllocate(scope, "CKXDeprTypes", [&] {
        types = std::make_unique<CKXDeprTypes>(GetCompany(), UserLanguage(), CompanyCountry());
      }))) {
    return scope.SetReturnValue(E_FAIL);
  }
  const CKXPeriodControl periodControl;
  const std::string calculation = CKXAssetMode(GetCompany()).GetDeprCalc();
  HRESULT result = CheckFiscalYearData(fiscalYear.GetCategory());
  if (FAILED(result)) return scope.SetReturnValue(result);
  fis_year_ = fiscalYear.GetCategory();
  const long count = getParamsCount();
  for (long index = 0; index < count; ++index) {
    CKXFixedAssetsCntrParamsEx row;
    // Only rows without a start date are filled. A date that is already there is kept, so a second
    // call does not move it.
    if (!getParamsByIndex(index, row) || !row.GetDprDate().IsNull()) continue;
    if (types->Goto(row.GetDprTypID()) != S_OK) {
      scope.LogError("Depr Type '%s' does not exists!", row.GetDprTypID());
      continue;
    }
    // The type's own rule applies unless it says pro rata, in which case a second setting refines
    // it. With GetPerAcq1 at 1 and GetAcqPRTyp at 4 the rule is 4; with GetPerAcq1 at 3 it is 3
    // and the second setting is not used.
    const int rule =
        types->GetPerAcq1() == kPeriodControlProRata ? types->GetAcqPRTyp() : types->GetPerAcq1();
    const CNQDateTime start =
        periodControl.getDueDate(postDate, fiscalYear, rule, kxTrnsAcquisition, calculation);
    if (start.IsNull() || !start.IsValid()) {
      scope.LogError("Error in period control: invalid start date!");
      result = E_FAIL;
      continue;
    }
    row.SetDprDate(start);
    result = updParamsItem(row);
  }
  return scope.SetReturnValue(result);
}

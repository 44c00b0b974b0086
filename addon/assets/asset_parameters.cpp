/*
 * Maps the rows of @KX_OAMD2 to typed containers and offers the operations on one asset's rows by
 * year and area. The table kParamFields serves both reading and inserting. CKXFixedAssetParams
 * hands its base a factory for the collection and loads in its constructor; its other methods
 * mostly open a log scope and pass the work to a base helper, adding only the rules for new and
 * reset years. KXMergeParamsRow works on a row in memory: the merged row reaches the table once
 * setParams has put it back and Update has written its year.
 */
#include "addon/assets/asset_parameters.h"

#include <cstdint>
#include <string>

#include "addon/base/common.h"
#include "addon/base/field_values.h"
#include "framework/log.h"

using Persistence::TyFieldValues;

namespace {

// Narrows to 32 bits so that the variant has the same integer type whatever the width of long;
// values beyond that range do not fit.
_variant_t Int(long value) { return _variant_t(static_cast<std::int32_t>(value)); }

// The texts are matched by position, so their order is fixed. The placeholders differ from text to
// text and must keep agreeing with the arguments in number, order and type.
const KXYearRowTexts kParamTexts = {
    "Loading of parameters failed! [Asset number = %s]",
    "Asset %s has no parameters!",
    "(E) No matching params for depreciation area: Asset=%s!",
    "(W) No matching params for fiscal year: Asset=%s, FisYear=%s!",
    "(E) No params - invalid index: Asset=%s, FisYear=%s, Index=%d!",
    "(W) No matching params for fiscal year: Asset=%s, FisYear=%s, DprArea=%d!",
    "(E) No matching params for depreciation area: Asset=%s, FisYear=%s, DprArea=%d!",
    "Asset %s: No parameters exists!",
    "CKXFixedAssetsPColParams",
    "TKXMapFixedAssetParams",
    "CKXFixedAssetsCntrParamsEx",
    "CKXFixedAssetsCntrParamsEx",
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// CKXFixedAssetsPColParams

CKXFixedAssetsPColParams::CKXFixedAssetsPColParams(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& asset, bool load)
    : asset_(asset) {
  Connect(company, "@KX_OAMD2", true, "CKXFixedAssetsPColParams");
  SetCorrelationName("A");
  SetKeysOnly(false);
  // Limits the prefetch to the rows of this one asset, over all its years and areas.
  const TyFieldValues keys = {{"U_AsstNum", _variant_t(asset_)}};
  GetLoadParameter().SetPrefetchKeys(3, &keys, 30);
  // The same three fields make up the keys in FindByKey, Update and Exists; a change of the key
  // has to be made in all of them.
  GetLoadParameter().SetKeyFields({"U_AsstNum", "U_FisYear", "U_DprArID"});
  // Without `load` the constructor reads no rows itself; CKXFixedAssetParams creates its
  // collection that way.
  if (load) Load();
}

CKXFixedAssetsPColParams::~CKXFixedAssetsPColParams() = default;

namespace {

using ParamRow = CKXFixedAssetsCntrParams;
using ParamFields = KXFields<ParamRow>;
// Each entry ties a column to the getter and setter of the row, and the order here is also the
// order of the inserted columns. The change state of the Ex row has no column, so it is not
// stored.
constexpr ParamFields::Field kParamFields[] = {
    ParamFields::Column<KXText, &ParamRow::GetAsstNum, &ParamRow::SetAsstNum>("U_AsstNum"),
    ParamFields::Column<KXText, &ParamRow::GetFisYear, &ParamRow::SetFisYear>("U_FisYear"),
    ParamFields::Column<KXInt, &ParamRow::GetDprArID, &ParamRow::SetDprArID>("U_DprArID"),
    ParamFields::Column<KXDate, &ParamRow::GetDprDate, &ParamRow::SetDprDate>("U_DprDate"),
    ParamFields::Column<KXInt, &ParamRow::GetUseLife, &ParamRow::SetUseLife>("U_UseLife"),
    ParamFields::Column<KXInt, &ParamRow::GetRemLife, &ParamRow::SetRemLife>("U_RemLife"),
    ParamFields::Column<KXText, &ParamRow::GetDprTypID, &ParamRow::SetDprTypID>("U_DprTypID"),
    ParamFields::Column<KXText, &ParamRow::GetDprTypCa, &ParamRow::SetDprTypCa>("U_DprTypCa"),
    ParamFields::Column<KXInt, &ParamRow::GetUseLifeC, &ParamRow::SetUseLifeC>("U_UseLifeC"),
};

}  // namespace

KXFieldList<CKXFixedAssetsCntrParams> KXParamsFields() { return kParamFields; }

KXFieldList<CKXFixedAssetsCntrParams> CKXFixedAssetsPColParams::Fields() const {
  return kParamFields;
}

void CKXFixedAssetsPColParams::ContainerToInsertRow(const Persistence::CNQValueContainer& container,
                                                   TyInsertRow& row) {
  // The getters in the table belong to CKXFixedAssetsCntrParams, so the container passed in must
  // be one.
  FieldsToInsertRow<kParamFields>(container, row);
}

namespace {

// The remaining life after a change of the useful life.
long RemainingLifeAfter(const CKXFixedAssetsCntrParamsEx& held, bool hasPostings) {
  // Expects `held` to carry the new useful life and the one before it already, but still the old
  // remaining life.
  const long remaining = held.GetRemLife();
  const long life = held.GetUseLife();
  const long previous = held.GetPrevUseLife();
  // An asset with values whose life has run out stays at its remaining life: a longer useful life
  // does not start it again. With no values, 0 remaining and a life going from 48 to 60 gives 12.
  if (remaining <= 0 && previous != 0 && hasPostings) return remaining;
  // The remaining life moves by as much as the useful life: from 60 to 84 with 20 remaining gives
  // 44. It is capped at the new life, so 10 remaining with a life going from 0 to 60 gives 60, not
  // 70.
  long result = remaining + (life - previous);
  if (result > life) result = life;
  if (result > 0) return result;
  // A shortened life never brings the remainder down to 0 while a useful life is set: from 60 to
  // 36 with 20 remaining gives -4, which becomes 1.
  return life != 0 ? 1 : 0;
}

}  // namespace

void KXMergeParamsRow(CKXFixedAssetsCntrParamsEx& held, const CKXFixedAssetsCntrParams& row,
                      bool hasPostings) {
  const CNQDateTime start = row.GetDprDate();
  if (!start.IsNull() && start.IsValid()) {
    const CNQDateTime old = held.GetDprDate();
    // Only the replacement of a valid date counts as a change. A first start date is filled in
    // below without setting the flag or a previous date.
    if (!old.IsNull() && old.IsValid()) {
      if (old != start) {
        held.SetPrevDprDate(old);
        held.SetDprDate(start);
        held.SetDprDateChanged(true);
      }
    } else {
      held.SetDprDate(start);
    }
  }
  // A remaining life counts as given only when it differs from the held one. With 60 and 40 held,
  // a row of 72 and 45 keeps 45, while a row of 72 and 40 is recomputed to 52.
  bool remainingGiven = false;
  if (row.GetRemLife() != held.GetRemLife()) {
    held.SetRemLife(row.GetRemLife());
    remainingGiven = true;
  }
  if (row.GetUseLife() != held.GetUseLife()) {
    // The old life has to be saved before it is overwritten, as RemainingLifeAfter needs the
    // difference. A later merge replaces the previous value, and no flag is taken back here.
    held.SetPrevUseLife(held.GetUseLife());
    held.SetPrevRemLife(held.GetRemLife());
    held.SetUseLife(row.GetUseLife());
    held.SetUseLifeC(row.GetUseLifeC());
    held.SetUseLifeChanged(true);
    if (!remainingGiven) held.SetRemLife(RemainingLifeAfter(held, hasPostings));
  }
  if (row.GetDprTypID() != held.GetDprTypID()) {
    held.SetPrevDprTypID(held.GetDprTypID());
    held.SetDprTypID(row.GetDprTypID());
    // The calculation type follows the new type; the row's own calculation type is not read.
    held.SetDprTypCa(row.GetDprTypID());
    held.SetDprTypChanged(true);
  }
}

bool CKXFixedAssetsPColParams::FindByKey(const std::string& fisYear, long dprArID,
                                         CKXFixedAssetsCntrParams& row) {
  row.Clear();
  return CNQPersistentCollection_CacheBased::FindByKey({{"U_AsstNum", _variant_t(asset_)},
                                                        {"U_FisYear", _variant_t(fisYear)},
                                                        {"U_DprArID", Int(dprArID)}},
                                                       row);
}

HRESULT CKXFixedAssetsPColParams::Update(const CKXFixedAssetsCntrParams& row) {
  // The key takes the asset of this collection, not the asset number in the row. Year and area
  // come from the row, so this call cannot move a stored row to another year or area. The inner
  // Update is the base overload made visible by the using declaration.
  return Update({{"U_AsstNum", _variant_t(asset_)},
                 {"U_FisYear", _variant_t(row.GetFisYear())},
                 {"U_DprArID", Int(row.GetDprArID())}},
                row);
}

// Removes the rows of all years and areas. The asset is the one passed in, which may differ from
// the collection's own.
long CKXFixedAssetsPColParams::RemoveAll(const std::string& asset) {
  return RemoveByFieldValues({{"U_AsstNum", _variant_t(asset)}});
}

bool CKXFixedAssetsPColParams::Exists(const std::string& asset, const std::string& fisYear,
                                      long dprArID) {
  return KXExistsInTable(*this, {{"U_AsstNum", _variant_t(asset)},
                                 {"U_FisYear", _variant_t(fisYear)},
                                 {"U_DprArID", Int(dprArID)}});
}

bool CKXFixedAssetsPColParams::ExistsDprTypID(const std::string& dprTypID) {
  return KXExistsInTable(*this, {{"U_DprTypID", _variant_t(dprTypID)}});
}

// ---------------------------------------------------------------------------------------------
// CKXFixedAssetParams

CKXFixedAssetParams::CKXFixedAssetParams(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                         const std::string& asset, KXYearRowsUse use)
    : CKXAssetYearRows(
          company, asset, kParamTexts,
          [company](const std::string& number) {
            // Read on first use (an asset not numbered yet reads nothing).
            return std::make_unique<CKXFixedAssetsPColParams>(company, number, false);
          },
          use) {
  CLogBase<CReturnValue<void>> scope("CKXFixedAssetParams::CKXFixedAssetParams", GetLogContext(),
                                     false);
  // A failed load leaves the constructor by exception, so no object exists without its rows having
  // been read.
  LoadOrThrow(scope);
  logParams();
}

CKXFixedAssetParams::~CKXFixedAssetParams() = default;

long CKXFixedAssetParams::getParamsCount(const std::string& fisYear) const {
  return CountOf(fisYear);
}

HRESULT CKXFixedAssetParams::getLastFiscalYear(std::string& fisYear) const {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetParams::getLastFiscalYear", GetLogContext(),
                                     false, S_OK);
  return scope.SetReturnValue(LastYear(scope, fisYear));
}

HRESULT CKXFixedAssetParams::getParamsByIndex(const std::string& fisYear, long index,
                                              CKXFixedAssetsCntrParamsEx& row) const {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetParams::getParamsByIndex", GetLogContext(),
                                     false, S_OK);
  return scope.SetReturnValue(RowByIndex(scope, fisYear, index, row));
}

HRESULT CKXFixedAssetParams::getParams(const std::string& fisYear, long dprArID,
                                       CKXFixedAssetsCntrParamsEx& row) const {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetParams::getParams", GetLogContext(), false,
                                     S_OK);
  return scope.SetReturnValue(RowOf(scope, fisYear, dprArID, row));
}

HRESULT CKXFixedAssetParams::setParams(const CKXFixedAssetsCntrParamsEx& row) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetParams::setParams", GetLogContext(), false,
                                     S_OK);
  return scope.SetReturnValue(Store(scope, row));
}

HRESULT CKXFixedAssetParams::initCopyOfParams(const std::string& sourceYear,
                                              const std::string& targetYear) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetParams::initCopyOfParams", GetLogContext(),
                                     false, S_OK);
  return scope.SetReturnValue(CopyYear(scope, sourceYear, targetYear));
}

HRESULT CKXFixedAssetParams::initCopyOfParams(const std::string& targetYear) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetParams::initCopyOfParams", GetLogContext(),
                                     false, S_OK);
  const HRESULT result = PrepareYear(scope, targetYear, [](CKXFixedAssetsCntrParamsEx& row) {
    // The copy is needed because Clear empties the row that the values are taken from.
    const CKXFixedAssetsCntrParamsEx copy = row;
    row.Clear();
    row.SetDprArID(copy.GetDprArID());
    row.SetUseLife(copy.GetUseLife());
    // A new asset starts with its full life: a source row with life 60 and 12 remaining becomes 60
    // and 60. Start date, asset number, year and change state stay as Clear left them.
    row.SetRemLife(copy.GetUseLife());
    row.SetDprTypID(copy.GetDprTypID());
    row.SetDprTypCa(copy.GetDprTypID());
  });
  scope.LogDbg0("Start");
  // The rows are logged whatever the result, which is returned unchanged afterwards.
  logParams();
  scope.LogDbg0("End");
  return scope.SetReturnValue(result);
}

HRESULT CKXFixedAssetParams::resetParams() {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetParams::resetParams", GetLogContext(), false,
                                     S_OK);
  // Works on the rows in place, unlike the copy for a new asset, so year, area and change state
  // are kept.
  return scope.SetReturnValue(ResetAllYears(scope, [](CKXFixedAssetsCntrParamsEx& row) {
    row.SetDprDate(CNQDateTime());
    row.SetRemLife(row.GetUseLife());
    row.SetDprTypCa(row.GetDprTypID());
  }));
}

HRESULT CKXFixedAssetParams::Update(const std::string& fisYear, const std::string& asset,
                                    KXWriteLevel level, KXYearRowsStored stored) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetParams::Update", GetLogContext(), false, S_OK);
  return scope.SetReturnValue(WriteYear(scope, fisYear, asset, level, stored));
}

HRESULT CKXFixedAssetParams::AddYearOfAll(const std::vector<CKXFixedAssetParams*>& all,
                                          const std::string& fisYear) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetParams::AddYearOfAll", GetLogContext(), false,
                                     S_OK);
  // A vector of derived pointers does not convert to a vector of base pointers, so a new one is
  // built element by element. The objects themselves are not copied and stay the caller's.
  return scope.SetReturnValue(CKXAssetYearRows::AddYearOfAll(
      scope, std::vector<CKXAssetYearRows*>(all.begin(), all.end()), fisYear));
}

HRESULT CKXFixedAssetParams::DeleteAll(const std::string& asset) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetParams::DeleteAll", GetLogContext(), false,
                                     S_OK);
  return scope.SetReturnValue(RemoveAllStored(scope, asset));
}

void CKXFixedAssetParams::logParams() const {
  // The rows are formatted only for a log that writes them.
  if (!CNQLogFile::IsEnabled(NQLogLevel::kDebug0)) return;
  // Opened after the level check, so a log without this level gets no scope entry either.
  CLogBase<CReturnValue<void>> scope("CKXFixedAssetParams::logParams", GetLogContext(), false);
  scope.LogDbg0(">> Evaluation parameters of asset %s - BEGIN", GetAsstNum());
  ForEachRow([&](const CKXFixedAssetsCntrParamsEx& row) {
    // Placeholders and arguments pair up by position. TUL is the useful life and RL the remaining
    // life; previous values and change flags are not logged.
    scope.LogDbg0("[%s, %s, %d]: Start=%s, TUL=%d, RL=%d, DprTyp=%s, DprTypCalc=%s.",
                  row.GetAsstNum(), row.GetFisYear(), row.GetDprArID(),
                  row.GetDprDate().GetDateAsBSTR_ISO8601(), row.GetUseLife(), row.GetRemLife(),
                  row.GetDprTypID(), row.GetDprTypCa());
  });
  scope.LogDbg0(">> Evaluation parameters of asset %s - END", GetAsstNum());
}

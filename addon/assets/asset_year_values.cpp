/*
 * Holds an asset's amounts per fiscal year and depreciation area and moves them between memory and
 * the table @KX_OAMD3. One column list drives both reading and inserting, and the collection class
 * adds the asset number, year and area as the key. The holder class sits on CKXAssetYearRows: its
 * constructor loads the rows, and later calls look them up, reshape them or write them back. Those
 * calls open a log scope, hand it to a base-class helper and return the helper's HRESULT through
 * the scope.
 */
#include "addon/assets/asset_year_values.h"

#include <cstdint>
#include <string>

#include "addon/base/common.h"
#include "addon/base/field_values.h"
#include "framework/log.h"

using Persistence::TyFieldValues;

namespace {

// The area is a long, whose width depends on the platform, so it is cast to 32 bits before it is
// wrapped. A value outside that range would not survive the cast.
_variant_t Int(long value) { return _variant_t(static_cast<std::int32_t>(value)); }

// The entries are matched by position, so a new text in the middle would shift the ones after it.
// The placeholders differ from text to text: the third takes only the asset, the fifth takes
// asset, year and index, in that order.
const KXYearRowTexts kValueTexts = {
    "Loading of year-based values failed! [Asset number = %s]",
    "Asset %s has no year-values!",
    "(E) No matching values for depreciation area: Asset=%s!",
    "(W) No matching values for fiscal year: Asset=%s, FisYear=%s!",
    "(E) No values - invalid index: Asset=%s, FisYear=%s, Index=%d!",
    "No matching values for fiscal year: Asset=%s, FisYear=%s, DprArea=%d!",
    "No matching values for depreciation area: Asset=%s, FisYear=%s, DprArea=%d!",
    "Asset %s: No year-values exists!",
    "pCol",
    "TKXMapFixedAssetValues",
    "CKXFixedAssetsCntrValues",
    "CKXFixedAssetsCntrValuesEx",
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// CKXFixedAssetsPColValues

CKXFixedAssetsPColValues::CKXFixedAssetsPColValues(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& asset)
    : asset_(asset) {
  Connect(company, "@KX_OAMD3", true, "CKXFixedAssetsPColValues");
  SetKeysOnly(false);
  // These are the same three fields that FindByKey, Update and Exists fill in; a change here has
  // to be made in those key lists too.
  GetLoadParameter().SetKeyFields({"U_AsstNum", "U_FisYear", "U_DprArID"});
  // Only the asset number is given, not year or area, so the prefetch key covers the rows of every
  // year and area of this asset.
  const TyFieldValues keys = {{"U_AsstNum", _variant_t(asset_)}};
  GetLoadParameter().SetPrefetchKeys(3, &keys, 10);
}

CKXFixedAssetsPColValues::~CKXFixedAssetsPColValues() = default;

namespace {

using ValueRow = CKXFixedAssetsCntrValues;
using ValueFields = KXFields<ValueRow>;
// Each entry ties a column to its getter, setter and value kind at compile time. A new stored
// field needs a line here, and one in KXMergeYearValuesRow if a merge should carry it. The extra
// members of CKXFixedAssetsCntrValuesEx are left out, which is why they never reach the table. The
// array has static storage, so a list made from it stays usable after the function that returned
// it has ended.
constexpr ValueFields::Field kValueFields[] = {
    ValueFields::Column<KXText, &ValueRow::GetAsstNum, &ValueRow::SetAsstNum>("U_AsstNum"),
    ValueFields::Column<KXText, &ValueRow::GetFisYear, &ValueRow::SetFisYear>("U_FisYear"),
    ValueFields::Column<KXInt, &ValueRow::GetDprArID, &ValueRow::SetDprArID>("U_DprArID"),
    ValueFields::Column<KXAmount, &ValueRow::GetAPC, &ValueRow::SetAPC>("U_APC"),
    ValueFields::Column<KXAmount, &ValueRow::GetAPCHist, &ValueRow::SetAPCHist>("U_APCHist"),
    ValueFields::Column<KXAmount, &ValueRow::GetAPCAlt, &ValueRow::SetAPCAlt>("U_APCAlt"),
    ValueFields::Column<KXAmount, &ValueRow::GetQty, &ValueRow::SetQty>("U_Qty"),
    ValueFields::Column<KXAmount, &ValueRow::GetOrDpAcc, &ValueRow::SetOrDpAcc>("U_OrDpAcc"),
    ValueFields::Column<KXAmount, &ValueRow::GetUnDpAcc, &ValueRow::SetUnDpAcc>("U_UnDpAcc"),
    ValueFields::Column<KXText, &ValueRow::GetSpDpKey1, &ValueRow::SetSpDpKey1>("U_SpDpKey1"),
    ValueFields::Column<KXAmount, &ValueRow::GetSpDpAcc1, &ValueRow::SetSpDpAcc1>("U_SpDpAcc1"),
    ValueFields::Column<KXText, &ValueRow::GetSpDpKey2, &ValueRow::SetSpDpKey2>("U_SpDpKey2"),
    ValueFields::Column<KXAmount, &ValueRow::GetSpDpAcc2, &ValueRow::SetSpDpAcc2>("U_SpDpAcc2"),
    ValueFields::Column<KXText, &ValueRow::GetSpDpKey3, &ValueRow::SetSpDpKey3>("U_SpDpKey3"),
    ValueFields::Column<KXAmount, &ValueRow::GetSpDpAcc3, &ValueRow::SetSpDpAcc3>("U_SpDpAcc3"),
    ValueFields::Column<KXAmount, &ValueRow::GetSalvageV, &ValueRow::SetSalvageV>("U_SalvageV"),
};

}  // namespace

// Gives the same list as Fields(), for callers that have no collection object at hand.
KXFieldList<CKXFixedAssetsCntrValues> KXYearValuesFields() { return kValueFields; }

KXFieldList<CKXFixedAssetsCntrValues> CKXFixedAssetsPColValues::Fields() const {
  return kValueFields;
}

// The list is a template argument here, so it is fixed at compile time and does not follow
// Fields(). Both must name the same array, or inserted and read columns would drift apart.
void CKXFixedAssetsPColValues::ContainerToInsertRow(const Persistence::CNQValueContainer& container,
                                                   TyInsertRow& row) {
  FieldsToInsertRow<kValueFields>(container, row);
}

// Asset number, year and area are not copied, so the caller must already have paired two rows with
// the same key.
void KXMergeYearValuesRow(CKXFixedAssetsCntrValuesEx& held, const CKXFixedAssetsCntrValues& row) {
  held.SetAPC(row.GetAPC());
  held.SetAPCHist(row.GetAPCHist());
  held.SetAPCAlt(row.GetAPCAlt());
  held.SetQty(row.GetQty());
  held.SetOrDpAcc(row.GetOrDpAcc());
  held.SetUnDpAcc(row.GetUnDpAcc());
  held.SetSpDpKey1(row.GetSpDpKey1());
  held.SetSpDpAcc1(row.GetSpDpAcc1());
  held.SetSpDpKey2(row.GetSpDpKey2());
  held.SetSpDpAcc2(row.GetSpDpAcc2());
  held.SetSpDpKey3(row.GetSpDpKey3());
  held.SetSpDpAcc3(row.GetSpDpAcc3());
  // The comparison has to come before the held value is overwritten. With 100 held and 80 coming
  // in, the previous value becomes 100, the flag is set and 80 is held. Merging 80 again skips
  // this block, so 100 and the flag remain; merging 70 then moves the previous value to 80.
  // Nothing here resets the flag.
  if (row.GetSalvageV() != held.GetSalvageV()) {
    held.SetPrevSalvageV(held.GetSalvageV());
    held.SetSalvageVChanged(true);
    held.SetSalvageV(row.GetSalvageV());
  }
  // Set even when all amounts were equal: the merge itself counts as the change.
  held.SetIsChanged(1);
}

// Searches only within the asset given to the constructor. The row is emptied before the key is
// built, so fisYear must not be a reference to that row's own year text, or the search would run
// with an empty year.
bool CKXFixedAssetsPColValues::FindByKey(const std::string& fisYear, long dprArID,
                                         CKXFixedAssetsCntrValues& row) {
  row.Clear();
  // The class name is needed: the overload declared in this class hides the inherited FindByKey.
  return CNQPersistentCollection_CacheBased::FindByKey({{"U_AsstNum", _variant_t(asset_)},
                                                        {"U_FisYear", _variant_t(fisYear)},
                                                        {"U_DprArID", Int(dprArID)}},
                                                       row);
}

// The asset number in the key is the collection's, not the row's. Year and area come from the row,
// so they must still be those of the stored row that is to be changed.
HRESULT CKXFixedAssetsPColValues::Update(const CKXFixedAssetsCntrValues& row) {
  return Update({{"U_AsstNum", _variant_t(asset_)},
                 {"U_FisYear", _variant_t(row.GetFisYear())},
                 {"U_DprArID", Int(row.GetDprArID())}},
                row);
}

// Works on the asset passed in, not on the collection's own. With no year or area in the
// condition, the rows of all years and areas match.
long CKXFixedAssetsPColValues::RemoveAll(const std::string& asset) {
  return RemoveByFieldValues({{"U_AsstNum", _variant_t(asset)}});
}

// Like RemoveAll, this asks about the asset passed in, so one collection can check rows of other
// assets.
bool CKXFixedAssetsPColValues::Exists(const std::string& asset, const std::string& fisYear,
                                      long dprArID) {
  return KXExistsInTable(*this, {{"U_AsstNum", _variant_t(asset)},
                                 {"U_FisYear", _variant_t(fisYear)},
                                 {"U_DprArID", Int(dprArID)}});
}

// ---------------------------------------------------------------------------------------------
// CKXFixedAssetYearValues

CKXFixedAssetYearValues::CKXFixedAssetYearValues(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& asset,
    KXYearRowsUse use)
    : CKXAssetYearRows(
          company, asset, kValueTexts,
          [company](const std::string& number) {
            // The company pointer is captured by value, so it stays alive for as long as this
            // factory is kept. The number is a parameter, so the base class can ask for a
            // collection of another asset than the one loaded.
            return std::make_unique<CKXFixedAssetsPColValues>(company, number);
          },
          use) {
  CLogBase<CReturnValue<void>> scope("CKXFixedAssetYearValues::CKXFixedAssetYearValues",
                                     GetLogContext(), false);
  // A failed load leaves the constructor by exception, so no object exists without its rows having
  // been read. The dump below must follow it, or there would be nothing to list.
  LoadOrThrow(scope);
  logYearValues();
}

CKXFixedAssetYearValues::~CKXFixedAssetYearValues() = default;

long CKXFixedAssetYearValues::getYearValuesCount(const std::string& fisYear) const {
  return CountOf(fisYear);
}

HRESULT CKXFixedAssetYearValues::getLastFiscalYear(std::string& fisYear) const {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetYearValues::getLastFiscalYear", GetLogContext(),
                                     false, S_OK);
  return scope.SetReturnValue(LastYear(scope, fisYear));
}

HRESULT CKXFixedAssetYearValues::getYearValueByIndex(const std::string& fisYear, long index,
                                                     CKXFixedAssetsCntrValuesEx& row) const {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetYearValues::getYearValueByIndex",
                                     GetLogContext(), false, S_OK);
  return scope.SetReturnValue(RowByIndex(scope, fisYear, index, row));
}

HRESULT CKXFixedAssetYearValues::getYearValue(const std::string& fisYear, long dprArID,
                                              CKXFixedAssetsCntrValuesEx& row) const {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetYearValues::getYearValue", GetLogContext(),
                                     false, S_OK);
  return scope.SetReturnValue(RowOf(scope, fisYear, dprArID, row));
}

// Works through the overload for the extended row; found has exactly that type, which keeps this
// call from choosing itself again.
HRESULT CKXFixedAssetYearValues::getYearValue(const std::string& fisYear, long dprArID,
                                              CKXFixedAssetsCntrValues& row) const {
  CKXFixedAssetsCntrValuesEx found;
  // Copies the stored fields only; the special-depreciation key, previous salvage value and change
  // marks of found start out empty.
  found.Assign(row);
  const HRESULT result = getYearValue(fisYear, dprArID, found);
  // Only S_OK copies back. With any other code, even another success code, the caller's row stays
  // as it was passed in.
  if (result == S_OK) row.Assign(found);
  return result;
}

HRESULT CKXFixedAssetYearValues::setYearValue(const CKXFixedAssetsCntrValuesEx& row) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetYearValues::setYearValue", GetLogContext(),
                                     false, S_OK);
  return scope.SetReturnValue(Store(scope, row));
}

HRESULT CKXFixedAssetYearValues::initCopyOfYearValue(const std::string& sourceYear,
                                                     const std::string& targetYear) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetYearValues::initCopyOfYearValue",
                                     GetLogContext(), false, S_OK);
  return scope.SetReturnValue(CopyYear(scope, sourceYear, targetYear));
}

HRESULT CKXFixedAssetYearValues::initCopyOfYearValue(const std::string& targetYear) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetYearValues::initCopyOfYearValue",
                                     GetLogContext(), false, S_OK);
  const HRESULT result = PrepareYear(scope, targetYear, [](CKXFixedAssetsCntrValuesEx& row) {
    // The copy is needed because Clear wipes the row, including its year, asset number and change
    // marks. A row with area 2, historical APC 500 and APC 800 comes out with area 2, historical
    // APC 500 and APC 0.
    const CKXFixedAssetsCntrValuesEx copy = row;
    row.Clear();
    row.SetDprArID(copy.GetDprArID());
    row.SetAPCHist(copy.GetAPCHist());
  });
  // The dump runs whether or not the year could be prepared, so the log also shows the rows after
  // a failure.
  scope.LogDbg0("Start");
  logYearValues();
  scope.LogDbg0("End");
  return scope.SetReturnValue(result);
}

HRESULT CKXFixedAssetYearValues::resetValues() {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetYearValues::resetValues", GetLogContext(), false,
                                     S_OK);
  // A default CNQCurrency is zero. Historical APC, quantity, special depreciation and salvage
  // value are not touched: APC 1000, ordinary 300 and special 20 become 0, 0 and 20.
  return scope.SetReturnValue(ResetAllYears(scope, [](CKXFixedAssetsCntrValuesEx& row) {
    row.SetAPC(CNQCurrency());
    row.SetOrDpAcc(CNQCurrency());
    row.SetUnDpAcc(CNQCurrency());
  }));
}

HRESULT CKXFixedAssetYearValues::Update(const std::string& fisYear, const std::string& asset,
                                        KXWriteLevel level, KXYearRowsStored stored) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetYearValues::Update", GetLogContext(), false,
                                     S_OK);
  return scope.SetReturnValue(WriteYear(scope, fisYear, asset, level, stored));
}

HRESULT CKXFixedAssetYearValues::AddYearOfAll(const std::vector<CKXFixedAssetYearValues*>& all,
                                              const std::string& fisYear) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetYearValues::AddYearOfAll", GetLogContext(),
                                     false, S_OK);
  // A vector of derived pointers does not convert to a vector of base pointers, so a new one is
  // built in the same order; the objects stay the caller's. The class name before the call is
  // needed, since the plain name would find this function itself.
  return scope.SetReturnValue(CKXAssetYearRows::AddYearOfAll(
      scope, std::vector<CKXAssetYearRows*>(all.begin(), all.end()), fisYear));
}

HRESULT CKXFixedAssetYearValues::DeleteAll(const std::string& asset) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetYearValues::DeleteAll", GetLogContext(), false,
                                     S_OK);
  return scope.SetReturnValue(RemoveAllStored(scope, asset));
}

void CKXFixedAssetYearValues::logYearValues() const {
  // The rows are formatted only for a log that writes them.
  if (!CNQLogFile::IsEnabled(NQLogLevel::kDebug0)) return;
  CLogBase<CReturnValue<void>> scope("CKXFixedAssetYearValues::logYearValues", GetLogContext(),
                                     false);
  scope.LogDbg0(">> Year-based values of asset %s - BEGIN", GetAsstNum());
  // The twelve placeholders pair with the arguments by position: three key parts, three amounts,
  // then three pairs of special-depreciation key and amount. Historical and alternative APC,
  // quantity and salvage value do not appear in the line.
  ForEachRow([&](const CKXFixedAssetsCntrValuesEx& row) {
    scope.LogDbg0(
        "[%s, %s, %d]: APC=%s, OrdDeprAcc=%s, UnpDeprAcc=%s, SpDp1=(%s,%s), SpDp2=(%s,%s), "
        "SpDp3=(%s,%s).",
        row.GetAsstNum(), row.GetFisYear(), row.GetDprArID(), row.GetAPC().ToBSTR(),
        row.GetOrDpAcc().ToBSTR(), row.GetUnDpAcc().ToBSTR(), row.GetSpDpKey1(),
        row.GetSpDpAcc1().ToBSTR(), row.GetSpDpKey2(), row.GetSpDpAcc2().ToBSTR(),
        row.GetSpDpKey3(), row.GetSpDpAcc3().ToBSTR());
  });
  scope.LogDbg0(">> Year-based values of asset %s - END", GetAsstNum());
}

/*
 * Reads and writes the planned depreciation of one asset and fiscal year by time slice. The plan
 * object holds one current row in its container; callers fill that row, and Add or Update passes a
 * copy to the collection, which turns it into a keyed write on the table. Each write goes through
 * KXStoredDeprWrite, and a requested refresh re-reads the collection before positioning again. The
 * field array ties the container's getters and setters to the column names.
 */
#include "addon/depreciation/planned_depreciation.h"

#include <cstdint>

#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "addon/base/field_values.h"
#include "addon/depreciation/depr_errors.h"
#include "framework/log.h"

using Persistence::CNQValueContainer;
using Persistence::TyFieldValues;

namespace {

// Fixes the variant's integer at 32 bits whatever the width of long on the platform; area IDs must
// fit that range.
_variant_t Int(long value) { return _variant_t(static_cast<std::int32_t>(value)); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// CKXDeprValuesPCol

CKXDeprValuesPCol::CKXDeprValuesPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                     const std::string& asset, const std::string& fisYear)
    : asset_(asset), fis_year_(fisYear) {
  // Checked ahead of Connect, so an empty asset or year ends the construction before the
  // collection is set up.
  KXRequireAssetAndYear("CKXDeprValuesPCol::CKXDeprValuesPCol", asset, fisYear);
  Connect(company, "@KX_ODPVN", true, "CKXDeprValuesPCol");
  SetCorrelationName("A");
  SetKeysOnly(false);
  // The fiscal year is no part of the key, since asset, area and first day already identify a
  // slice. With one asset loaded, the rows run by area, then by first day.
  GetLoadParameter().SetKeyFields({"U_AsstNum", "U_DprArID", "U_RefFrom"});
  // The year belongs here although the key lacks it: this is what narrows the collection to one
  // fiscal year.
  const TyFieldValues prefetch = {{"U_FisYear", _variant_t(fisYear)},
                                  {"U_AsstNum", _variant_t(asset)}};
  GetLoadParameter().SetPrefetchKeys(3, &prefetch, 100);
}

CKXDeprValuesPCol::~CKXDeprValuesPCol() = default;

namespace {

using SliceRow = CKXDeprValuesCntr;
using SliceFields = KXFields<SliceRow>;
// The columns of a slice row, in the order its insert writes them.
constexpr SliceFields::Field kSliceFields[] = {
    SliceFields::Column<KXText, &SliceRow::GetAsstNum, &SliceRow::SetAsstNum>("U_AsstNum"),
    SliceFields::Column<KXInt, &SliceRow::GetDprArID, &SliceRow::SetDprArID>("U_DprArID"),
    SliceFields::Column<KXDate, &SliceRow::GetRefFrom, &SliceRow::SetRefFrom>("U_RefFrom"),
    SliceFields::Column<KXDate, &SliceRow::GetRefTo, &SliceRow::SetRefTo>("U_RefTo"),
    SliceFields::Column<KXText, &SliceRow::GetFisYear, &SliceRow::SetFisYear>("U_FisYear"),
    SliceFields::Column<KXText, &SliceRow::GetPrftCntr, &SliceRow::SetPrftCntr>("U_PrftCntr"),
    SliceFields::Column<KXText, &SliceRow::GetProject, &SliceRow::SetProject>("U_Project"),
    SliceFields::Column<KXAmount, &SliceRow::GetOrDpPlan, &SliceRow::SetOrDpPlan>("U_OrDpPlan"),
    SliceFields::Column<KXText, &SliceRow::GetSpDpKey, &SliceRow::SetSpDpKey>("U_SpDpKey"),
    SliceFields::Column<KXAmount, &SliceRow::GetSpDpPlan, &SliceRow::SetSpDpPlan>("U_SpDpPlan"),
};

}  // namespace

// The array is a namespace-scope constant, so it outlives any list made from it.
KXFieldList<CKXDeprValuesCntr> CKXDeprValuesPCol::Fields() const { return kSliceFields; }

// Uses the same array as Fields, so a column added there reaches the insert without a second list
// to maintain.
void CKXDeprValuesPCol::ContainerToInsertRow(const CNQValueContainer& container, TyInsertRow& row) {
  FieldsToInsertRow<kSliceFields>(container, row);
}

// The asset comes from the collection, not the caller, so lookups, updates and single-slice
// removals built on this key stay with that asset.
TyFieldValues CKXDeprValuesPCol::KeyOf(long dprArID, const CNQDateTime& refFrom) const {
  return {{"U_AsstNum", _variant_t(asset_)},
          {"U_DprArID", Int(dprArID)},
          {"U_RefFrom", KXDateValue(refFrom)}};
}

bool CKXDeprValuesPCol::FindByKey(long dprArID, const CNQDateTime& refFrom,
                                  CKXDeprValuesCntr& row) {
  // Cleared ahead of the lookup, so that a miss cannot leave the former row's values looking like
  // a result.
  row.Clear();
  return CNQPersistentCollection_CacheBased::FindByKey(KeyOf(dprArID, refFrom), row);
}

HRESULT CKXDeprValuesPCol::Add(const CKXDeprValuesCntr& row) {
  // The qualification matters: a plain Add(row) would pick this overload again and recurse without
  // end.
  return CNQPersistentCollection::Add(row);
}

// The key is taken from the row being written, so an update cannot move a slice. If a row stored
// from 1 January has its first day set to 1 February, the update looks for a 1 February slice;
// moving one takes a removal and an add.
HRESULT CKXDeprValuesPCol::Update(const CKXDeprValuesCntr& row) {
  return CNQPersistentCollection::Update(KeyOf(row.GetDprArID(), row.GetRefFrom()), row);
}

// Without a first day among the values, all slices of the area in that year match. Asset and year
// come from the arguments here, not from the collection.
long CKXDeprValuesPCol::RemoveByFieldValues(const std::string& asset, const std::string& fisYear,
                                            long dprArID) {
  return CNQPersistentCollection_CacheBased::RemoveByFieldValues(
      {{"U_AsstNum", _variant_t(asset)},
       {"U_DprArID", Int(dprArID)},
       {"U_FisYear", _variant_t(fisYear)}});
}

long CKXDeprValuesPCol::RemoveByKey(long dprArID, const CNQDateTime& refFrom) {
  // The full key is given, so the range holds at most one slice and the result is 0 or 1.
  return RemoveRange(KeyOf(dprArID, refFrom));
}

// ---------------------------------------------------------------------------------------------
// CKXDeprValuesPlan

CKXDeprValuesPlan::CKXDeprValuesPlan(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                     const std::string& asset, const std::string& fisYear)
    : CNQBusinessObjectBrowser(company), asset_(asset), fis_year_(fisYear) {
  CLogBase<CReturnValue<void>> scope("CKXDeprValuesPlan::CKXDeprValuesPlan", GetLogContext(),
                                     false);
  // The factories capture the constructor's arguments by reference, so they may be used only while
  // this call lasts.
  KXAttachCollectionAndContainer(
      *this, scope, [&] { return std::make_unique<CKXDeprValuesPCol>(company, asset, fisYear); },
      [] { return std::make_unique<CKXDeprValuesCntr>(); });
}

CKXDeprValuesPlan::~CKXDeprValuesPlan() = default;

// The unchecked cast relies on the constructor having attached a CKXDeprValuesCntr. The reference
// is writable even from a const plan, so callers can edit the current row in place.
CKXDeprValuesCntr& CKXDeprValuesPlan::GetCntr() const {
  return static_cast<CKXDeprValuesCntr&>(*getCntr());
}

CKXDeprValuesPCol& CKXDeprValuesPlan::PCol() const {
  return static_cast<CKXDeprValuesPCol&>(*getPCol());
}

void CKXDeprValuesPlan::GetData(CKXDeprValuesCntr& row) const { row.Assign(GetCntr()); }

// Changes only the current row in memory; nothing is stored until Add or Update is called.
HRESULT CKXDeprValuesPlan::SetData(const CKXDeprValuesCntr& row) {
  GetCntr().Assign(row);
  return S_OK;
}

HRESULT CKXDeprValuesPlan::Goto(long dprArID, const CNQDateTime& refFrom) {
  return PCol().FindByKey(dprArID, refFrom, GetCntr()) ? S_OK : E_FAIL;
}

// Goto's result is not passed on: Add and Update report the outcome of the write alone, and a row
// not found afterwards shows as a cleared current row.
void CKXDeprValuesPlan::RefreshAndGoto(long dprArID, const CNQDateTime& refFrom) {
  Refresh();
  Goto(dprArID, refFrom);
}

HRESULT CKXDeprValuesPlan::Add(bool refresh) {
  CLogBase<CReturnValue<long>> scope("CKXDeprValuesPlan::Add", GetLogContext(), false, S_OK);
  // A copy, not a reference: repositioning clears the container before reading, and the key must
  // survive that.
  const CKXDeprValuesCntr row = GetCntr();
  const HRESULT result = KXStoredDeprWrite(scope, [&] { return PCol().Add(row); });
  if (SUCCEEDED(result) && refresh) RefreshAndGoto(row.GetDprArID(), row.GetRefFrom());
  return result;
}

HRESULT CKXDeprValuesPlan::AddRows(const std::vector<CKXDeprValuesCntr>& rows) {
  CLogBase<CReturnValue<long>> scope("CKXDeprValuesPlan::AddRows", GetLogContext(), false, S_OK);
  return KXStoredDeprWrite(scope, [&] {
    // The explicit return type keeps the lambda from returning a copy of each row; the collection
    // reads the caller's vector directly, which must not change meanwhile.
    return PCol().AddRows(rows.size(), [&](std::size_t i) -> const Persistence::CNQValueContainer& {
      return rows[i];
    });
  });
}

HRESULT CKXDeprValuesPlan::Update(bool refresh) {
  CLogBase<CReturnValue<long>> scope("CKXDeprValuesPlan::Update", GetLogContext(), false, S_OK);
  // The area and first day in the container must still be those of the stored row, because the
  // update is keyed by them.
  const CKXDeprValuesCntr row = GetCntr();
  const HRESULT result = KXStoredDeprWrite(scope, [&] { return PCol().Update(row); });
  if (SUCCEEDED(result) && refresh) RefreshAndGoto(row.GetDprArID(), row.GetRefFrom());
  return result;
}

HRESULT CKXDeprValuesPlan::Remove(const std::string& asset, const std::string& fisYear,
                                  long dprArID, bool refresh) {
  CLogBase<CReturnValue<long>> scope("CKXDeprValuesPlan::Remove", GetLogContext(), false, S_OK);
  // The number of rows removed is dropped, so removing a plan that does not exist counts as
  // success.
  const HRESULT result = KXStoredDeprWrite(scope, [&] {
    PCol().RemoveByFieldValues(asset, fisYear, dprArID);
    return S_OK;
  });
  // There is no written row to return to after a removal, so the browser goes to the first
  // remaining one.
  if (SUCCEEDED(result) && refresh) {
    Refresh();
    First();
  }
  return result;
}

// Unlike Remove, this takes no asset: the slice is sought under the asset the plan was opened for.
HRESULT CKXDeprValuesPlan::RemoveSlice(long dprArID, const CNQDateTime& refFrom) {
  CLogBase<CReturnValue<long>> scope("CKXDeprValuesPlan::RemoveSlice", GetLogContext(), false,
                                     S_OK);
  return KXStoredDeprWrite(scope, [&] {
    PCol().RemoveByKey(dprArID, refFrom);
    return S_OK;
  });
}

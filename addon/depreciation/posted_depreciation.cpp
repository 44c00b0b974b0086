/*
 * Reads and writes the planned and posted depreciation of one asset and fiscal year by posting
 * period, for the whole year or a single area. The business object keeps one current row; Add and
 * Update share a common path that copies it, runs the collection's operation through
 * KXStoredDeprWrite and, if asked, refreshes and returns to the same key. The collection supplies
 * asset and year for each key from its own members, so callers name only area and period. Amounts
 * are rounded as they enter a row, not when they are stored.
 */
#include "addon/depreciation/posted_depreciation.h"

#include <cstdint>

#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "addon/base/field_values.h"
#include "addon/depreciation/depr_errors.h"
#include "framework/log.h"

using Persistence::CNQValueContainer;
using Persistence::TyFieldValues;

namespace {

// Gives areas and periods a 32-bit integer variant regardless of the platform's long; values must
// fit that range.
_variant_t Int(long value) { return _variant_t(static_cast<std::int32_t>(value)); }

}  // namespace

// Copies field by field through the setters, so a field added to the class must be added here too,
// or GetData and SetData will lose it. Amounts pass through the rounding again without changing:
// 12.344 was held as 12.34 when first set, and 12.34 stays 12.34.
void CKXDeprValuesPostedCntr::Assign(const CKXDeprValuesPostedCntr& other) {
  SetAsstNum(other.asst_num_);
  SetFisYear(other.fis_year_);
  SetDprArID(other.dpr_ar_id_);
  SetPeriod(other.period_);
  SetDateTo(other.date_to_);
  SetOrDpPlan(other.or_dp_plan_);
  SetOrDpArd(other.or_dp_ard_);
  SetOrDpAct(other.or_dp_act_);
  SetSpDpKey(other.sp_dp_key_);
  SetSpDpPlan(other.sp_dp_plan_);
  SetSpDpArd(other.sp_dp_ard_);
  SetSpDpAct(other.sp_dp_act_);
  SetPrftCntr(other.prft_cntr_);
  SetProject(other.project_);
  SetDateFrom(other.date_from_);
}

// ---------------------------------------------------------------------------------------------
// CKXDeprValuesPostedPCol

void CKXDeprValuesPostedPCol::Open(const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  // Both constructors must have set asset_ and fis_year_ in their initializer lists by now, as the
  // check reads the members. It throws before anything is connected.
  KXRequireAssetAndYear("CKXDeprValuesPostedPCol::CKXDeprValuesPostedPCol", asset_, fis_year_);
  Connect(company, "@KX_ODPV", true, "CKXDeprValuesPostedPCol");
  SetCorrelationName("A");
  SetKeysOnly(false);
  // Here the year is part of the key, because period numbers repeat from one year to the next.
  // Within the one year loaded, rows run by area, then by period.
  GetLoadParameter().SetKeyFields({"U_AsstNum", "U_FisYear", "U_DprArID", "U_Period"});
}

CKXDeprValuesPostedPCol::CKXDeprValuesPostedPCol(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& asset,
    const std::string& fisYear)
    : asset_(asset), fis_year_(fisYear) {
  Open(company);
  // Year and asset together limit the load; with no area given, every area of the year is
  // included.
  const TyFieldValues prefetch = {{"U_FisYear", _variant_t(fisYear)},
                                  {"U_AsstNum", _variant_t(asset)}};
  GetLoadParameter().SetPrefetchKeys(3, &prefetch, 100);
}

CKXDeprValuesPostedPCol::CKXDeprValuesPostedPCol(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& asset,
    const std::string& fisYear, long dprArID)
    : asset_(asset), fis_year_(fisYear) {
  Open(company);
  // Only the asset goes into the prefetch in this variant; the year and area follow as conditions
  // on the load.
  const TyFieldValues prefetch = {{"U_AsstNum", _variant_t(asset)}};
  GetLoadParameter().SetPrefetchKeys(3, &prefetch, 100);
  // Both fields are among the key fields that Open has set, so Open has to come first.
  const std::unique_ptr<Persistence::CConditions> conditions =
      GetConditionsFromKeyFields({{"U_FisYear", _variant_t(fisYear)}, {"U_DprArID", Int(dprArID)}});
  GetLoadParameter().SetConditions(conditions.get());
}

CKXDeprValuesPostedPCol::~CKXDeprValuesPostedPCol() = default;

namespace {

using PeriodRow = CKXDeprValuesPostedCntr;
using PeriodFields = KXFields<PeriodRow>;
// The columns of a period row, in the order its insert writes them.
constexpr PeriodFields::Field kPeriodFields[] = {
    PeriodFields::Column<KXText, &PeriodRow::GetAsstNum, &PeriodRow::SetAsstNum>("U_AsstNum"),
    PeriodFields::Column<KXText, &PeriodRow::GetFisYear, &PeriodRow::SetFisYear>("U_FisYear"),
    PeriodFields::Column<KXInt, &PeriodRow::GetDprArID, &PeriodRow::SetDprArID>("U_DprArID"),
    PeriodFields::Column<KXInt, &PeriodRow::GetPeriod, &PeriodRow::SetPeriod>("U_Period"),
    PeriodFields::Column<KXDate, &PeriodRow::GetDateTo, &PeriodRow::SetDateTo>("U_DateTo"),
    PeriodFields::Column<KXAmount, &PeriodRow::GetOrDpPlan, &PeriodRow::SetOrDpPlan>("U_OrDpPlan"),
    PeriodFields::Column<KXAmount, &PeriodRow::GetOrDpArd, &PeriodRow::SetOrDpArd>("U_OrDpArd"),
    PeriodFields::Column<KXAmount, &PeriodRow::GetOrDpAct, &PeriodRow::SetOrDpAct>("U_OrDpAct"),
    PeriodFields::Column<KXText, &PeriodRow::GetSpDpKey, &PeriodRow::SetSpDpKey>("U_SpDpKey"),
    PeriodFields::Column<KXAmount, &PeriodRow::GetSpDpPlan, &PeriodRow::SetSpDpPlan>("U_SpDpPlan"),
    PeriodFields::Column<KXAmount, &PeriodRow::GetSpDpArd, &PeriodRow::SetSpDpArd>("U_SpDpArd"),
    PeriodFields::Column<KXAmount, &PeriodRow::GetSpDpAct, &PeriodRow::SetSpDpAct>("U_SpDpAct"),
    PeriodFields::Column<KXText, &PeriodRow::GetPrftCntr, &PeriodRow::SetPrftCntr>("U_PrftCntr"),
    PeriodFields::Column<KXText, &PeriodRow::GetProject, &PeriodRow::SetProject>("U_Project"),
    PeriodFields::Column<KXDate, &PeriodRow::GetDateFrom, &PeriodRow::SetDateFrom>("U_DateFrom"),
};

}  // namespace

// The list rests on a constant array that lives as long as the program.
KXFieldList<CKXDeprValuesPostedCntr> CKXDeprValuesPostedPCol::Fields() const {
  return kPeriodFields;
}

// Shares its array with Fields, which keeps the columns of reading and inserting in step.
void CKXDeprValuesPostedPCol::ContainerToInsertRow(const CNQValueContainer& container,
                                                   TyInsertRow& row) {
  FieldsToInsertRow<kPeriodFields>(container, row);
}

// Area 1 and period 3 are enough to name a row: asset and year are filled in from the collection,
// so a key built here cannot point into another year.
TyFieldValues CKXDeprValuesPostedPCol::KeyOf(long dprArID, long period) const {
  return {{"U_AsstNum", _variant_t(asset_)},
          {"U_FisYear", _variant_t(fis_year_)},
          {"U_DprArID", Int(dprArID)},
          {"U_Period", Int(period)}};
}

bool CKXDeprValuesPostedPCol::FindByKey(long dprArID, long period, CKXDeprValuesPostedCntr& row) {
  CLogBase<CReturnValue<void>> scope("CKXDeprValuesPostedPCol::FindByKey", GetLogContext(), false);
  // Needed because Goto passes the current container itself; without the clearing, a missing
  // period would still show the amounts of the previous one.
  row.Clear();
  return CNQPersistentCollection_CacheBased::FindByKey(KeyOf(dprArID, period), row);
}

HRESULT CKXDeprValuesPostedPCol::Add(const CKXDeprValuesPostedCntr& row) {
  // Naming the base class selects its Add; an unqualified call would resolve to this very overload
  // and never return.
  return CNQPersistentCollection::Add(row);
}

HRESULT CKXDeprValuesPostedPCol::Update(const CKXDeprValuesPostedCntr& row) {
  CLogBase<CReturnValue<void>> scope("CKXDeprValuesPostedPCol::Update", GetLogContext(), false);
  // The row's own asset number and year play no part in finding the stored row. Area and period
  // do, so changing either in the container aims the update at a different row instead of
  // renumbering the old one.
  return CNQPersistentCollection::Update(KeyOf(row.GetDprArID(), row.GetPeriod()), row);
}

// ---------------------------------------------------------------------------------------------
// CKXDeprValuesPosted

void CKXDeprValuesPosted::Attach(
    const std::function<std::unique_ptr<CKXDeprValuesPostedPCol>()>& makeCollection) {
  CLogBase<CReturnValue<void>> scope("CKXDeprValuesPosted::CKXDeprValuesPosted", GetLogContext(),
                                     false);
  // Shared by both constructors, which differ only in the collection they make. It has to run in
  // the constructor body, after the base class has received the company.
  KXAttachCollectionAndContainer(
      *this, scope, [&] { return makeCollection(); },
      [] { return std::make_unique<CKXDeprValuesPostedCntr>(); });
}

CKXDeprValuesPosted::CKXDeprValuesPosted(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                         const std::string& asset, const std::string& fisYear)
    : CNQBusinessObjectBrowser(company) {
  Attach([&] { return std::make_unique<CKXDeprValuesPostedPCol>(company, asset, fisYear); });
}

CKXDeprValuesPosted::CKXDeprValuesPosted(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                         const std::string& asset, const std::string& fisYear,
                                         long dprArID)
    : CNQBusinessObjectBrowser(company) {
  // The lambda refers to the constructor's arguments, which are alive because Attach is called and
  // finished within this body.
  Attach(
      [&] { return std::make_unique<CKXDeprValuesPostedPCol>(company, asset, fisYear, dprArID); });
}

CKXDeprValuesPosted::~CKXDeprValuesPosted() = default;

// Valid without a run-time check because Attach supplies this container type; GetCntr also lets
// callers edit the current row directly.
CKXDeprValuesPostedCntr& CKXDeprValuesPosted::GetCntr() const {
  return static_cast<CKXDeprValuesPostedCntr&>(*getCntr());
}

// Same reasoning as for the container: each factory passed to Attach makes a
// CKXDeprValuesPostedPCol.
CKXDeprValuesPostedPCol& CKXDeprValuesPosted::PCol() const {
  return static_cast<CKXDeprValuesPostedPCol&>(*getPCol());
}

void CKXDeprValuesPosted::GetData(CKXDeprValuesPostedCntr& row) const { row.Assign(GetCntr()); }

HRESULT CKXDeprValuesPosted::SetData(const CKXDeprValuesPostedCntr& row) {
  // Replaces the whole current row, key fields included, so a following Update addresses the row
  // named by the new area and period.
  GetCntr().Assign(row);
  return S_OK;
}

HRESULT CKXDeprValuesPosted::Goto(long dprArID, long period) {
  return PCol().FindByKey(dprArID, period, GetCntr()) ? S_OK : E_FAIL;
}

// Common path of Add and Update; the operation receives the copied row and its result decides
// whether the refresh takes place.
HRESULT CKXDeprValuesPosted::Write(
    const char* scopeName, bool refresh,
    const std::function<HRESULT(const CKXDeprValuesPostedCntr&)>& operation) {
  CLogBase<CReturnValue<long>> scope(scopeName, GetLogContext(), false, S_OK);
  // Copied since the Goto below clears the container before it reads; a reference would lose the
  // area and period it is meant to look for.
  const CKXDeprValuesPostedCntr row = GetCntr();
  const HRESULT result = KXStoredDeprWrite(scope, [&] { return operation(row); });
  // A failed write skips this, leaving the caller's values in the current row for correction or
  // another try. Refresh precedes Goto so that the lookup follows the re-read; Goto's result does
  // not change the one returned.
  if (SUCCEEDED(result) && refresh) {
    Refresh();
    Goto(row.GetDprArID(), row.GetPeriod());
  }
  return result;
}

// The row to insert must have been put into the container beforehand, through SetData or GetCntr.
HRESULT CKXDeprValuesPosted::Add(bool refresh) {
  return Write("CKXDeprValuesPosted::Add", refresh,
               [this](const CKXDeprValuesPostedCntr& row) { return PCol().Add(row); });
}

HRESULT CKXDeprValuesPosted::AddRows(const std::vector<CKXDeprValuesPostedCntr>& rows) {
  CLogBase<CReturnValue<long>> scope("CKXDeprValuesPosted::AddRows", GetLogContext(), false, S_OK);
  return KXStoredDeprWrite(scope, [&] {
    // Rows are handed over by index and by reference. Without the stated return type the lambda
    // would return a copy of each; the vector must stay unchanged until the call ends.
    return PCol().AddRows(rows.size(), [&](std::size_t i) -> const Persistence::CNQValueContainer& {
      return rows[i];
    });
  });
}

// Normally preceded by Goto, so that the container starts from the stored row and only the
// intended fields differ.
HRESULT CKXDeprValuesPosted::Update(bool refresh) {
  return Write("CKXDeprValuesPosted::Update", refresh,
               [this](const CKXDeprValuesPostedCntr& row) { return PCol().Update(row); });
}

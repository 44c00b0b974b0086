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

_variant_t Int(long value) { return _variant_t(static_cast<std::int32_t>(value)); }
long IntOf(const _variant_t& value) { return value.ToLong(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// CKXDeprValuesPCol

CKXDeprValuesPCol::CKXDeprValuesPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                     const std::string& asset, const std::string& fisYear)
    : asset_(asset), fis_year_(fisYear) {
  KXRequireAssetAndYear("CKXDeprValuesPCol::CKXDeprValuesPCol", asset, fisYear);
  Connect(company, "@KX_ODPVN", true, "CKXDeprValuesPCol");
  SetCorrelationName("A");
  SetKeysOnly(false);
  GetLoadParameter().SetKeyFields({"U_AsstNum", "U_DprArID", "U_RefFrom"});
  const TyFieldValues prefetch = {{"U_FisYear", _variant_t(fisYear)},
                                  {"U_AsstNum", _variant_t(asset)}};
  GetLoadParameter().SetPrefetchKeys(3, &prefetch, 100);
}

CKXDeprValuesPCol::~CKXDeprValuesPCol() = default;

void CKXDeprValuesPCol::MapToContainer(const TyFieldValues& values, CNQValueContainer& container) {
  auto& row = static_cast<CKXDeprValuesCntr&>(container);
  row.SetAsstNum(KXTextOf(GetValue(values, "U_AsstNum")));
  row.SetDprArID(IntOf(GetValue(values, "U_DprArID")));
  row.SetRefFrom(KXDateOf(GetValue(values, "U_RefFrom")));
  row.SetRefTo(KXDateOf(GetValue(values, "U_RefTo")));
  row.SetFisYear(KXTextOf(GetValue(values, "U_FisYear")));
  row.SetPrftCntr(KXTextOf(GetValue(values, "U_PrftCntr")));
  row.SetProject(KXTextOf(GetValue(values, "U_Project")));
  row.SetOrDpPlan(KXCurrencyOf(GetValue(values, "U_OrDpPlan")));
  row.SetSpDpKey(KXTextOf(GetValue(values, "U_SpDpKey")));
  row.SetSpDpPlan(KXCurrencyOf(GetValue(values, "U_SpDpPlan")));
}

namespace {

// The columns a slice row is written to, and its values in their order.
const std::shared_ptr<const Persistence::TyFieldNames>& SliceColumns() {
  static const auto columns =
      std::make_shared<const Persistence::TyFieldNames>(Persistence::TyFieldNames{
          "U_AsstNum", "U_DprArID", "U_RefFrom", "U_RefTo", "U_FisYear", "U_PrftCntr", "U_Project",
          "U_OrDpPlan", "U_SpDpKey", "U_SpDpPlan"});
  return columns;
}

void SliceValues(const CKXDeprValuesCntr& row, std::vector<_variant_t>& values) {
  values = {_variant_t(row.GetAsstNum()),  Int(row.GetDprArID()),
            KXDateValue(row.GetRefFrom()), KXDateValue(row.GetRefTo()),
            _variant_t(row.GetFisYear()),  _variant_t(row.GetPrftCntr()),
            _variant_t(row.GetProject()),  KXAmountValue(row.GetOrDpPlan()),
            _variant_t(row.GetSpDpKey()),  KXAmountValue(row.GetSpDpPlan())};
}

}  // namespace

void CKXDeprValuesPCol::ContainerToMap(const CNQValueContainer& container, TyFieldValues& values) {
  InsertRowToMap(container, values);
}

void CKXDeprValuesPCol::ContainerToInsertRow(const CNQValueContainer& container, TyInsertRow& row) {
  row.columns = SliceColumns();
  SliceValues(static_cast<const CKXDeprValuesCntr&>(container), row.values);
}

bool CKXDeprValuesPCol::FindByKey(long dprArID, const CNQDateTime& refFrom,
                                  CKXDeprValuesCntr& row) {
  row.Clear();
  return CNQPersistentCollection_CacheBased::FindByKey({{"U_AsstNum", _variant_t(asset_)},
                                                        {"U_DprArID", Int(dprArID)},
                                                        {"U_RefFrom", KXDateValue(refFrom)}},
                                                       row);
}

HRESULT CKXDeprValuesPCol::Add(const CKXDeprValuesCntr& row) {
  return CNQPersistentCollection::Add(row);
}

HRESULT CKXDeprValuesPCol::Update(const CKXDeprValuesCntr& row) {
  return CNQPersistentCollection::Update({{"U_AsstNum", _variant_t(asset_)},
                                          {"U_DprArID", Int(row.GetDprArID())},
                                          {"U_RefFrom", KXDateValue(row.GetRefFrom())}},
                                         row);
}

long CKXDeprValuesPCol::RemoveByFieldValues(const std::string& asset, const std::string& fisYear,
                                            long dprArID) {
  return CNQPersistentCollection_CacheBased::RemoveByFieldValues(
      {{"U_AsstNum", _variant_t(asset)},
       {"U_DprArID", Int(dprArID)},
       {"U_FisYear", _variant_t(fisYear)}});
}

// ---------------------------------------------------------------------------------------------
// CKXDeprValuesPlan

CKXDeprValuesPlan::CKXDeprValuesPlan(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                     const std::string& asset, const std::string& fisYear)
    : CNQBusinessObjectBrowser(company), asset_(asset), fis_year_(fisYear) {
  CLogBase<CReturnValue<void>> scope("CKXDeprValuesPlan::CKXDeprValuesPlan", GetLogContext(),
                                     false);
  KXAttachCollectionAndContainer(
      *this, scope, [&] { return std::make_unique<CKXDeprValuesPCol>(company, asset, fisYear); },
      [] { return std::make_unique<CKXDeprValuesCntr>(); });
}

CKXDeprValuesPlan::~CKXDeprValuesPlan() = default;

CKXDeprValuesCntr& CKXDeprValuesPlan::GetCntr() const {
  return static_cast<CKXDeprValuesCntr&>(*getCntr());
}

CKXDeprValuesPCol& CKXDeprValuesPlan::PCol() const {
  return static_cast<CKXDeprValuesPCol&>(*getPCol());
}

void CKXDeprValuesPlan::GetData(CKXDeprValuesCntr& row) const { row.Assign(GetCntr()); }

HRESULT CKXDeprValuesPlan::SetData(const CKXDeprValuesCntr& row) {
  GetCntr().Assign(row);
  return S_OK;
}

HRESULT CKXDeprValuesPlan::Goto(long dprArID, const CNQDateTime& refFrom) {
  return PCol().FindByKey(dprArID, refFrom, GetCntr()) ? S_OK : E_FAIL;
}

void CKXDeprValuesPlan::RefreshAndGoto(long dprArID, const CNQDateTime& refFrom) {
  Refresh();
  Goto(dprArID, refFrom);
}

HRESULT CKXDeprValuesPlan::Add(bool refresh) {
  CLogBase<CReturnValue<long>> scope("CKXDeprValuesPlan::Add", GetLogContext(), false, S_OK);
  const CKXDeprValuesCntr row = GetCntr();
  const HRESULT result = KXStoredDeprWrite(*this, scope, [&] { return PCol().Add(row); });
  if (SUCCEEDED(result) && refresh) RefreshAndGoto(row.GetDprArID(), row.GetRefFrom());
  return result;
}

HRESULT CKXDeprValuesPlan::AddRows(const std::vector<CKXDeprValuesCntr>& rows) {
  CLogBase<CReturnValue<long>> scope("CKXDeprValuesPlan::AddRows", GetLogContext(), false, S_OK);
  return KXStoredDeprWrite(*this, scope, [&] {
    return PCol().AddRows(rows.size(), [&](std::size_t i) -> const Persistence::CNQValueContainer& {
      return rows[i];
    });
  });
}

HRESULT CKXDeprValuesPlan::Update(bool refresh) {
  CLogBase<CReturnValue<long>> scope("CKXDeprValuesPlan::Update", GetLogContext(), false, S_OK);
  const CKXDeprValuesCntr row = GetCntr();
  const HRESULT result = KXStoredDeprWrite(*this, scope, [&] { return PCol().Update(row); });
  if (SUCCEEDED(result) && refresh) RefreshAndGoto(row.GetDprArID(), row.GetRefFrom());
  return result;
}

HRESULT CKXDeprValuesPlan::Remove(const std::string& asset, const std::string& fisYear,
                                  long dprArID, bool refresh) {
  CLogBase<CReturnValue<long>> scope("CKXDeprValuesPlan::Remove", GetLogContext(), false, S_OK);
  const HRESULT result = KXStoredDeprWrite(*this, scope, [&] {
    PCol().RemoveByFieldValues(asset, fisYear, dprArID);
    return S_OK;
  });
  if (SUCCEEDED(result) && refresh) {
    Refresh();
    First();
  }
  return result;
}

#include "addon/run/depr_run_tables.h"

#include <functional>

#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "addon/base/field_values.h"
#include "framework/conditions.h"
#include "framework/log.h"

using Persistence::CConditions;
using Persistence::CNQValueContainer;
using Persistence::TyFieldValues;

namespace {

// Loads the rows of one run: condition U_RunID = run.
void LoadRunRows(Persistence::CNQPersistentCollectionProxy& collection,
                 const Persistence::TyFieldNames& keys, int runId) {
  std::unique_ptr<CConditions> conditions =
      collection.GetConditionsFromKeyFields(TyFieldValues{{"U_RunID", _variant_t(runId)}});
  collection.Load(keys, conditions.get());
  CConditions::Remove(conditions);
}

void ReadPosting(const Persistence::CNQPersistentCollection& collection,
                 const TyFieldValues& values, CKXDeprRunPostingAccCntr& row) {
  row.SetRunID(collection.GetValue(values, "U_RunID").ToLong());
  row.SetAcctDetn(collection.GetValue(values, "U_AcctDetn").ToLong());
  row.SetDprArID(collection.GetValue(values, "U_DprArID").ToLong());
  row.SetAcOrdDp(KXTextOf(collection.GetValue(values, "U_AcOrdDp")));
  row.SetAcSpeDp(KXTextOf(collection.GetValue(values, "U_AcSpeDp")));
  row.SetAcBalanc(KXTextOf(collection.GetValue(values, "U_AcBalanc")));
  row.SetAcSpeBal(KXTextOf(collection.GetValue(values, "U_AcSpeBal")));
  row.SetDebit(KXCurrencyOf(collection.GetValue(values, "U_Debit")));
  row.SetCredit(KXCurrencyOf(collection.GetValue(values, "U_Credit")));
  row.SetDebiSpDp(KXCurrencyOf(collection.GetValue(values, "U_DebiSpDp")));
  row.SetCredSpDp(KXCurrencyOf(collection.GetValue(values, "U_CredSpDp")));
}

void WritePosting(const CKXDeprRunPostingAccCntr& row, TyFieldValues& values) {
  values["U_RunID"] = _variant_t(row.GetRunID());
  values["U_AcctDetn"] = _variant_t(row.GetAcctDetn());
  values["U_DprArID"] = _variant_t(row.GetDprArID());
  values["U_AcOrdDp"] = _variant_t(row.GetAcOrdDp());
  values["U_AcSpeDp"] = _variant_t(row.GetAcSpeDp());
  values["U_AcBalanc"] = _variant_t(row.GetAcBalanc());
  values["U_AcSpeBal"] = _variant_t(row.GetAcSpeBal());
  values["U_Debit"] = KXAmountValue(row.GetDebit());
  values["U_Credit"] = KXAmountValue(row.GetCredit());
  values["U_DebiSpDp"] = KXAmountValue(row.GetDebiSpDp());
  values["U_CredSpDp"] = KXAmountValue(row.GetCredSpDp());
}

// Goto of the three objects: the row of the key, or E_FAIL with a cleared container.
HRESULT GotoRow(const char* name, const std::function<bool()>& find,
                const std::function<void()>& clear) {
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, S_OK);
  if (find()) return scope.SetReturnValue(S_OK);
  clear();
  return scope.SetReturnValue(E_FAIL);
}

// Add or Update of the postings and per-asset objects: one transaction; afterwards, with
// reposition, reload and stand on the written row.
HRESULT WriteRow(Persistence::CNQBusinessObjectBrowser& object, const char* name,
                 const std::function<void()>& write, bool reposition,
                 const std::function<HRESULT()>& gotoWritten) {
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, S_OK);
  HRESULT result = KXWriteInTransaction(object, scope, [&] {
    write();
    return S_OK;
  });
  if (FAILED(result)) {
    scope.LogError("TransactionCommit failed! ErrNo=%d.", result);
    return scope.SetReturnValue(result);
  }
  if (reposition) {
    object.Refresh();
    result = gotoWritten();
  }
  return scope.SetReturnValue(result);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Containers

void CKXDeprRunHeaderCntr::Clear() {
  run_id_ = dpr_ar_id_ = status_ = rvrsl_run_ = period_ = num_docs_ = 0;
  canceled_ = false;
  post_date_ = CNQDateTime(0);
  key_date_ = CNQDateTime(0);
  fis_year_.clear();
  remark_.clear();
  sum_depr_ = CNQCurrency();
  release_.Set(CNQDateTime(0), "");
}

void CKXDeprRunHeaderCntr::CopyFrom(const CKXDeprRunHeaderCntr& other) {
  CKXDeprRunHeaderCntr::operator=(other);
}

int CKXDeprRunHeaderCntr::GetDisplayStatus() const {
  if (canceled_) return kxRunCancelled;
  if (num_docs_ < 1) return kxRunNoPostings;
  return status_;
}

void CKXDeprRunParams::Clear() {
  CKXDeprRunHeaderCntr::Clear();
  to_fis_year_.clear();
  to_period_ = 0;
  post_gl_ = direct_dp_ = false;
}

void CKXDeprRunParams::CopyFrom(const CKXDeprRunParams& other) { *this = other; }

void CKXDeprRunPostingAccCntr::Clear() { CKXDeprRunPostingAccCntr::operator=({}); }

void CKXDeprRunPostingAccCntr::CopyFrom(const CKXDeprRunPostingAccCntr& other) {
  CKXDeprRunPostingAccCntr::operator=(other);
}

void CKXDeprRunPostingDetailCntr::Clear() {
  CKXDeprRunPostingAccCntr::Clear();
  asst_num_.clear();
}

void CKXDeprRunPostingDetailCntr::CopyFrom(const CKXDeprRunPostingDetailCntr& other) {
  CKXDeprRunPostingAccCntr::CopyFrom(other);
  asst_num_ = other.asst_num_;
  CostAccountingSlices.Copy(other.CostAccountingSlices);
  OrdProject = other.OrdProject;
  OrdDistrRule = other.OrdDistrRule;
  SpecProject = other.SpecProject;
  SpecDistrRule = other.SpecDistrRule;
}

// ---------------------------------------------------------------------------------------------
// CKXDeprRunHeaderPCol

CKXDeprRunHeaderPCol::CKXDeprRunHeaderPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  Connect(company, "@KX_ODRN", true);
  SetCorrelationName("A");
  SetKeysOnly(false);
  Load({"U_RunID"}, nullptr);
}

CKXDeprRunHeaderPCol::~CKXDeprRunHeaderPCol() = default;

void CKXDeprRunHeaderPCol::MapToContainer(const TyFieldValues& values,
                                          CNQValueContainer& container) {
  auto& header = static_cast<CKXDeprRunHeaderCntr&>(container);
  header.SetRunID(GetValue(values, "U_RunID").ToLong());
  header.SetDprArID(GetValue(values, "U_DprArID").ToLong());
  header.SetStatus(GetValue(values, "U_Status").ToLong());
  header.SetCanceled(IsYes(KXTextOf(GetValue(values, "U_Canceled"))));
  header.SetRvrslRun(GetValue(values, "U_RvrslRun").ToLong());
  header.SetPostDate(KXDateOf(GetValue(values, "U_PostDate")));
  header.SetFisYear(KXTextOf(GetValue(values, "U_FisYear")));
  header.SetPeriod(GetValue(values, "U_Period").ToLong());
  header.SetKeyDate(KXDateOf(GetValue(values, "U_KeyDate")));
  header.SetRemark(KXTextOf(GetValue(values, "U_Remark")));
  header.SetNumDocs(GetValue(values, "U_NumDocs").ToLong());
  header.SetSumDepr(KXCurrencyOf(GetValue(values, "U_SumDepr")));
  CNQDateTime released = KXDateOf(GetValue(values, "U_RelDate"));
  released.SetTime(GetValue(values, "U_RelTime").ToLong());
  header.SetRelease(released, KXTextOf(GetValue(values, "U_RelUser")));
}

void CKXDeprRunHeaderPCol::ContainerToMap(const CNQValueContainer& container,
                                          TyFieldValues& values) {
  const auto& header = static_cast<const CKXDeprRunHeaderCntr&>(container);
  values.clear();
  values["U_RunID"] = _variant_t(header.GetRunID());
  values["U_DprArID"] = _variant_t(header.GetDprArID());
  values["U_Status"] = _variant_t(header.GetStatus());
  values["U_Canceled"] = _variant_t(BoolToYesNo(header.GetCanceled()));
  values["U_RvrslRun"] = _variant_t(header.GetRvrslRun());
  values["U_PostDate"] = KXDateValue(header.GetPostDate());
  values["U_FisYear"] = _variant_t(header.GetFisYear());
  values["U_Period"] = _variant_t(header.GetPeriod());
  values["U_KeyDate"] = KXDateValue(header.GetKeyDate());
  values["U_Remark"] = _variant_t(header.GetRemark());
  values["U_NumDocs"] = _variant_t(header.GetNumDocs());
  values["U_SumDepr"] = KXAmountValue(header.GetSumDepr());
  values["U_RelDate"] = KXDateValue(header.GetRelease().GetDateTime());
  values["U_RelTime"] = _variant_t(static_cast<int>(header.GetRelease().GetTimeAsInt()));
  values["U_RelUser"] = _variant_t(header.GetRelease().GetUser());
}

bool CKXDeprRunHeaderPCol::FindByKey(int runId, CKXDeprRunHeaderCntr& header) {
  header.Clear();
  return Find({{"U_RunID", _variant_t(runId)}}, header);
}

void CKXDeprRunHeaderPCol::Update(const CKXDeprRunHeaderCntr& header) {
  CNQPersistentCollection::Update({{"U_RunID", _variant_t(header.GetRunID())}}, header);
}

void CKXDeprRunHeaderPCol::Remove(int runId) {
  CNQPersistentCollection::Remove({{"U_RunID", _variant_t(runId)}});
}

bool CKXDeprRunHeaderPCol::Exists(int runId) {
  return CNQPersistentCollection::Exists({{"U_RunID", _variant_t(runId)}});
}

// ---------------------------------------------------------------------------------------------
// CKXDeprRunPostingAccPCol

CKXDeprRunPostingAccPCol::CKXDeprRunPostingAccPCol(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, int runId)
    : run_id_(runId) {
  Connect(company, "@KX_ODRN2", true);
  SetCorrelationName("A");
  SetKeysOnly(false);
  LoadRunRows(*this, {"U_RunID", "U_AcctDetn"}, run_id_);
}

CKXDeprRunPostingAccPCol::~CKXDeprRunPostingAccPCol() = default;

void CKXDeprRunPostingAccPCol::MapToContainer(const TyFieldValues& values,
                                              CNQValueContainer& container) {
  auto& row = static_cast<CKXDeprRunPostingAccCntr&>(container);
  ReadPosting(*this, values, row);
  row.SetGLDocNum(KXTextOf(GetValue(values, "U_GLDocNum")));
}

void CKXDeprRunPostingAccPCol::ContainerToMap(const CNQValueContainer& container,
                                              TyFieldValues& values) {
  const auto& row = static_cast<const CKXDeprRunPostingAccCntr&>(container);
  values.clear();
  WritePosting(row, values);
  values["U_GLDocNum"] = _variant_t(row.GetGLDocNum());
}

TyFieldValues CKXDeprRunPostingAccPCol::KeyOf(int acctDetn) const {
  return {{"U_RunID", _variant_t(run_id_)}, {"U_AcctDetn", _variant_t(acctDetn)}};
}

bool CKXDeprRunPostingAccPCol::FindByKey(int acctDetn, CKXDeprRunPostingAccCntr& row) {
  row.Clear();
  return Find(KeyOf(acctDetn), row);
}

void CKXDeprRunPostingAccPCol::Update(const CKXDeprRunPostingAccCntr& row) {
  CNQPersistentCollection::Update(KeyOf(row.GetAcctDetn()), row);
}

void CKXDeprRunPostingAccPCol::Remove(int acctDetn) {
  CNQPersistentCollection::Remove(KeyOf(acctDetn));
}

bool CKXDeprRunPostingAccPCol::Exists(int acctDetn) {
  return CNQPersistentCollection::Exists(KeyOf(acctDetn));
}

// ---------------------------------------------------------------------------------------------
// CKXDeprRunPostingDetailPCol

CKXDeprRunPostingDetailPCol::CKXDeprRunPostingDetailPCol(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, int runId)
    : run_id_(runId) {
  Connect(company, "@KX_ODRN3", true);
  SetCorrelationName("A");
  SetKeysOnly(false);
  LoadRunRows(*this, {"U_RunID", "U_AcctDetn", "U_AsstNum"}, run_id_);
}

CKXDeprRunPostingDetailPCol::~CKXDeprRunPostingDetailPCol() = default;

void CKXDeprRunPostingDetailPCol::MapToContainer(const TyFieldValues& values,
                                                 CNQValueContainer& container) {
  auto& row = static_cast<CKXDeprRunPostingDetailCntr&>(container);
  ReadPosting(*this, values, row);
  row.SetAsstNum(KXTextOf(GetValue(values, "U_AsstNum")));
}

void CKXDeprRunPostingDetailPCol::ContainerToMap(const CNQValueContainer& container,
                                                 TyFieldValues& values) {
  const auto& row = static_cast<const CKXDeprRunPostingDetailCntr&>(container);
  values.clear();
  WritePosting(row, values);
  values["U_AsstNum"] = _variant_t(row.GetAsstNum());
}

TyFieldValues CKXDeprRunPostingDetailPCol::KeyOf(int acctDetn, const std::string& asset) const {
  return {{"U_RunID", _variant_t(run_id_)},
          {"U_AcctDetn", _variant_t(acctDetn)},
          {"U_AsstNum", _variant_t(asset)}};
}

bool CKXDeprRunPostingDetailPCol::FindByKey(int acctDetn, const std::string& asset,
                                            CKXDeprRunPostingDetailCntr& row) {
  row.Clear();
  return Find(KeyOf(acctDetn, asset), row);
}

void CKXDeprRunPostingDetailPCol::Update(const CKXDeprRunPostingDetailCntr& row) {
  CNQPersistentCollection::Update(KeyOf(row.GetAcctDetn(), row.GetAsstNum()), row);
}

void CKXDeprRunPostingDetailPCol::Remove(int acctDetn, const std::string& asset) {
  CNQPersistentCollection::Remove(KeyOf(acctDetn, asset));
}

bool CKXDeprRunPostingDetailPCol::Exists(int acctDetn, const std::string& asset) {
  return CNQPersistentCollection::Exists(KeyOf(acctDetn, asset));
}

// ---------------------------------------------------------------------------------------------
// CKXDepreciationRuns

CKXDepreciationRuns::CKXDepreciationRuns(const std::shared_ptr<QELtvbsCOM::ICompany>& company)
    : CNQBusinessObjectBrowser(company) {
  CLogBase<CReturnValue<void>> scope("CKXDepreciationRuns::CKXDepreciationRuns", GetLogContext(),
                                     false);
  KXAttachCollectionAndContainer(
      *this, scope, [&] { return std::make_unique<CKXDeprRunHeaderPCol>(company); },
      [] { return std::make_unique<CKXDeprRunHeaderCntr>(); });
}

CKXDepreciationRuns::~CKXDepreciationRuns() = default;

CKXDeprRunHeaderCntr& CKXDepreciationRuns::Cntr() const {
  return *static_cast<CKXDeprRunHeaderCntr*>(getCntr());
}

CKXDeprRunHeaderPCol& CKXDepreciationRuns::PCol() const {
  return *static_cast<CKXDeprRunHeaderPCol*>(getPCol());
}

void CKXDepreciationRuns::GetData(CKXDeprRunHeaderCntr& header) const {
  header.CKXDeprRunHeaderCntr::CopyFrom(Cntr());
}

HRESULT CKXDepreciationRuns::SetData(const CKXDeprRunHeaderCntr& header) {
  Cntr().CKXDeprRunHeaderCntr::CopyFrom(header);
  return S_OK;
}

HRESULT CKXDepreciationRuns::Goto(long runId) {
  return GotoRow(
      "CKXDepreciationRuns::Goto",
      [&] { return PCol().FindByKey(static_cast<int>(runId), Cntr()); }, [&] { Cntr().Clear(); });
}

HRESULT CKXDepreciationRuns::Refresh() { return CNQBusinessObjectBrowser::Refresh(); }

HRESULT CKXDepreciationRuns::Add() {
  const int runId = Cntr().GetRunID();
  return WriteRow(
      *this, "CKXDepreciationRuns::Add", [&] { PCol().CNQPersistentCollection::Add(Cntr()); }, true,
      [&] { return Goto(runId); });
}

HRESULT CKXDepreciationRuns::Update() {
  const int runId = Cntr().GetRunID();
  return WriteRow(
      *this, "CKXDepreciationRuns::Update", [&] { PCol().Update(Cntr()); }, true,
      [&] { return Goto(runId); });
}

HRESULT CKXDepreciationRuns::Cancel() {
  CLogBase<CReturnValue<long>> scope("CKXDepreciationRuns::Cancel", GetLogContext(), false, S_OK);
  HRESULT result = KXWriteInTransaction(*this, scope, [&]() -> HRESULT {
    if (Cntr().GetNumDocs() >= 1) {
      SetLastError(-1, "Unknown error");
      return E_NOTIMPL;
    }
    PCol().Remove(Cntr().GetRunID());
    return S_OK;
  });
  if (FAILED(result)) return scope.SetReturnValue(result);
  Refresh();
  result = KXCatchDataErrors(scope, [&] { First(); });
  if (FAILED(result) && EoF()) result = S_OK;  // no run left
  return scope.SetReturnValue(result);
}

// ---------------------------------------------------------------------------------------------
// CKXDepreciationRunsPostings

CKXDepreciationRunsPostings::CKXDepreciationRunsPostings(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, long runId)
    : CNQBusinessObjectBrowser(company) {
  CLogBase<CReturnValue<void>> scope("CKXDepreciationRunsPostings::CKXDepreciationRunsPostings",
                                     GetLogContext(), false);
  KXAttachCollectionAndContainer(
      *this, scope,
      [&] { return std::make_unique<CKXDeprRunPostingAccPCol>(company, static_cast<int>(runId)); },
      [] { return std::make_unique<CKXDeprRunPostingAccCntr>(); });
}

CKXDepreciationRunsPostings::~CKXDepreciationRunsPostings() = default;

CKXDeprRunPostingAccCntr& CKXDepreciationRunsPostings::Cntr() const {
  return *static_cast<CKXDeprRunPostingAccCntr*>(getCntr());
}

CKXDeprRunPostingAccPCol& CKXDepreciationRunsPostings::PCol() const {
  return *static_cast<CKXDeprRunPostingAccPCol*>(getPCol());
}

void CKXDepreciationRunsPostings::GetData(CKXDeprRunPostingAccCntr& row) const {
  row.CKXDeprRunPostingAccCntr::CopyFrom(Cntr());
}

HRESULT CKXDepreciationRunsPostings::SetData(const CKXDeprRunPostingAccCntr& row) {
  Cntr().CopyFrom(row);
  return S_OK;
}

HRESULT CKXDepreciationRunsPostings::Goto(long acctDetn) {
  return GotoRow(
      "CKXDepreciationRunsPostings::Goto",
      [&] { return PCol().FindByKey(static_cast<int>(acctDetn), Cntr()); },
      [&] { Cntr().Clear(); });
}

HRESULT CKXDepreciationRunsPostings::Refresh() { return CNQBusinessObjectBrowser::Refresh(); }

HRESULT CKXDepreciationRunsPostings::Add(bool reposition) {
  const int acctDetn = Cntr().GetAcctDetn();
  return WriteRow(
      *this, "CKXDepreciationRunsPostings::Add",
      [&] { PCol().CNQPersistentCollection::Add(Cntr()); }, reposition,
      [&] { return Goto(acctDetn); });
}

HRESULT CKXDepreciationRunsPostings::Update(bool reposition) {
  const int acctDetn = Cntr().GetAcctDetn();
  return WriteRow(
      *this, "CKXDepreciationRunsPostings::Update", [&] { PCol().Update(Cntr()); }, reposition,
      [&] { return Goto(acctDetn); });
}

// ---------------------------------------------------------------------------------------------
// CKXDepreciationRunsLineItems

CKXDepreciationRunsLineItems::CKXDepreciationRunsLineItems(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, long runId)
    : CNQBusinessObjectBrowser(company) {
  CLogBase<CReturnValue<void>> scope("CKXDepreciationRunsLineItems::CKXDepreciationRunsLineItems",
                                     GetLogContext(), false);
  KXAttachCollectionAndContainer(
      *this, scope,
      [&] {
        return std::make_unique<CKXDeprRunPostingDetailPCol>(company, static_cast<int>(runId));
      },
      [] { return std::make_unique<CKXDeprRunPostingDetailCntr>(); });
}

CKXDepreciationRunsLineItems::~CKXDepreciationRunsLineItems() = default;

CKXDeprRunPostingDetailCntr& CKXDepreciationRunsLineItems::Cntr() const {
  return *static_cast<CKXDeprRunPostingDetailCntr*>(getCntr());
}

CKXDeprRunPostingDetailPCol& CKXDepreciationRunsLineItems::PCol() const {
  return *static_cast<CKXDeprRunPostingDetailPCol*>(getPCol());
}

void CKXDepreciationRunsLineItems::GetData(CKXDeprRunPostingDetailCntr& row) const {
  row.CopyFrom(Cntr());
}

HRESULT CKXDepreciationRunsLineItems::SetData(const CKXDeprRunPostingDetailCntr& row) {
  Cntr().CopyFrom(row);
  return S_OK;
}

HRESULT CKXDepreciationRunsLineItems::Goto(long acctDetn, const std::string& asset) {
  return GotoRow(
      "CKXDepreciationRunsLineItems::Goto",
      [&] { return PCol().FindByKey(static_cast<int>(acctDetn), asset, Cntr()); },
      [&] { Cntr().Clear(); });
}

HRESULT CKXDepreciationRunsLineItems::Refresh() { return CNQBusinessObjectBrowser::Refresh(); }

HRESULT CKXDepreciationRunsLineItems::Add(bool reposition) {
  const int acctDetn = Cntr().GetAcctDetn();
  const std::string asset = Cntr().GetAsstNum();
  return WriteRow(
      *this, "CKXDepreciationRunsLineItems::Add",
      [&] { PCol().CNQPersistentCollection::Add(Cntr()); }, reposition,
      [&] { return Goto(acctDetn, asset); });
}

HRESULT CKXDepreciationRunsLineItems::Update(bool reposition) {
  const int acctDetn = Cntr().GetAcctDetn();
  const std::string asset = Cntr().GetAsstNum();
  return WriteRow(
      *this, "CKXDepreciationRunsLineItems::Update", [&] { PCol().Update(Cntr()); }, reposition,
      [&] { return Goto(acctDetn, asset); });
}

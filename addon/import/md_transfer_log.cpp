/*
 * Stores the result of import runs in three tables and finds out whether a run's assets have been
 * posted. Three collections map header, detail and refusal rows to containers through field
 * tables; CKXMDTransferLog holds one current header and keeps details and refusals in memory until
 * they are written. Goto picks the run whose number the loads, writes and deletes then use, and it
 * empties both lists. Add and Update write header and details in one transaction, and
 * AppendNewDetails can store details ahead of that header. The free functions at the end build the
 * posting queries for each server type and the text of a refusal.
 */
#include "addon/import/md_transfer_log.h"

#include "addon/assets/fixed_assets_bo.h"
#include "addon/base/allocation.h"
#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "addon/base/field_values.h"
#include "addon/import/import_messages.h"
#include "framework/conditions.h"
#include "framework/log.h"
#include "framework/nq_bstr.h"
#include "framework/text_cut.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/data/sql_quote.h"
#include "platform/com_error.h"

using Persistence::CConditions;
using Persistence::CNQValueContainer;
using Persistence::TyFieldValues;

namespace {

using HeaderRow = CKXMDTransferHeaderCntr;
using HeaderFields = KXFields<HeaderRow>;
// The import's stamp is read and written as a whole (AfterRead, AfterWrite).
constexpr HeaderFields::Field kHeaderFields[] = {
    HeaderFields::Column<KXInt, &HeaderRow::GetImpID, &HeaderRow::SetImpID>("U_ImpID"),
    HeaderFields::Column<KXInt, &HeaderRow::GetStatus, &HeaderRow::SetStatus>("U_Status"),
    HeaderFields::Column<KXInt, &HeaderRow::GetNumProc, &HeaderRow::SetNumProc>("U_NumProc"),
    HeaderFields::Column<KXInt, &HeaderRow::GetNumSave, &HeaderRow::SetNumSave>("U_NumSave"),
};

using DetailRow = CKXMDTransferDetailCntr;
using DetailFields = KXFields<DetailRow>;
// Pairs each column with a getter and setter. The array is also a template argument of
// FieldsToInsertRow below, so it has to stay constexpr with static storage.
constexpr DetailFields::Field kDetailFields[] = {
    DetailFields::Column<KXInt, &DetailRow::GetImpID, &DetailRow::SetImpID>("U_ImpID"),
    DetailFields::Column<KXText, &DetailRow::GetAsstNum, &DetailRow::SetAsstNum>("U_AsstNum"),
    DetailFields::Column<KXText, &DetailRow::GetDesc, &DetailRow::SetDesc>("U_Desc"),
    DetailFields::Column<KXText, &DetailRow::GetInvNum, &DetailRow::SetInvNum>("U_InvNum"),
};

using RefusalRow = CKXMDTransferRefusalCntr;
using RefusalFields = KXFields<RefusalRow>;
// A column added here needs a matching getter and setter in the container, and it then also
// becomes part of the rows that ContainerToInsertRow builds.
constexpr RefusalFields::Field kRefusalFields[] = {
    RefusalFields::Column<KXInt, &RefusalRow::GetImpID, &RefusalRow::SetImpID>("U_ImpID"),
    RefusalFields::Column<KXInt, &RefusalRow::GetLineNum, &RefusalRow::SetLineNum>("U_LineNum"),
    RefusalFields::Column<KXText, &RefusalRow::GetReason, &RefusalRow::SetReason>("U_Reason"),
};

}  // namespace

// The number -1 stands for no run. Goto leaves the current header in this state when it fails, so
// GetImpID returns -1 from then on.
void CKXMDTransferHeaderCntr::Clear() {
  imp_id_ = -1;
  status_ = 0;
  num_proc_ = 0;
  num_save_ = 0;
  stamp_.Set(CNQDateTime(0.0), "");
}

// ---------------------------------------------------------------------------------------------
// CKXMDTransferHeaderPCol

CKXMDTransferHeaderPCol::CKXMDTransferHeaderPCol(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  Connect(company, "@KX_CMDIM", true);
  SetCorrelationName("A");
  SetKeysOnly(false);
  // The descending order has to be set before Load. GetNextImpID takes the first row as the
  // highest number, so another order would make it hand out numbers already in use.
  SetSortFields("U_ImpID", Persistence::nqSortDescending);
  Load({"U_ImpID"}, nullptr);
}

CKXMDTransferHeaderPCol::~CKXMDTransferHeaderPCol() = default;

KXFieldList<CKXMDTransferHeaderCntr> CKXMDTransferHeaderPCol::Fields() const {
  return kHeaderFields;
}

// The stamp is spread over three columns. The date column gives the day, the time is then set on
// it from its integer column, and only the complete value goes into the header together with the
// user.
void CKXMDTransferHeaderPCol::AfterRead(CKXMDTransferHeaderCntr& header,
                                        const TyFieldValues& values) const {
  CNQDateTime stamp = KXDateOf(GetValue(values, "U_ImpDate"));
  stamp.SetTime(GetValue(values, "U_ImpTime").ToLong());
  header.SetTimeStamp(stamp, KXTextOf(GetValue(values, "U_ImpUser")));
}

// The reverse of AfterRead: the date and the integer time go to separate columns. Both methods
// must agree on the column names and on the form of the time, or a stored stamp would not read
// back the same.
void CKXMDTransferHeaderPCol::AfterWrite(const CKXMDTransferHeaderCntr& header,
                                         TyFieldValues& values) const {
  values["U_ImpUser"] = _variant_t(header.GetImpUser());
  values["U_ImpDate"] = KXDateValue(header.GetImpDate());
  values["U_ImpTime"] = _variant_t(static_cast<int>(header.GetImpTime()));
}

// The header is cleared first, so that after a miss it does not still show the run it held before.
bool CKXMDTransferHeaderPCol::FindByKey(int impId, CKXMDTransferHeaderCntr& header) {
  header.Clear();
  return Find({{"U_ImpID", _variant_t(impId)}}, header);
}

void CKXMDTransferHeaderPCol::Update(const CKXMDTransferHeaderCntr& header) {
  CNQPersistentCollection::Update({{"U_ImpID", _variant_t(header.GetImpID())}}, header);
}

void CKXMDTransferHeaderPCol::Remove(int impId) {
  CNQPersistentCollection::Remove({{"U_ImpID", _variant_t(impId)}});
}

bool CKXMDTransferHeaderPCol::Exists(int impId) {
  return CNQPersistentCollection::Exists({{"U_ImpID", _variant_t(impId)}});
}

// ---------------------------------------------------------------------------------------------
// CKXMDTransferDetailPCol

CKXMDTransferDetailPCol::CKXMDTransferDetailPCol(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, int impId, KXDetailRowsRead read)
    : imp_id_(impId) {
  Connect(company, "@KX_MDIM2", true);
  SetCorrelationName("A");
  SetKeysOnly(false);
  // With kNone the collection is connected but holds no rows. That is enough for RemoveAll, which
  // goes by the import number, but GetRecordCount says nothing about the table then.
  if (read == KXDetailRowsRead::kNone) return;
  // The condition limits the load to this import's rows. It is handed to Load as a bare pointer,
  // so it may be released only after Load has returned.
  std::unique_ptr<CConditions> conditions =
      GetConditionsFromKeyFields(TyFieldValues{{"U_ImpID", _variant_t(impId)}});
  Load({"U_ImpID", "U_AsstNum"}, conditions.get());
  CConditions::Remove(conditions);
}

CKXMDTransferDetailPCol::~CKXMDTransferDetailPCol() = default;

KXFieldList<CKXMDTransferDetailCntr> CKXMDTransferDetailPCol::Fields() const {
  return kDetailFields;
}

// The import number written to the row comes from the container and not from imp_id_, so a detail
// must carry its run's number before it is inserted.
void CKXMDTransferDetailPCol::ContainerToInsertRow(const Persistence::CNQValueContainer& container,
                                                   TyInsertRow& row) {
  FieldsToInsertRow<kDetailFields>(container, row);
}

// An asset number identifies a row only within one import, so the key adds the collection's own
// import number. The find, update, remove and exists methods go through it and cannot reach
// another run's rows.
TyFieldValues CKXMDTransferDetailPCol::KeyOf(const std::string& asstNum) const {
  return {{"U_ImpID", _variant_t(imp_id_)}, {"U_AsstNum", _variant_t(asstNum)}};
}

bool CKXMDTransferDetailPCol::FindByKey(const std::string& asstNum,
                                        CKXMDTransferDetailCntr& detail) {
  detail.Clear();
  return Find(KeyOf(asstNum), detail);
}

void CKXMDTransferDetailPCol::Update(const CKXMDTransferDetailCntr& detail) {
  CNQPersistentCollection::Update(KeyOf(detail.GetAsstNum()), detail);
}

void CKXMDTransferDetailPCol::Remove(const std::string& asstNum) {
  CNQPersistentCollection::Remove(KeyOf(asstNum));
}

bool CKXMDTransferDetailPCol::Exists(const std::string& asstNum) {
  return CNQPersistentCollection::Exists(KeyOf(asstNum));
}

// The key names the import alone, so the range covers its rows whatever their asset numbers,
// including rows this collection never loaded.
void CKXMDTransferDetailPCol::RemoveAll() { RemoveRange({{"U_ImpID", _variant_t(imp_id_)}}); }

// ---------------------------------------------------------------------------------------------
// CKXMDTransferRefusalPCol

CKXMDTransferRefusalPCol::CKXMDTransferRefusalPCol(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, int impId, KXDetailRowsRead read)
    : imp_id_(impId) {
  Connect(company, "@KX_MDIM3", true);
  SetCorrelationName("A");
  SetKeysOnly(false);
  if (read == KXDetailRowsRead::kNone) return;
  // Sorting by line number gives loadRefusals the lines in file order. It is set only when rows
  // are read, and before Load.
  SetSortFields("U_LineNum", Persistence::nqSortAscending);
  std::unique_ptr<CConditions> conditions =
      GetConditionsFromKeyFields(TyFieldValues{{"U_ImpID", _variant_t(impId)}});
  Load({"U_ImpID", "U_LineNum"}, conditions.get());
  CConditions::Remove(conditions);
}

CKXMDTransferRefusalPCol::~CKXMDTransferRefusalPCol() = default;

KXFieldList<CKXMDTransferRefusalCntr> CKXMDTransferRefusalPCol::Fields() const {
  return kRefusalFields;
}

// As with the details, U_ImpID is taken from the container; SaveRefusals fills it in just before
// the rows are added.
void CKXMDTransferRefusalPCol::ContainerToInsertRow(const Persistence::CNQValueContainer& container,
                                                    TyInsertRow& row) {
  FieldsToInsertRow<kRefusalFields>(container, row);
}

void CKXMDTransferRefusalPCol::RemoveAll() { RemoveRange({{"U_ImpID", _variant_t(imp_id_)}}); }

// ---------------------------------------------------------------------------------------------
// CKXMDTransferLog

CKXMDTransferLog::CKXMDTransferLog(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                   const std::shared_ptr<QELtvuiCOM::IApplication>& application)
    : CNQBusinessObjectBrowser(company), application_(application) {
  CLogBase<CReturnValue<void>> scope("CKXMDTransferLog::CKXMDTransferLog", GetLogContext(), false);
  // The casts in Cntr and PCol rely on exactly these two types being attached here. If one of them
  // changes, its accessor must change with it.
  KXAttachCollectionAndContainer(
      *this, scope, [&] { return std::make_unique<CKXMDTransferHeaderPCol>(company); },
      [] { return std::make_unique<CKXMDTransferHeaderCntr>(); });
  assets_ = std::make_unique<CKXBoFixedAssets>(company, application);
}

CKXMDTransferLog::~CKXMDTransferLog() = default;

CKXMDTransferHeaderCntr& CKXMDTransferLog::Cntr() const {
  return *static_cast<CKXMDTransferHeaderCntr*>(getCntr());
}

CKXMDTransferHeaderPCol& CKXMDTransferLog::PCol() const {
  return *static_cast<CKXMDTransferHeaderPCol*>(getPCol());
}

// Both lists in memory are emptied before the search, so details or refusals not yet written are
// lost even when the run is not found. ClearDetails also drops the collection used for appending.
HRESULT CKXMDTransferLog::Goto(int impId) {
  CLogBase<CReturnValue<long>> scope("CKXMDTransferLog::Goto", GetLogContext(), false, S_OK);
  ClearDetails();
  ClearRefusals();
  bool found = false;
  const HRESULT thrown = KXCatchDataErrors(scope, [&] {
    found = PCol().FindByKey(impId, Cntr());
    // The headers were read earlier, so a run stored since then may be absent from them. One
    // reload and a second search settle it; a second miss means E_FAIL, while a data error keeps
    // its own code.
    if (!found) {
      PCol().Refresh(Cntr());
      found = PCol().FindByKey(impId, Cntr());
    }
  });
  if (FAILED(thrown) || !found) {
    Cntr().Clear();
    return scope.SetReturnValue(FAILED(thrown) ? thrown : E_FAIL);
  }
  return scope.GetReturnValue();
}

void CKXMDTransferLog::GetData(CKXMDTransferHeaderCntr& header) const { header.Assign(Cntr()); }

// Changes only the current header in memory. The number set here is the one that Add, Update and
// Delete use as the key afterwards.
HRESULT CKXMDTransferLog::SetData(const CKXMDTransferHeaderCntr& header) {
  Cntr().Assign(header);
  return S_OK;
}

int CKXMDTransferLog::GetImpID() const { return Cntr().GetImpID(); }

long CKXMDTransferLog::GetRecordCount() { return PCol().GetRecordCount(); }

HRESULT CKXMDTransferLog::Refresh() {
  CLogBase<CReturnValue<long>> scope("CKXMDTransferLog::Refresh", GetLogContext(), false, S_OK);
  return scope.SetReturnValue(CNQBusinessObjectBrowser::Refresh(Cntr()));
}

// The collection is sorted with the highest number first, so one row is enough: with runs 3, 7 and
// 5 loaded, First gives 7 and the result is 8. The number is not reserved, and a run stored
// elsewhere since the last load is not counted.
int CKXMDTransferLog::GetNextImpID() {
  CLogBase<CReturnValue<long>> scope("CKXMDTransferLog::GetNextImpID", GetLogContext(), false, 1);
  if (PCol().GetRecordCount() == 0) return 1;
  CKXMDTransferHeaderCntr highest;
  if (PCol().First(highest) != S_OK) return 1;
  return static_cast<int>(scope.SetReturnValue(highest.GetImpID() + 1));
}

// Shared body of Add and Update. The header is written first, then the details, then on Add the
// refusals. The helpers turn data errors into a failed HRESULT, which must be returned from the
// lambda for the transaction to see it.
HRESULT CKXMDTransferLog::Write(const char* scopeName, bool update) {
  CLogBase<CReturnValue<long>> scope(scopeName, GetLogContext(), false, S_OK);
  const int impId = Cntr().GetImpID();
  const HRESULT result = KXWriteInTransaction(*this, scope, [&] {
    if (update) {
      PCol().Update(Cntr());
    } else {
      PCol().Add(Cntr());
    }
    const HRESULT saved = saveMDTransferDetails();
    // A run's refused lines are written with its first write only.
    return FAILED(saved) || update ? saved : SaveRefusals(scope);
  });
  // The write is already complete here, so a failing reload does not change the result. After a
  // good reload Goto makes the stored run current and empties the lists in memory, which keeps a
  // later Add from writing the same details and refusals again.
  if (SUCCEEDED(result) && SUCCEEDED(KXCatchDataErrors(scope, [&] { PCol().Refresh(Cntr()); })))
    Goto(impId);
  return scope.SetReturnValue(result);
}

HRESULT CKXMDTransferLog::Add() { return Write("CKXMDTransferLog::Add", false); }

HRESULT CKXMDTransferLog::Update() { return Write("CKXMDTransferLog::Update", true); }

// Details, refusals and header go in one transaction, so a failure at any step leaves no header
// without its rows and no rows without their header. The lists in memory are not emptied.
HRESULT CKXMDTransferLog::Delete() {
  CLogBase<CReturnValue<long>> scope("CKXMDTransferLog::Delete", GetLogContext(), false, S_OK);
  const int impId = Cntr().GetImpID();
  const HRESULT result = KXWriteInTransaction(*this, scope, [&] {
    const HRESULT deleted = DeleteMDTransferDetails();
    if (FAILED(deleted)) return deleted;
    // Made with kNone, since the rows are only removed. An exception from here or from the
    // header's Remove leaves the lambda, while a failure of the details arrives as a return value.
    CKXMDTransferRefusalPCol(GetCompany(), impId, KXDetailRowsRead::kNone).RemoveAll();
    PCol().Remove(impId);
    return S_OK;
  });
  // Once committed the deletion stands; a reload that fails afterwards changes nothing of it.
  if (SUCCEEDED(result)) KXCatchDataErrors(scope, [&] { PCol().Refresh(Cntr()); });
  return scope.SetReturnValue(result);
}

// The list and the index must be emptied together, because the index holds positions in the list.
// Dropping appended_ makes the next save look at the stored rows again.
void CKXMDTransferLog::ClearDetails() {
  details_.clear();
  detail_index_.clear();
  appended_.reset();
}

// Valid positions run from 0 to the count less one, so with three details 3 is refused. A refused
// position clears the caller's detail, whereas GetDetail leaves it as it was when the number is
// unknown.
bool CKXMDTransferLog::GetDetailAt(long index, CKXMDTransferDetailCntr& detail) const {
  if (index < 0 || index >= GetDetailCount()) {
    detail.Clear();
    return false;
  }
  detail.Assign(*details_[static_cast<std::size_t>(index)]);
  return true;
}

bool CKXMDTransferLog::GetDetail(const std::string& asstNum,
                                 CKXMDTransferDetailCntr& detail) const {
  const auto it = detail_index_.find(asstNum);
  if (it == detail_index_.end()) return false;
  detail.Assign(*details_[it->second]);
  return true;
}

// The position offered to the index is the current size, which is where push_back then puts the
// detail. A number already present keeps its place and only its content is replaced: adding A, B
// and A again leaves two details, with the newer A still first.
void CKXMDTransferLog::AddDetail(const CKXMDTransferDetailCntr& detail) {
  const auto [it, added] = detail_index_.emplace(detail.GetAsstNum(), details_.size());
  if (added) {
    details_.push_back(std::make_unique<CKXMDTransferDetailCntr>(detail));
  } else {
    details_[it->second]->Assign(detail);
  }
}

void CKXMDTransferLog::RemoveDetail(const CKXMDTransferDetailCntr& detail) {
  const auto it = detail_index_.find(detail.GetAsstNum());
  if (it == detail_index_.end()) return;
  details_.erase(details_.begin() + static_cast<std::ptrdiff_t>(it->second));
  // Erasing moves the later details down by one, so their indexed positions no longer fit. With A,
  // B and C, removing B moves C from 2 to 1; the index is therefore built anew from the list.
  detail_index_.clear();
  for (std::size_t i = 0; i < details_.size(); ++i)
    detail_index_.emplace(details_[i]->GetAsstNum(), i);
}

void CKXMDTransferLog::AddRefusal(int lineNum, const std::string& reason) {
  CKXMDTransferRefusalCntr refusal;
  refusal.SetLineNum(lineNum);
  // The limit counts characters and not bytes, so text with multibyte characters is not cut too
  // early. A reason of 254 characters is kept as it is, and one of 255 is cut.
  refusal.SetReason(CountCharacters(reason) <= CKXMDTransferRefusalCntr::kMaxReason
                        ? reason
                        : CutToCharacters(reason, CKXMDTransferRefusalCntr::kMaxReason));
  refusals_.push_back(std::move(refusal));
}

bool CKXMDTransferLog::GetRefusalAt(long index, CKXMDTransferRefusalCntr& refusal) const {
  if (index < 0 || index >= GetRefusalCount()) return false;
  refusal = refusals_[static_cast<std::size_t>(index)];
  return true;
}

// The stored rows replace the list, so refusals added but not yet written are lost. They come back
// ordered by line number, which can differ from the order in which they were added.
void CKXMDTransferLog::loadRefusals() {
  CLogBase<CReturnValue<void>> scope("CKXMDTransferLog::loadRefusals", GetLogContext(), false);
  ClearRefusals();
  CKXMDTransferRefusalPCol rows(GetCompany(), Cntr().GetImpID());
  CKXMDTransferRefusalCntr refusal;
  for (HRESULT moved = rows.First(refusal); moved == S_OK && !rows.Eof();
       moved = rows.Next(refusal))
    refusals_.push_back(refusal);
}

HRESULT CKXMDTransferLog::SaveRefusals(const CLogScope& scope) {
  const int impId = Cntr().GetImpID();
  // AddRefusal leaves the import number at -1, because the run's number need not be known when a
  // line is refused. It has to be set on every row before the insert.
  for (CKXMDTransferRefusalCntr& refusal : refusals_) refusal.SetImpID(impId);
  return KXCatchDataErrors(scope, [&] {
    CKXMDTransferRefusalPCol(GetCompany(), impId, KXDetailRowsRead::kNone)
        .AddRows(refusals_.size(),
                 [this](std::size_t i) -> const CNQValueContainer& { return refusals_[i]; });
  });
}

CKXMDTransferDetailPCol& CKXMDTransferLog::NewDetailCollection() {
  // The old collection is released before the new one loads its rows, so the two are not held at
  // once. The returned reference ends with the next call or with DeleteMDTransferDetails.
  detail_pcol_.reset();
  detail_pcol_ = std::make_unique<CKXMDTransferDetailPCol>(GetCompany(), Cntr().GetImpID());
  return *detail_pcol_;
}

void CKXMDTransferLog::loadMDTransferDetails() {
  CLogBase<CReturnValue<void>> scope("CKXMDTransferLog::loadMDTransferDetails", GetLogContext(),
                                     false);
  // Details in memory that were not saved are dropped here, and so is the collection used for
  // appending. FindPosting goes through this method and has the same effect.
  ClearDetails();
  CKXMDTransferDetailPCol& rows = NewDetailCollection();
  CKXMDTransferDetailCntr detail;
  for (HRESULT moved = rows.First(detail); moved == S_OK && !rows.Eof(); moved = rows.Next(detail))
    AddDetail(detail);
}

HRESULT CKXMDTransferLog::AppendNewDetails(int impId) {
  CLogBase<CReturnValue<long>> scope("CKXMDTransferLog::AppendNewDetails", GetLogContext(), false,
                                     S_OK);
  if (details_.empty()) return scope.GetReturnValue();
  // The collection is made once per run and kept, since making it reads the run's stored rows. The
  // run number is noted only after it was made, so a failed attempt is repeated on the next call.
  if (!appended_ || appended_id_ != impId) {
    if (FAILED(KXTryAllocate(scope, "CKXMDTransferDetailPCol", [&] {
          appended_ = std::make_unique<CKXMDTransferDetailPCol>(GetCompany(), impId);
        }))) {
      return scope.SetReturnValue(E_OUTOFMEMORY);
    }
    appended_id_ = impId;
  }
  const HRESULT result = KXWriteInTransaction(*this, scope, [&] {
    appended_->AddRows(details_.size(),
                       [this](std::size_t i) -> const CNQValueContainer& { return *details_[i]; });
    return S_OK;
  });
  if (FAILED(result)) return scope.SetReturnValue(result);
  // The list and index are emptied directly and not through ClearDetails, which would also drop
  // appended_. If 500 details are appended twice and 200 follow, Add writes just those 200 through
  // the same collection.
  details_.clear();
  detail_index_.clear();
  return scope.GetReturnValue();
}

// Picks one of three ways to write the details and opens no transaction of its own; Write calls it
// inside one.
HRESULT CKXMDTransferLog::saveMDTransferDetails() {
  CLogBase<CReturnValue<long>> scope("CKXMDTransferLog::saveMDTransferDetails", GetLogContext(),
                                     false, S_OK);
  return scope.SetReturnValue(KXCatchDataErrors(scope, [&] {
    // The rows left after appending are new as well. Without this branch a fresh collection would
    // read back what was just appended, find it not empty and check each remaining detail one by
    // one.
    if (appended_ && appended_id_ == Cntr().GetImpID()) {  // the rest of the run's new rows
      appended_->AddRows(details_.size(), [this](std::size_t i) -> const CNQValueContainer& {
        return *details_[i];
      });
      return;
    }
    CKXMDTransferDetailPCol& rows = NewDetailCollection();
    if (rows.GetRecordCount() == 0) {  // a new run: all rows in one go
      rows.AddRows(details_.size(),
                   [this](std::size_t i) -> const CNQValueContainer& { return *details_[i]; });
      return;
    }
    // The run already has rows, so each detail is either updated or added. With A1 and A2 stored
    // and A2 and A3 in memory, A2 is updated, A3 is added and A1 stays as it is, because no row is
    // removed here.
    for (const auto& detail : details_) {
      if (rows.Exists(detail->GetAsstNum())) {
        rows.Update(*detail);
      } else {
        rows.Add(*detail);
      }
    }
  }));
}

HRESULT CKXMDTransferLog::DeleteMDTransferDetails() {
  CLogBase<CReturnValue<long>> scope("CKXMDTransferLog::DeleteMDTransferDetails", GetLogContext(),
                                     false, S_OK);
  // The rows are removed with one statement, none of them read; a collection read before holds
  // none of them any more.
  detail_pcol_.reset();
  return scope.SetReturnValue(KXCatchDataErrors(scope, [&] {
    CKXMDTransferDetailPCol(GetCompany(), Cntr().GetImpID(), KXDetailRowsRead::kNone).RemoveAll();
  }));
}

// Reads the run's details anew and checks them in order, stopping at the first asset with entries.
// Assets that no longer exist are skipped. The asset is made current in assets_ before
// hasGLEntries is asked, and the value set on the scope is not what the caller gets.
std::optional<KXImportPosting> CKXMDTransferLog::FindPosting() {
  CLogBase<CReturnValue<long>> scope("CKXMDTransferLog::existPostings", GetLogContext(), false, 0);
  loadMDTransferDetails();
  for (const auto& detail : details_) {
    const std::string& asset = detail->GetAsstNum();
    if (!assets_->Exists(asset)) continue;
    if (FAILED(assets_->Goto(asset))) {
      scope.LogInfo("Asset %s is not available in the database", asset);
      continue;
    }
    if (assets_->hasGLEntries()) {
      scope.LogInfo("Asset %s has already G/L entries", asset);
      scope.SetReturnValue(1);
      return PostingOf(asset);
    }
  }
  return std::nullopt;
}

// Runs two queries: the run goes in while the structure is built, the document afterwards. The
// second runs even when a run was found, so both may be filled; if neither gives a row, run stays
// 0 and document stays empty.
KXImportPosting CKXMDTransferLog::PostingOf(const std::string& asstNum) {
  const int serverType = GetCompany()->DbServerType();
  KXImportPosting posting{asstNum, FirstPostingRun(asstNum), {}};
  FirstRowOf(KXPostingDocumentsOfAssetStatement(serverType, asstNum),
             [&](const _variant_t& value) { posting.document = value.ToString(); });
  return posting;
}

long CKXMDTransferLog::FirstPostingRun(const std::string& asstNum) {
  long run = 0;
  FirstRowOf(KXPostingRunsOfAssetStatement(GetCompany()->DbServerType(), asstNum),
             [&](const _variant_t& value) { run = value.ToLong(); });
  return run;
}

// Only the first row counts, so the statement's ORDER BY decides which value is taken. The
// conversion inside take is covered by the catch too, and the caller's variable then keeps its
// starting value. Exceptions other than _com_error pass through.
void CKXMDTransferLog::FirstRowOf(const std::string& sql,
                                  const std::function<void(const _variant_t&)>& take) {
  // What is read only names a refusal: one that cannot be read leaves the general words.
  try {
    auto recordset =
        GetCompany()->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
    if (!recordset) return;
    recordset->DoQuery(sql);
    if (!recordset->EoF()) take(recordset->FieldValue(0));
  } catch (const _com_error&) {
  }
}

// The run takes precedence: with run 7 and a document both present, the text names run 7 and
// leaves the document out. The order of the arguments must match the placeholders of each message.
std::string KXImportPostingRefusal(long language, const KXImportPosting& posting, int impId) {
  CNQBSTR text;
  if (posting.run != 0) {
    text.Format(language, kxmsg::kImportPostedByRunCannotUndo, posting.run, posting.asset, impId);
  } else if (!posting.document.empty()) {
    text.Format(language, kxmsg::kImportPostedByDocument, posting.document, posting.asset, impId);
  } else {
    text.Format(language, kxmsg::kImportHasPostings, impId);
  }
  return text.str();
}

// The asset number is quoted before it is joined into the text, as the statement takes no
// parameters. The variants must keep the same filter and order, since PostingOf uses the first
// row.
std::string KXPostingDocumentsOfAssetStatement(int serverType, const std::string& asstNum) {
  const std::string literal = host::data::QuoteSqlText(asstNum);
  switch (serverType) {
    case QELtvbsCOM::kServerTypeQuoted:
      // The NULL test is needed because in SQL a comparison of NULL with 'Y' is not true, so rows
      // with U_Canceled never set would otherwise drop out.
      return "SELECT \"U_DocNum\" FROM @KX_ODOC3 WHERE \"U_Account\" = " + literal +
             " AND (\"U_Canceled\" IS NULL OR \"U_Canceled\" <> 'Y') ORDER BY \"U_DocNum\"";
    case QELtvbsCOM::kServerTypeFetchFirst:
      return "SELECT U_DocNum FROM @KX_ODOC3 WHERE U_Account = " + literal +
             " AND (U_Canceled IS NULL OR U_Canceled <> 'Y') ORDER BY U_DocNum";
    default:
      // The brackets are needed here because a name starting with @ would be read as a variable.
      // The N prefix marks the literal as Unicode, and it is left out for kServerTypeRowCount.
      return "SELECT U_DocNum FROM [@KX_ODOC3] WHERE U_Account = " +
             std::string(serverType == QELtvbsCOM::kServerTypeRowCount ? "" : "N") + literal +
             " AND (U_Canceled IS NULL OR U_Canceled <> 'Y') ORDER BY U_DocNum";
  }
}

// The asset is named in one table and the ledger document in the other, so the two are joined on
// run and account determination together; the run alone would match documents of other
// determinations. DISTINCT leaves one row per run, and the order puts the lowest run first for
// FirstPostingRun.
std::string KXPostingRunsOfAssetStatement(int serverType, const std::string& asstNum) {
  const std::string literal = host::data::QuoteSqlText(asstNum);
  switch (serverType) {
    case QELtvbsCOM::kServerTypeQuoted:
      return "SELECT DISTINCT T0.\"U_RunID\" FROM @KX_ODRN3 T0 INNER JOIN @KX_ODRN2 T1 ON "
             "T0.\"U_RunID\" = T1.\"U_RunID\" AND T0.\"U_AcctDetn\" = T1.\"U_AcctDetn\" WHERE "
             "T0.\"U_AsstNum\" = " +
             literal + " AND T1.\"U_GLDocNum\" <> '' ORDER BY T0.\"U_RunID\"";
    case QELtvbsCOM::kServerTypeFetchFirst:
      return "SELECT DISTINCT T0.U_RunID FROM @KX_ODRN3 T0 INNER JOIN @KX_ODRN2 T1 ON T0.U_RunID = "
             "T1.U_RunID AND T0.U_AcctDetn = T1.U_AcctDetn WHERE T0.U_AsstNum = " +
             literal + " AND T1.U_GLDocNum <> '' ORDER BY T0.U_RunID";
    default:
      return "SELECT DISTINCT T0.U_RunID FROM [@KX_ODRN3] T0 INNER JOIN [@KX_ODRN2] T1 ON "
             "T0.U_RunID = T1.U_RunID AND T0.U_AcctDetn = T1.U_AcctDetn WHERE T0.U_AsstNum = " +
             std::string(serverType == QELtvbsCOM::kServerTypeRowCount ? "" : "N") + literal +
             " AND T1.U_GLDocNum <> '' ORDER BY T0.U_RunID";
  }
}

/*
 * Stores and reads the depreciation runs in three tables: the run headers, the postings of a run
 * and its rows per asset. Each table has a container for one row, a collection that maps the
 * container to columns through a field list, and a business object that owns the current container
 * and collection. A caller fills the container with SetData and then calls Add or Update, which
 * write inside a transaction; Goto and GetData take the way back. The header collection spans all
 * runs, while the other two are bound to one run number when they are built. Errors travel as
 * HRESULT, and a search that finds nothing leaves an empty container.
 */
#include "addon/run/depr_run_tables.h"

#include <array>
#include <functional>

#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "addon/base/field_values.h"
#include "framework/conditions.h"
#include "framework/log.h"

using Persistence::CConditions;
using Persistence::TyFieldValues;

namespace {

// Loads the rows of one run: condition U_RunID = run.
void LoadRunRows(Persistence::CNQPersistentCollectionProxy& collection,
                 const Persistence::TyFieldNames& keys, int runId) {
  // The conditions stay owned here while Load uses the bare pointer, so they must live until it
  // returns; only then are they given up.
  std::unique_ptr<CConditions> conditions =
      collection.GetConditionsFromKeyFields(TyFieldValues{{"U_RunID", _variant_t(runId)}});
  collection.Load(keys, conditions.get());
  CConditions::Remove(conditions);
}

// The columns of a posting row (C: the posting or the per-asset row), then its own one.
template <class C>
constexpr std::array<KXField<C>, 12> PostingFields(KXField<C> own) {
  using F = KXFields<C>;
  // The size 12 is the eleven shared columns plus the caller's own one at the end. A further
  // shared column needs a larger size here. Taking the accessors from C lets the same list serve
  // both row types.
  return {F::template Column<KXInt, &C::GetRunID, &C::SetRunID>("U_RunID"),
          F::template Column<KXInt, &C::GetAcctDetn, &C::SetAcctDetn>("U_AcctDetn"),
          F::template Column<KXInt, &C::GetDprArID, &C::SetDprArID>("U_DprArID"),
          F::template Column<KXText, &C::GetAcOrdDp, &C::SetAcOrdDp>("U_AcOrdDp"),
          F::template Column<KXText, &C::GetAcSpeDp, &C::SetAcSpeDp>("U_AcSpeDp"),
          F::template Column<KXText, &C::GetAcBalanc, &C::SetAcBalanc>("U_AcBalanc"),
          F::template Column<KXText, &C::GetAcSpeBal, &C::SetAcSpeBal>("U_AcSpeBal"),
          F::template Column<KXAmount, &C::GetDebit, &C::SetDebit>("U_Debit"),
          F::template Column<KXAmount, &C::GetCredit, &C::SetCredit>("U_Credit"),
          F::template Column<KXAmount, &C::GetDebiSpDp, &C::SetDebiSpDp>("U_DebiSpDp"),
          F::template Column<KXAmount, &C::GetCredSpDp, &C::SetCredSpDp>("U_CredSpDp"),
          own};
}

using AccRow = CKXDeprRunPostingAccCntr;
// The document number is stored with the posting, not with its rows per asset: a detail row
// inherits the member, but its own list below has no column for it.
constexpr auto kPostingAccFields = PostingFields<AccRow>(
    KXFields<AccRow>::Column<KXText, &AccRow::GetGLDocNum, &AccRow::SetGLDocNum>("U_GLDocNum"));
using DetailRow = CKXDeprRunPostingDetailCntr;
// The asset number is the detail row's own column and also the last part of its key.
constexpr auto kPostingDetailFields = PostingFields<DetailRow>(
    KXFields<DetailRow>::Column<KXText, &DetailRow::GetAsstNum, &DetailRow::SetAsstNum>(
        "U_AsstNum"));

using HeaderRow = CKXDeprRunHeaderCntr;
using HeaderFields = KXFields<HeaderRow>;
// The release is read and written as one stamp (AfterRead, AfterWrite).
constexpr HeaderFields::Field kHeaderFields[] = {
    HeaderFields::Column<KXInt, &HeaderRow::GetRunID, &HeaderRow::SetRunID>("U_RunID"),
    HeaderFields::Column<KXInt, &HeaderRow::GetDprArID, &HeaderRow::SetDprArID>("U_DprArID"),
    HeaderFields::Column<KXInt, &HeaderRow::GetStatus, &HeaderRow::SetStatus>("U_Status"),
    HeaderFields::Column<KXYesNo, &HeaderRow::GetCanceled, &HeaderRow::SetCanceled>("U_Canceled"),
    HeaderFields::Column<KXInt, &HeaderRow::GetRvrslRun, &HeaderRow::SetRvrslRun>("U_RvrslRun"),
    HeaderFields::Column<KXDate, &HeaderRow::GetPostDate, &HeaderRow::SetPostDate>("U_PostDate"),
    HeaderFields::Column<KXText, &HeaderRow::GetFisYear, &HeaderRow::SetFisYear>("U_FisYear"),
    HeaderFields::Column<KXInt, &HeaderRow::GetPeriod, &HeaderRow::SetPeriod>("U_Period"),
    HeaderFields::Column<KXDate, &HeaderRow::GetKeyDate, &HeaderRow::SetKeyDate>("U_KeyDate"),
    HeaderFields::Column<KXText, &HeaderRow::GetRemark, &HeaderRow::SetRemark>("U_Remark"),
    HeaderFields::Column<KXInt, &HeaderRow::GetNumDocs, &HeaderRow::SetNumDocs>("U_NumDocs"),
    HeaderFields::Column<KXAmount, &HeaderRow::GetSumDepr, &HeaderRow::SetSumDepr>("U_SumDepr"),
};

// Goto of the three objects: the row of the key, or E_FAIL with a cleared container.
HRESULT GotoRow(const char* name, const std::function<bool()>& find,
                const std::function<void()>& clear) {
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, S_OK);
  // The search has filled the container itself, so a hit needs no further copying.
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
  // The write callback returns nothing, so it cannot report a failure through a result; the inner
  // S_OK only says that it ran to its end. Failures arrive as the result of KXWriteInTransaction.
  HRESULT result = KXWriteInTransaction(object, scope, [&] {
    write();
    return S_OK;
  });
  if (FAILED(result)) {
    scope.LogError("TransactionCommit failed! ErrNo=%d.", result);
    return scope.SetReturnValue(result);
  }
  // A caller that writes many rows can pass false and save a reload and a search per row. With
  // true, the result of the search replaces that of the write, so a failure from here on means
  // that the row was written but could not be found again.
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
  // FindByKey calls this before it searches, so a member added to the header must be reset here
  // too, or the value of the previous run would show through.
  run_id_ = dpr_ar_id_ = status_ = rvrsl_run_ = period_ = num_docs_ = 0;
  canceled_ = false;
  post_date_ = CNQDateTime(0);
  key_date_ = CNQDateTime(0);
  fis_year_.clear();
  remark_.clear();
  sum_depr_ = CNQCurrency();
  release_.Set(CNQDateTime(0), "");
}

// Assigns the header part only. If the target is really a CKXDeprRunParams, its end year, end
// period and flags keep their values.
void CKXDeprRunHeaderCntr::CopyFrom(const CKXDeprRunHeaderCntr& other) {
  CKXDeprRunHeaderCntr::operator=(other);
}

// The order of the tests decides: a cancelled run shows as cancelled even with 0 documents, and a
// run without documents shows as having no postings whatever its stored status. The stored status
// counts only for a live run with at least 1 document.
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

// Unlike the header's CopyFrom, this takes over the end of the range and the posting flags as
// well.
void CKXDeprRunParams::CopyFrom(const CKXDeprRunParams& other) { *this = other; }

// Assigns a default-built row, so a member added with an initialiser is reset without a change
// here. The qualified call touches only this class's part, which is why the detail row clears its
// asset number itself.
void CKXDeprRunPostingAccCntr::Clear() { CKXDeprRunPostingAccCntr::operator=({}); }

void CKXDeprRunPostingAccCntr::CopyFrom(const CKXDeprRunPostingAccCntr& other) {
  CKXDeprRunPostingAccCntr::operator=(other);
}

void CKXDeprRunPostingDetailCntr::Clear() {
  CKXDeprRunPostingAccCntr::Clear();
  asst_num_.clear();
}

// Copies the members of the detail row one by one after the inherited part, so a new member must
// be added here as well. SetData and GetData of the line items rely on this for the cost
// accounting values, which have no column in kPostingDetailFields.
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
  // The table is connected and the options are set before Load reads it. Load gets no conditions,
  // so the collection covers every run and not just one.
  Connect(company, "@KX_ODRN", true);
  SetCorrelationName("A");
  SetKeysOnly(false);
  Load({"U_RunID"}, nullptr);
}

CKXDeprRunHeaderPCol::~CKXDeprRunHeaderPCol() = default;

KXFieldList<CKXDeprRunHeaderCntr> CKXDeprRunHeaderPCol::Fields() const { return kHeaderFields; }

void CKXDeprRunHeaderPCol::AfterRead(CKXDeprRunHeaderCntr& header,
                                     const TyFieldValues& values) const {
  // Date and time lie in two columns; the time is put onto the date before the stamp goes to the
  // header, because SetRelease takes both as one value.
  CNQDateTime released = KXDateOf(GetValue(values, "U_RelDate"));
  released.SetTime(GetValue(values, "U_RelTime").ToLong());
  header.SetRelease(released, KXTextOf(GetValue(values, "U_RelUser")));
}

// Counterpart of AfterRead. U_RelTime holds the number from GetTimeAsInt, which AfterRead hands
// back to SetTime, so a change of the time format has to be made in both. The three columns are
// not in kHeaderFields and get their values only here.
void CKXDeprRunHeaderPCol::AfterWrite(const CKXDeprRunHeaderCntr& header,
                                      TyFieldValues& values) const {
  values["U_RelDate"] = KXDateValue(header.GetRelease().GetDateTime());
  values["U_RelTime"] = _variant_t(static_cast<int>(header.GetRelease().GetTimeAsInt()));
  values["U_RelUser"] = _variant_t(header.GetRelease().GetUser());
}

// The header is emptied first, so a miss returns false with no values of an earlier run left in
// it.
bool CKXDeprRunHeaderPCol::FindByKey(int runId, CKXDeprRunHeaderCntr& header) {
  header.Clear();
  return Find({{"U_RunID", _variant_t(runId)}}, header);
}

// The key comes from the header itself: if its run number is changed before the call, another row
// is addressed. The base class is named because this method hides the base's Update with the key
// argument.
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
  // The run number is fixed for the life of the collection; postings of another run need a new
  // one.
  LoadRunRows(*this, {"U_RunID", "U_AcctDetn"}, run_id_);
}

CKXDeprRunPostingAccPCol::~CKXDeprRunPostingAccPCol() = default;

KXFieldList<CKXDeprRunPostingAccCntr> CKXDeprRunPostingAccPCol::Fields() const {
  return kPostingAccFields;
}

// The run number comes from the collection and not from the row. The U_RunID column, however, is
// written from the row, so a row must carry the same number: one added under run 8 through a
// collection of run 7 would not be found by the Goto that follows.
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
  // The entry number alone does not identify a row here, so the asset number joins the key
  // columns.
  LoadRunRows(*this, {"U_RunID", "U_AcctDetn", "U_AsstNum"}, run_id_);
}

CKXDeprRunPostingDetailPCol::~CKXDeprRunPostingDetailPCol() = default;

KXFieldList<CKXDeprRunPostingDetailCntr> CKXDeprRunPostingDetailPCol::Fields() const {
  return kPostingDetailFields;
}

// One posting entry can have a row per asset: entry 2 with assets A and B gives two rows that
// differ only in the last part of the key.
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
  // The two factories fix the concrete types behind this object. Cntr and PCol cast to these types
  // without a check, so a change here must be made there too.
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

// Copies the header part only, so a caller may pass a CKXDeprRunParams and keep its end of range
// and posting flags.
void CKXDepreciationRuns::GetData(CKXDeprRunHeaderCntr& header) const {
  header.CKXDeprRunHeaderCntr::CopyFrom(Cntr());
}

// Changes the container in memory; nothing reaches the table before Add or Update.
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
  // The run number is taken before the write, because the reload in WriteRow may put another run
  // into the container before Goto looks for the written one.
  const int runId = Cntr().GetRunID();
  return WriteRow(
      *this, "CKXDepreciationRuns::Add", [&] { PCol().CNQPersistentCollection::Add(Cntr()); }, true,
      [&] { return Goto(runId); });
}

HRESULT CKXDepreciationRuns::Update() {
  const int runId = Cntr().GetRunID();
  // The container's run number selects the row to overwrite, so it must still be that of the run
  // meant. Like Add, this object always reloads and stands on the run afterwards.
  return WriteRow(
      *this, "CKXDepreciationRuns::Update", [&] { PCol().Update(Cntr()); }, true,
      [&] { return Goto(runId); });
}

// Deletes the row of a run that has no documents, then stands on the first run left. The run is
// removed and not marked as cancelled.
HRESULT CKXDepreciationRuns::Cancel() {
  CLogBase<CReturnValue<long>> scope("CKXDepreciationRuns::Cancel", GetLogContext(), false, S_OK);
  HRESULT result = KXWriteInTransaction(*this, scope, [&]() -> HRESULT {
    // A run with 1 or more documents is refused before anything is removed. The refusal leaves
    // through the result of the transaction, so the code after it does not run and the container
    // stays on the run.
    if (Cntr().GetNumDocs() >= 1) {
      SetLastError(-1, "Unknown error");
      return E_NOTIMPL;
    }
    PCol().Remove(Cntr().GetRunID());
    return S_OK;
  });
  if (FAILED(result)) return scope.SetReturnValue(result);
  // The collection is reloaded so that the move to the first run does not meet the deleted one.
  Refresh();
  result = KXCatchDataErrors(scope, [&] { First(); });
  // After the last run is deleted, First has no row to stand on and may fail; at the end of the
  // collection that counts as success. Any other failure is returned although the run is already
  // gone.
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
  // The run number goes into the collection, so each call on this object works within that run and
  // needs only the entry number.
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

// The qualified call copies the posting part only; a detail row passed here keeps its asset number
// and cost accounting values.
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
  // Saved before the write for the search afterwards; it goes unused when the caller does not ask
  // for repositioning.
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
        // Bound to one run like the postings object, but over the rows per asset, so a position
        // needs both the entry and the asset number.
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
  // Copies the whole detail row with its cost accounting values, not just the posting part.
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
  // A copy and not a reference, since the reload may overwrite the container's string before Goto
  // reads it.
  const std::string asset = Cntr().GetAsstNum();
  return WriteRow(
      *this, "CKXDepreciationRunsLineItems::Add",
      [&] { PCol().CNQPersistentCollection::Add(Cntr()); }, reposition,
      [&] { return Goto(acctDetn, asset); });
}

// Hands many rows straight to the collection. The container and WriteRow are not involved, so this
// method opens no transaction itself and does not move the position; a caller that wants to see
// the rows reloads afterwards.
HRESULT CKXDepreciationRunsLineItems::AddRows(std::size_t count, const RowSource& row) {
  // The return type is spelled out so that the lambda passes on a reference. Without it the row
  // would be returned by value as its base class and lose its own columns. The source must keep
  // row i alive while the collection uses it.
  return PCol().AddRows(count, [&](std::size_t i) -> const Persistence::CNQValueContainer& {
    return row(i);
  });
}

HRESULT CKXDepreciationRunsLineItems::Update(bool reposition) {
  // Entry and asset number serve as the key of the row to overwrite and of the search afterwards,
  // so changing either in the container addresses another row.
  const int acctDetn = Cntr().GetAcctDetn();
  const std::string asset = Cntr().GetAsstNum();
  return WriteRow(
      *this, "CKXDepreciationRunsLineItems::Update", [&] { PCol().Update(Cntr()); }, reposition,
      [&] { return Goto(acctDetn, asset); });
}

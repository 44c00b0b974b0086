// The run tables: @KX_ODRN (one header row per recorded depreciation run), @KX_ODRN2 (one row
// per run and account determination, with the journal entry that posted it) and @KX_ODRN3
// (one row per run, account determination and asset).
//
// The engine writes a run once, inside the run's transaction; afterwards the rows are only
// read, except that Cancel removes the header of a run that posted no journal entry.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "addon/assets/cost_accounting_slices.h"
#include "addon/base/field_list.h"
#include "addon/hostdata/time_stamp.h"
#include "framework/business_object.h"
#include "framework/currency.h"
#include "framework/date_time.h"
#include "framework/persistent_collection.h"
#include "framework/value_container.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

// Stored status codes (U_Status).
enum KXDeprRunStatus : int {
  kxRunSuccessful = 1,
  kxRunFailed = 2,
  kxRunNoPostings = 3,
  kxRunCancelled = 4,
};

// One header row.
class CKXDeprRunHeaderCntr : public Persistence::CNQValueContainer {
 public:
  CKXDeprRunHeaderCntr() { Clear(); }
  ~CKXDeprRunHeaderCntr() override = default;

  void Clear();
  void CopyFrom(const CKXDeprRunHeaderCntr& other);

  int GetRunID() const { return run_id_; }
  void SetRunID(int id) { run_id_ = id; }
  int GetDprArID() const { return dpr_ar_id_; }
  void SetDprArID(int id) { dpr_ar_id_ = id; }
  int GetStatus() const { return status_; }
  void SetStatus(int status) { status_ = status; }
  bool GetCanceled() const { return canceled_; }
  void SetCanceled(bool canceled) { canceled_ = canceled; }
  int GetRvrslRun() const { return rvrsl_run_; }
  void SetRvrslRun(int run) { rvrsl_run_ = run; }
  const CNQDateTime& GetPostDate() const { return post_date_; }
  void SetPostDate(const CNQDateTime& date) { post_date_ = date; }
  const std::string& GetFisYear() const { return fis_year_; }
  void SetFisYear(const std::string& year) { fis_year_ = year; }
  int GetPeriod() const { return period_; }
  void SetPeriod(int period) { period_ = period; }
  const CNQDateTime& GetKeyDate() const { return key_date_; }
  void SetKeyDate(const CNQDateTime& date) { key_date_ = date; }
  const std::string& GetRemark() const { return remark_; }
  void SetRemark(const std::string& remark) { remark_ = remark; }
  int GetNumDocs() const { return num_docs_; }
  void SetNumDocs(int count) { num_docs_ = count; }
  const CNQCurrency& GetSumDepr() const { return sum_depr_; }
  void SetSumDepr(const CNQCurrency& sum) { sum_depr_ = sum; }
  const HmxUtilities::CHMXTimeStamp& GetRelease() const { return release_; }
  // The host's current user, server date and time.
  void SetReleaseNow(const QELtvuiCOM::IApplication& application) { release_.SetNow(application); }
  void SetRelease(const CNQDateTime& dateTime, const std::string& user) {
    release_.Set(dateTime, user);
  }

  // The status the forms show: 4 when cancelled, else 3 when no journal entry was posted,
  // else the stored one.
  int GetDisplayStatus() const;

 private:
  int run_id_ = 0;
  int dpr_ar_id_ = 0;
  int status_ = 0;
  bool canceled_ = false;
  int rvrsl_run_ = 0;
  CNQDateTime post_date_;
  std::string fis_year_;
  int period_ = 0;
  CNQDateTime key_date_;
  std::string remark_;
  int num_docs_ = 0;
  CNQCurrency sum_depr_;
  HmxUtilities::CHMXTimeStamp release_;
};

// The parameters of one run, filled by the run form and read by the engine.
class CKXDeprRunParams : public CKXDeprRunHeaderCntr {
 public:
  // Clears the header part, the "Depreciation To" year and period and the two area flags;
  // the summarize flags stay.
  void Clear();
  void CopyFrom(const CKXDeprRunParams& other);

  const std::string& GetToFisYear() const { return to_fis_year_; }
  void SetToFisYear(const std::string& year) { to_fis_year_ = year; }
  int GetToPeriod() const { return to_period_; }
  void SetToPeriod(int period) { to_period_ = period; }
  bool GetPostGL() const { return post_gl_; }
  void SetPostGL(bool post) { post_gl_ = post; }
  bool GetDirectDp() const { return direct_dp_; }
  void SetDirectDp(bool direct) { direct_dp_ = direct; }
  bool GetSumByProject() const { return sum_by_project_; }
  void SetSumByProject(bool sum) { sum_by_project_ = sum; }
  bool GetSumByDistrRule() const { return sum_by_distr_rule_; }
  void SetSumByDistrRule(bool sum) { sum_by_distr_rule_ = sum; }

 private:
  std::string to_fis_year_;
  int to_period_ = 0;
  bool post_gl_ = false;
  bool direct_dp_ = false;
  bool sum_by_project_ = false;
  bool sum_by_distr_rule_ = false;
};

// One @KX_ODRN2 row.
class CKXDeprRunPostingAccCntr : public Persistence::CNQValueContainer {
 public:
  CKXDeprRunPostingAccCntr() = default;
  ~CKXDeprRunPostingAccCntr() override = default;

  void Clear();
  void CopyFrom(const CKXDeprRunPostingAccCntr& other);

  int GetRunID() const { return run_id_; }
  void SetRunID(int id) { run_id_ = id; }
  int GetAcctDetn() const { return acct_detn_; }
  void SetAcctDetn(int id) { acct_detn_ = id; }
  const std::string& GetGLDocNum() const { return gl_doc_num_; }
  void SetGLDocNum(const std::string& number) { gl_doc_num_ = number; }
  int GetDprArID() const { return dpr_ar_id_; }
  void SetDprArID(int id) { dpr_ar_id_ = id; }
  const std::string& GetAcOrdDp() const { return ac_ord_dp_; }
  void SetAcOrdDp(const std::string& account) { ac_ord_dp_ = account; }
  const std::string& GetAcSpeDp() const { return ac_spe_dp_; }
  void SetAcSpeDp(const std::string& account) { ac_spe_dp_ = account; }
  const std::string& GetAcBalanc() const { return ac_balanc_; }
  void SetAcBalanc(const std::string& account) { ac_balanc_ = account; }
  const std::string& GetAcSpeBal() const { return ac_spe_bal_; }
  void SetAcSpeBal(const std::string& account) { ac_spe_bal_ = account; }
  const CNQCurrency& GetDebit() const { return debit_; }
  void SetDebit(const CNQCurrency& amount) { debit_ = amount; }
  const CNQCurrency& GetCredit() const { return credit_; }
  void SetCredit(const CNQCurrency& amount) { credit_ = amount; }
  const CNQCurrency& GetDebiSpDp() const { return debi_sp_dp_; }
  void SetDebiSpDp(const CNQCurrency& amount) { debi_sp_dp_ = amount; }
  const CNQCurrency& GetCredSpDp() const { return cred_sp_dp_; }
  void SetCredSpDp(const CNQCurrency& amount) { cred_sp_dp_ = amount; }

 private:
  int run_id_ = 0;
  int acct_detn_ = 0;
  std::string gl_doc_num_;
  int dpr_ar_id_ = 0;
  std::string ac_ord_dp_;
  std::string ac_spe_dp_;
  std::string ac_balanc_;
  std::string ac_spe_bal_;
  CNQCurrency debit_;
  CNQCurrency credit_;
  CNQCurrency debi_sp_dp_;
  CNQCurrency cred_sp_dp_;
};

// One @KX_ODRN3 row (U_GLDocNum is held but not stored), with the engine's working members.
class CKXDeprRunPostingDetailCntr : public CKXDeprRunPostingAccCntr {
 public:
  // Clears the posting part and the asset number; the working members stay.
  void Clear();
  // Copies the posting part, the asset number, the slices and the four cost-accounting codes,
  // not the journal entry.
  void CopyFrom(const CKXDeprRunPostingDetailCntr& other);

  const std::string& GetAsstNum() const { return asst_num_; }
  void SetAsstNum(const std::string& number) { asst_num_ = number; }

  // The asset's time slices with their cost-accounting assignment (never stored).
  CostAccountingPairArray CostAccountingSlices;
  std::string OrdProject;
  std::string OrdDistrRule;
  std::string SpecProject;
  std::string SpecDistrRule;
  // The journal entry under construction that took this row's lines.
  std::shared_ptr<QELtvbsCOM::IJournalEntry> JournalEntryRef;

 private:
  std::string asst_num_;
};

class CKXDeprRunHeaderPCol : public TKXFieldListPCol<CKXDeprRunHeaderCntr> {
 public:
  explicit CKXDeprRunHeaderPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  ~CKXDeprRunHeaderPCol() override;

  KXFieldList<CKXDeprRunHeaderCntr> Fields() const override;
  void AfterRead(CKXDeprRunHeaderCntr& header,
                 const Persistence::TyFieldValues& values) const override;
  void AfterWrite(const CKXDeprRunHeaderCntr& header,
                  Persistence::TyFieldValues& values) const override;

  bool FindByKey(int runId, CKXDeprRunHeaderCntr& header);
  void Update(const CKXDeprRunHeaderCntr& header);
  void Remove(int runId);
  bool Exists(int runId);
};

class CKXDeprRunPostingAccPCol : public TKXFieldListPCol<CKXDeprRunPostingAccCntr> {
 public:
  CKXDeprRunPostingAccPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company, int runId);
  ~CKXDeprRunPostingAccPCol() override;

  KXFieldList<CKXDeprRunPostingAccCntr> Fields() const override;

  bool FindByKey(int acctDetn, CKXDeprRunPostingAccCntr& row);
  void Update(const CKXDeprRunPostingAccCntr& row);
  void Remove(int acctDetn);
  bool Exists(int acctDetn);

 private:
  Persistence::TyFieldValues KeyOf(int acctDetn) const;
  int run_id_;
};

class CKXDeprRunPostingDetailPCol : public TKXFieldListPCol<CKXDeprRunPostingDetailCntr> {
 public:
  CKXDeprRunPostingDetailPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company, int runId);
  ~CKXDeprRunPostingDetailPCol() override;

  KXFieldList<CKXDeprRunPostingDetailCntr> Fields() const override;

  bool FindByKey(int acctDetn, const std::string& asset, CKXDeprRunPostingDetailCntr& row);
  void Update(const CKXDeprRunPostingDetailCntr& row);
  void Remove(int acctDetn, const std::string& asset);
  bool Exists(int acctDetn, const std::string& asset);

 private:
  Persistence::TyFieldValues KeyOf(int acctDetn, const std::string& asset) const;
  int run_id_;
};

// The recorded runs.
class CKXDepreciationRuns : public Persistence::CNQBusinessObjectBrowser {
 public:
  // Throws _com_error(E_OUTOFMEMORY) when collection or container cannot be made.
  explicit CKXDepreciationRuns(const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  ~CKXDepreciationRuns() override;

  void GetData(CKXDeprRunHeaderCntr& header) const;
  HRESULT SetData(const CKXDeprRunHeaderCntr& header);
  // E_FAIL (row cleared) when the run has no header row.
  HRESULT Goto(long runId);
  HRESULT Refresh();
  // One transaction each; afterwards the object stands on the written run.
  HRESULT Add();
  HRESULT Update();
  // Removes the header row of the current run when it posted no journal entry (its other
  // rows stay) and moves to the first run; a run with postings is kept: E_NOTIMPL, last
  // error -1 "Unknown error".
  HRESULT Cancel();

 private:
  CKXDeprRunHeaderCntr& Cntr() const;
  CKXDeprRunHeaderPCol& PCol() const;
};

// The account-determination rows of one run.
class CKXDepreciationRunsPostings : public Persistence::CNQBusinessObjectBrowser {
 public:
  CKXDepreciationRunsPostings(const std::shared_ptr<QELtvbsCOM::ICompany>& company, long runId);
  ~CKXDepreciationRunsPostings() override;

  void GetData(CKXDeprRunPostingAccCntr& row) const;
  HRESULT SetData(const CKXDeprRunPostingAccCntr& row);
  HRESULT Goto(long acctDetn);
  HRESULT Refresh();
  // With reposition the collection is reloaded and the object stands on the written row.
  HRESULT Add(bool reposition);
  HRESULT Update(bool reposition);

 private:
  CKXDeprRunPostingAccCntr& Cntr() const;
  CKXDeprRunPostingAccPCol& PCol() const;
};

// The per-asset rows of one run.
class CKXDepreciationRunsLineItems : public Persistence::CNQBusinessObjectBrowser {
 public:
  CKXDepreciationRunsLineItems(const std::shared_ptr<QELtvbsCOM::ICompany>& company, long runId);
  ~CKXDepreciationRunsLineItems() override;

  void GetData(CKXDeprRunPostingDetailCntr& row) const;
  HRESULT SetData(const CKXDeprRunPostingDetailCntr& row);
  HRESULT Goto(long acctDetn, const std::string& asset);
  HRESULT Refresh();
  HRESULT Add(bool reposition);
  HRESULT Update(bool reposition);
  // Adds `count` rows in as few statements as the table allows, in the caller's transaction
  // (one of its own only without one); the object does not move. Throws the persistence
  // error of a refused row.
  using RowSource = std::function<const CKXDeprRunPostingDetailCntr&(std::size_t)>;
  HRESULT AddRows(std::size_t count, const RowSource& row);

 private:
  CKXDeprRunPostingDetailCntr& Cntr() const;
  CKXDeprRunPostingDetailPCol& PCol() const;
};

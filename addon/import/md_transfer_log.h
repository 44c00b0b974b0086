// The import log: @KX_CMDIM, one header row per import run that saved assets (number, status,
// counts, time stamp), @KX_MDIM2, one detail row per asset the run created, and @KX_MDIM3, one
// row per line the run refused (its number in the file and the reason, in the words the user
// read them). The engine writes a run once (Add, header, details and refused lines in one
// transaction); the import form lists the runs and the undo deletes a run's rows (Delete) after
// its assets.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "addon/base/field_list.h"
#include "addon/hostdata/time_stamp.h"
#include "framework/business_object.h"
#include "framework/date_time.h"
#include "framework/persistent_collection.h"
#include "framework/value_container.h"
#include "host/data/fwd.h"
#include "host/ui/fwd.h"
#include "platform/hresult.h"
#include "platform/variant.h"

class CKXBoFixedAssets;

// Stored status codes (U_Status) with the texts the forms show.
enum KXImportStatus : int {
  kxImportSuccessful = 1,  // every processed asset line was saved
  kxImportFailed = 2,
};

// One @KX_CMDIM row.
class CKXMDTransferHeaderCntr : public Persistence::CNQValueContainer {
 public:
  CKXMDTransferHeaderCntr() { Clear(); }
  ~CKXMDTransferHeaderCntr() override = default;

  void Clear();
  void Assign(const CKXMDTransferHeaderCntr& other) { *this = other; }

  int GetImpID() const { return imp_id_; }
  void SetImpID(int id) { imp_id_ = id; }
  int GetStatus() const { return status_; }
  void SetStatus(int status) { status_ = status; }
  int GetNumProc() const { return num_proc_; }
  void SetNumProc(int count) { num_proc_ = count; }
  int GetNumSave() const { return num_save_; }
  void SetNumSave(int count) { num_save_ = count; }
  CNQDateTime GetImpDate() const { return stamp_.GetDateTime(); }
  std::string GetImpUser() const { return stamp_.GetUser(); }
  long GetImpTime() const { return stamp_.GetTimeAsInt(); }
  const HmxUtilities::CHMXTimeStamp& GetImportStamp() const { return stamp_; }
  // The host's current user, server date and time.
  void SetImportStamp(const QELtvuiCOM::IApplication& application) { stamp_.SetNow(application); }
  void SetTimeStamp(const CNQDateTime& dateTime, const std::string& user) {
    stamp_.Set(dateTime, user);
  }

 private:
  int imp_id_ = -1;
  int status_ = 0;
  int num_proc_ = 0;
  int num_save_ = 0;
  HmxUtilities::CHMXTimeStamp stamp_;
};

// One @KX_MDIM2 row.
class CKXMDTransferDetailCntr : public Persistence::CNQValueContainer {
 public:
  CKXMDTransferDetailCntr() { Clear(); }
  ~CKXMDTransferDetailCntr() override = default;

  void Clear() {
    imp_id_ = -1;
    asst_num_.clear();
    desc_.clear();
    inv_num_.clear();
  }
  void Assign(const CKXMDTransferDetailCntr& other) { *this = other; }

  int GetImpID() const { return imp_id_; }
  void SetImpID(int id) { imp_id_ = id; }
  const std::string& GetAsstNum() const { return asst_num_; }
  void SetAsstNum(const std::string& number) { asst_num_ = number; }
  const std::string& GetDesc() const { return desc_; }
  void SetDesc(const std::string& desc) { desc_ = desc; }
  const std::string& GetInvNum() const { return inv_num_; }
  void SetInvNum(const std::string& number) { inv_num_ = number; }

 private:
  int imp_id_ = -1;
  std::string asst_num_;
  std::string desc_;
  std::string inv_num_;
};

// One @KX_MDIM3 row.
class CKXMDTransferRefusalCntr : public Persistence::CNQValueContainer {
 public:
  // The characters of a reason the row keeps.
  static constexpr std::size_t kMaxReason = 254;

  CKXMDTransferRefusalCntr() = default;
  ~CKXMDTransferRefusalCntr() override = default;

  int GetImpID() const { return imp_id_; }
  void SetImpID(int id) { imp_id_ = id; }
  int GetLineNum() const { return line_num_; }
  void SetLineNum(int line) { line_num_ = line; }
  const std::string& GetReason() const { return reason_; }
  void SetReason(const std::string& reason) { reason_ = reason; }

 private:
  int imp_id_ = -1;
  int line_num_ = 0;
  std::string reason_;
};

// All header rows, the highest import number first. The writes throw what the framework throws.
class CKXMDTransferHeaderPCol : public TKXFieldListPCol<CKXMDTransferHeaderCntr> {
 public:
  explicit CKXMDTransferHeaderPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  ~CKXMDTransferHeaderPCol() override;

  bool FindByKey(int impId, CKXMDTransferHeaderCntr& header);
  void Update(const CKXMDTransferHeaderCntr& header);
  void Remove(int impId);
  bool Exists(int impId);

 protected:
  KXFieldList<CKXMDTransferHeaderCntr> Fields() const override;
  void AfterRead(CKXMDTransferHeaderCntr& header,
                 const Persistence::TyFieldValues& values) const override;
  void AfterWrite(const CKXMDTransferHeaderCntr& header,
                  Persistence::TyFieldValues& values) const override;
};

// Whether a collection of an import's detail rows reads them (for a write that only removes
// them all, none are read: a run's rows are as many as its assets).
enum class KXDetailRowsRead { kAll, kNone };

// The detail rows of one import.
class CKXMDTransferDetailPCol : public TKXFieldListPCol<CKXMDTransferDetailCntr> {
 public:
  CKXMDTransferDetailPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company, int impId,
                          KXDetailRowsRead read = KXDetailRowsRead::kAll);
  ~CKXMDTransferDetailPCol() override;

  void ContainerToInsertRow(const Persistence::CNQValueContainer& container,
                            TyInsertRow& row) override;
  bool FindByKey(const std::string& asstNum, CKXMDTransferDetailCntr& detail);
  void Update(const CKXMDTransferDetailCntr& detail);
  void Remove(const std::string& asstNum);
  bool Exists(const std::string& asstNum);
  void RemoveAll();

 protected:
  KXFieldList<CKXMDTransferDetailCntr> Fields() const override;

 private:
  Persistence::TyFieldValues KeyOf(const std::string& asstNum) const;
  int imp_id_;
};

// The refused lines of one import, in the order of their numbers.
class CKXMDTransferRefusalPCol : public TKXFieldListPCol<CKXMDTransferRefusalCntr> {
 public:
  CKXMDTransferRefusalPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company, int impId,
                           KXDetailRowsRead read = KXDetailRowsRead::kAll);
  ~CKXMDTransferRefusalPCol() override;

  void ContainerToInsertRow(const Persistence::CNQValueContainer& container,
                            TyInsertRow& row) override;
  void RemoveAll();

 protected:
  KXFieldList<CKXMDTransferRefusalCntr> Fields() const override;

 private:
  int imp_id_;
};

// An imported asset with entries in the general ledger.
struct KXImportPosting {
  std::string asset;
  long run = 0;          // the first depreciation run that posted it; 0 when only documents did
  std::string document;  // the first document with an uncancelled line item of it; or empty
};

// The refusal of the undo of import `impId` that the posting keeps, in the language: the run
// named, else the document, else the general words.
std::string KXImportPostingRefusal(long language, const KXImportPosting& posting, int impId);

class CKXMDTransferLog : public Persistence::CNQBusinessObjectBrowser {
 public:
  // Throws _com_error(E_OUTOFMEMORY) when a part cannot be made.
  CKXMDTransferLog(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                   const std::shared_ptr<QELtvuiCOM::IApplication>& application);
  ~CKXMDTransferLog() override;

  // Makes the run current (after one reload of the runs when it is not found); E_FAIL and a
  // cleared row when it does not exist. The loaded details are dropped in any case.
  HRESULT Goto(int impId);
  void GetData(CKXMDTransferHeaderCntr& header) const;
  HRESULT SetData(const CKXMDTransferHeaderCntr& header);
  int GetImpID() const;
  long GetRecordCount();
  HRESULT Refresh();
  // One more than the highest number loaded; 1 without runs.
  int GetNextImpID();

  // Each one transaction of its own (a level inside an open one): Add and Update write the
  // header row and the loaded details, Delete removes the current run's details and header.
  // A failure before the commit rolls back and is returned; nothing of it stays.
  HRESULT Add();
  HRESULT Update();
  HRESULT Delete();

  // The details in memory, one per asset number, in the order added.
  void ClearDetails();
  long GetDetailCount() const { return static_cast<long>(details_.size()); }
  bool GetDetailAt(long index, CKXMDTransferDetailCntr& detail) const;
  bool GetDetail(const std::string& asstNum, CKXMDTransferDetailCntr& detail) const;
  void AddDetail(const CKXMDTransferDetailCntr& detail);
  void SetDetail(const CKXMDTransferDetailCntr& detail) { AddDetail(detail); }
  void RemoveDetail(const CKXMDTransferDetailCntr& detail);

  // The refused lines in memory, in the order added; Add writes them with the run (the reason
  // cut to the row's size).
  void ClearRefusals() { refusals_.clear(); }
  void AddRefusal(int lineNum, const std::string& reason);
  long GetRefusalCount() const { return static_cast<long>(refusals_.size()); }
  bool GetRefusalAt(long index, CKXMDTransferRefusalCntr& refusal) const;
  // Replaces the refused lines by the current run's stored rows.
  void loadRefusals();

  // Writes the details in memory as new rows of run `impId` before its header (Add writes the
  // header and the details added since) and drops them from memory, so that a long import
  // holds no saved line's detail. A level of its own: on failure nothing is written and the
  // details stay in memory for Add.
  HRESULT AppendNewDetails(int impId);

  // Replaces the details by the current run's stored rows.
  void loadMDTransferDetails();
  HRESULT saveMDTransferDetails();
  HRESULT DeleteMDTransferDetails();
  // Whether an asset of the current run has entries in the general ledger; an asset that
  // cannot be read counts as having them.
  bool existPostings() { return FindPosting().has_value(); }
  // The first asset of the current run with entries in the general ledger, with the first
  // depreciation run and document that posted it; none when no asset has entries.
  std::optional<KXImportPosting> FindPosting();
  // The asset with the first run and the first document that posted it (each only names a
  // refusal: one that cannot be read is left out).
  KXImportPosting PostingOf(const std::string& asstNum);

 private:
  CKXMDTransferHeaderCntr& Cntr() const;
  CKXMDTransferHeaderPCol& PCol() const;
  HRESULT Write(const char* scopeName, bool update);
  // Adds the refused lines in memory as rows of the current run.
  HRESULT SaveRefusals(const CLogScope& scope);
  CKXMDTransferDetailPCol& NewDetailCollection();
  long FirstPostingRun(const std::string& asstNum);
  // Hands the first row's first value of the statement to `take`; nothing when there is none
  // or the statement fails.
  void FirstRowOf(const std::string& sql, const std::function<void(const _variant_t&)>& take);

  std::shared_ptr<QELtvuiCOM::IApplication> application_;
  std::vector<std::unique_ptr<CKXMDTransferDetailCntr>> details_;
  std::unordered_map<std::string, std::size_t> detail_index_;
  std::vector<CKXMDTransferRefusalCntr> refusals_;
  std::unique_ptr<CKXMDTransferDetailPCol> detail_pcol_;
  // The collection through which details of run appended_id_ were appended (the rest are new
  // rows as well); made once, since making one reads the run's rows.
  std::unique_ptr<CKXMDTransferDetailPCol> appended_;
  int appended_id_ = -1;
  std::unique_ptr<CKXBoFixedAssets> assets_;
};

// The depreciation runs that posted the asset to the general ledger, the first first, in the
// company's dialect (server type 2, 3, 5 or another).
std::string KXPostingRunsOfAssetStatement(int serverType, const std::string& asstNum);
// The documents with an uncancelled line item of the asset, in the order of their numbers.
std::string KXPostingDocumentsOfAssetStatement(int serverType, const std::string& asstNum);

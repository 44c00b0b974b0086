// CKXMasterDataTransfer: one job of the master-data import, the import of a file
// (startTransfer) or the undo of an earlier import (startUndo).
//
// An import reads the file twice: a format pass that stops at the first line of a wrong form
// (nothing is written then), and an import pass that converts, validates and saves asset by
// asset, each in its own transaction level, recalculates each saved asset's plan and at the end
// writes the import log (also for a run that imported nothing). A line that fails is logged with
// its number and reason and writes nothing of its own; the pass goes on. A line whose inventory
// number an asset of the company or an earlier line of the file has already is refused too. The
// caller's transaction around the job decides the run (KXRunImportInTransaction). The undo removes
// the run's assets in the order of their numbers, a batch of them in each transaction, up to the
// first asset with an uncancelled line item or with depreciation a run posted (it stops there),
// and deletes the log rows when all are gone. Which asset is the first posted one is decided
// inside the transaction that deletes a batch, so that another user's posting committed while
// the undo runs keeps its asset.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "addon/import/import_text.h"
#include "addon/import/inventory_numbers.h"
#include "addon/import/master_data_cntr.h"
#include "addon/import/stored_inventory_numbers.h"
#include "framework/date_time.h"
#include "host/data/fwd.h"
#include "host/ui/fwd.h"
#include "platform/hresult.h"

namespace HmxUtilities {
class CboFisYear;
}
class CKXAssetClasses;
class CKXAssetClassesCntr;
class CKXBoFixedAssets;
class CKXDeprAreas;
class CKXDeprCalculator;
class CKXDeprTypeCache;
class CKXMasterDataParser;
class CKXMasterDataReader;
class CKXMDTransferLog;
class CKXNumberRangeDraws;
class CLogScope;
class KXImportUndoStatements;

// What the engine shows of its progress; the job gives it the progress form. The defaults show
// nothing.
struct KXImportProgress {
  std::function<HRESULT()> open = [] { return S_OK; };
  std::function<void(const std::string& text, int position)> show = [](const std::string&, int) {};
  std::function<void()> close = [] {};
};

// The values the user chose for one job.
struct KXImportJobChoice {
  std::string file;          // the import file (import)
  CNQDateTime transferDate;  // the first day of the import's fiscal year (import)
  std::string fisYear;       // its code (import)
  bool import = true;
  int undoImportId = -1;  // the run to undo (undo)
};

// Validation codes of a line.
enum KXImportValidation : long {
  kxLineValid = 0,
  kxLineClass = 1,  // class missing, or the area not defined or not active for it
  kxLineDeprType = 2,
  kxLineDeprArea = 3,
  kxLineLife = 4,         // life parameters inconsistent
  kxLineAccumulated = 5,  // accumulated depreciation above the APC
  kxLineSalvage = 6,      // salvage value above the net book value
};

class CKXMasterDataTransfer {
 public:
  // Throws _com_error(E_OUTOFMEMORY) when a part cannot be made (also when no host fiscal year
  // holds the transfer date of an import).
  CKXMasterDataTransfer(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                        const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                        KXImportJobChoice choice, KXImportProgress progress = {});
  ~CKXMasterDataTransfer();
  CKXMasterDataTransfer(const CKXMasterDataTransfer&) = delete;
  CKXMasterDataTransfer& operator=(const CKXMasterDataTransfer&) = delete;

  // 0 when the file was read to its end; 1 from the format pass or the reader (the file
  // refused); the negative result of writing the log. Either way the run is recorded in the log.
  HRESULT startTransfer();
  // 0, E_ABORT when an asset has postings, else the failing step's result.
  HRESULT startUndo();
  // The assets the undo removes together, in one transaction (kUndoBatch unless set).
  static constexpr long kUndoBatch = 2000;
  void setUndoBatch(long assets) { undo_batch_ = assets; }

  int getLinesRead() const { return lines_read_; }
  // The asset lines the import pass read (the header line not counted).
  int getProcessedCount() const;
  // The first refusal of the job: the file's (it cannot be read) or the first refused line's,
  // "Line <n>: <reason>"; empty when nothing was refused.
  const KXImportText& getRefusal() const { return refusal_; }
  // The lines the job refused (each noted in the log with its reason).
  int getRefusedCount() const { return refused_; }
  int getSavedCount() const { return saved_; }
  int getLogCount() const { return logged_; }
  int getRemovedCount() const { return removed_; }

  HRESULT doDataFormatCheck();
  HRESULT doDataImport();
  long doDataValidation(CKXMasterDataCntr& data);
  HRESULT doUndoImport();
  bool hasAssetPostings(CKXBoFixedAssets& asset);

 private:
  // Steps of the undo. The run's first stored asset after `after` with postings; empty when
  // none has any.
  std::string FirstPostedAsset(const KXImportUndoStatements& sql, std::string after);
  // Removes the run's stored assets batch by batch, up to the first one with postings, which
  // it gives in `posted` (empty when it removed all); one with postings before the first batch
  // keeps them all.
  HRESULT RemoveAssetsBefore(const CLogScope& scope, const KXImportUndoStatements& sql,
                             std::string& posted);
  std::shared_ptr<QELtvbsCOM::IRecordset> Query() const;
  // The first column of the first row of the query as a number (0 without rows).
  long CountOf(const std::string& sql) const;
  // The first column of the query's n-th row, or of its last when it has fewer; empty without.
  std::string NthRow(const std::string& sql, long n) const;

  // Steps of one line of the import pass; false when the line is passed over.
  // Converts, validates and adds the current line's asset; false (logged) when it is passed
  // over.
  bool ImportLine();
  // Logs the current line's refusal ("Line <n>: <kind>: <reason>", in English), notes it for
  // the run's log in the user's language and notes the first one.
  void RefuseLine(const CLogScope& scope, const char* kind, const KXImportText& reason);
  void NoteRefusal(const KXImportText& text);
  // Recalculates and stores the plan of the current line's asset.
  HRESULT StorePlan();
  // Writes the run's header with its counts and the assets noted in the log; status
  // successful only when every processed line was saved and stored.
  HRESULT RecordRun(int impId, bool allStored);
  // The sizes of the text columns that take fields no master data checks.
  void ReadFieldSizes();
  // False (refused) when a text field of the current line is longer than its column.
  bool FieldsFit(const CLogScope& scope);
  // The refusal is `shape` with the field's `name`, `where` (its index or area), the text and
  // the size.
  bool FieldFits(const CLogScope& scope, const char* column, KXMessageId shape, KXMessageId name,
                 const std::string& where, const std::string& text);
  // Why the class's number range gives no number when it is used up; empty otherwise.
  KXImportText UsedUpNumberRange(const CKXAssetClassesCntr& assetClass);
  // Adds the current line's asset with the next number of its class's range; false when it
  // cannot be saved.
  bool AddLineAsset(const CKXAssetClassesCntr& assetClass);
  // False (refused) when an earlier line of the file or an asset of the company has the
  // current line's inventory number.
  bool InventoryNumberIsNew(const CLogScope& scope);
  // The first stored asset with the inventory number; empty when there is none.
  std::string AssetOfInventoryNumber(const std::string& number);
  long ValidateParams(const CKXMasterDataCntr& data, const std::string& itemCode,
                      std::string& postingType);
  long ValidateLife(const CKXFixedAssetsCntrParamsEx& params);
  // Whether the depreciation area exists, read once per area (the areas do not change during
  // the job, which holds the company's write lock).
  bool AreaExists(long area);
  // `salvagePercent`: of the posting area's type.
  long ValidateValues(CKXMasterDataCntr& data, const CNQCurrency& salvagePercent);
  void ShowStep(long textId);
  std::string Text(long id) const;

  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  std::shared_ptr<QELtvuiCOM::IApplication> application_;
  KXImportJobChoice choice_;
  KXImportProgress progress_;
  long language_;
  int lines_read_ = 0;
  int saved_ = 0;
  int lines_of_file_ = 0;
  int logged_ = 0;
  int removed_ = 0;
  long undo_batch_ = kUndoBatch;
  int posting_area_ = 0;
  int derived_area_ = 0;
  std::unique_ptr<CKXMasterDataReader> reader_;
  std::unique_ptr<CKXMasterDataParser> parser_;
  std::unique_ptr<CKXBoFixedAssets> assets_;
  std::unique_ptr<CKXAssetClasses> classes_;
  std::unique_ptr<CKXDeprAreas> areas_;
  std::shared_ptr<CKXDeprTypeCache> types_;  // the job's, shared with its calculator
  std::unique_ptr<CKXDeprCalculator> calculator_;
  std::shared_ptr<HmxUtilities::CboFisYear> fiscal_year_;
  std::unique_ptr<CKXMDTransferLog> log_;
  // The asset numbers of the import, written to their ranges once at the end of the pass.
  std::unique_ptr<CKXNumberRangeDraws> numbers_;
  CKXMasterDataCntr line_data_;
  std::string line_;                              // the text of the current line
  std::unique_ptr<CKXBoFixedAssets> line_asset_;  // the asset of the current line
  std::string undo_text_;
  int line_number_ = 0;  // of the current line in the file
  KXImportText refusal_;
  int refused_ = 0;
  // Per inventory number of the file: the first line that has it, and whether it was saved.
  KXInventoryNumbers inventory_numbers_;
  // The company's numbers when the pass began (its own assets' are in inventory_numbers_).
  KXStoredInventoryNumbers stored_numbers_;
  std::map<long, bool> area_exists_;
  std::map<std::string, std::size_t, std::less<>> field_sizes_;  // by column
};

// The assets with an inventory number, in the company's dialect (server type 2, 3, 5 or another).
std::string KXAssetOfInventoryNumberStatement(int serverType, const std::string& number);

// The import job's frame: startTransfer inside one transaction of the company, committed
// unless the result is negative (then nothing of the run stays). A thrown error rolls back and
// gives E_FAIL.
HRESULT KXRunImportInTransaction(CKXMasterDataTransfer& engine,
                                 const std::shared_ptr<QELtvbsCOM::ICompany>& company);

// The fixed-asset business object: one asset at a time, its master row and, loaded on first
// use, its evaluation parameters and year values of all fiscal years, its document lines and
// its cost-accounting assignments; navigation over all assets of the company, saving and
// changing an asset, and the change documents of parameter changes.
//
// The current fiscal year selects the rows the per-year accessors address. The caches are
// working copies: they change only memory until Add, Update, UpdateParams, UpdateValues or
// Create5xxTransaction write them. Every move, Refresh and Delete drops the details.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addon/assets/asset_documents.h"
#include "addon/assets/asset_master_record.h"
#include "addon/assets/asset_parameters.h"
#include "addon/assets/asset_year_values.h"
#include "addon/assets/cost_accounting_assignments.h"
#include "addon/assets/cost_accounting_slices.h"
#include "addon/base/stored_row.h"
#include "addon/config/language_country.h"
#include "framework/business_object.h"
#include "framework/currency.h"
#include "framework/date_time.h"
#include "framework/log.h"
#include "host/data/fwd.h"
#include "host/ui/fwd.h"
#include "platform/hresult.h"

namespace HmxUtilities {
class CboFisYear;
}
class CKXAssetClasses;
class CKXAssetClassesCntr;
class CKXDeprAreas;
class CKXDeprTypes;

// Update refused: another user or operation changed the stored asset since it was read.
inline constexpr HRESULT KX_E_ASSET_CHANGED_MEANWHILE = KX_E_CHANGED_MEANWHILE;

class CKXBoFixedAssets : public Persistence::CNQBusinessObject {
 public:
  // Throws _com_error: E_OUTOFMEMORY without an asset collection, E_FAIL without a recordset.
  CKXBoFixedAssets(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                   const std::shared_ptr<QELtvuiCOM::IApplication>& application);
  ~CKXBoFixedAssets() override;

  // Navigation: Next past the last asset wraps to the first and sets the end flag.
  HRESULT First();
  HRESULT Last();
  HRESULT Next();
  HRESULT Previous();
  bool IsEof();
  // Paging from the asset held (a found or added one too), one row read whatever the
  // register's size: kNext past the last wraps to the first and kPrevious before the first to
  // the last, as Next and Previous do; without an asset held they give the first and the last.
  HRESULT Page(Persistence::CNQPersistentCollection::SeekMove move);
  // E_FAIL and an empty row when the asset does not exist (after one reload of the assets).
  HRESULT Goto(const std::string& asstNum);
  // For reading only (a report): the stored rows are not remembered for the check of a later
  // save, and every write of the object is refused (E_UNEXPECTED). Set before the first read.
  void SetReadOnly(bool readOnly) { read_only_ = readOnly; }
  bool IsReadOnly() const { return read_only_; }
  HRESULT Refresh();
  HRESULT ReloadCollection();
  bool Exists(const std::string& asstNum);
  long GetRecordCount();

  void GetData(CKXFixedAssetsCntr& row) const;
  HRESULT SetData(const CKXFixedAssetsCntr& row);
  void SetCreationStamp(const std::shared_ptr<QELtvuiCOM::IApplication>& application);
  void SetUpdateStamp(const std::shared_ptr<QELtvuiCOM::IApplication>& application);
  const std::shared_ptr<QELtvuiCOM::IApplication>& GetApplication() const { return application_; }
  std::string GetAsstNum() const { return master_.GetAsstNum(); }
  std::string GetItemCode() const { return master_.GetItemCode(); }
  std::string GetDesc() const { return master_.GetDesc(); }
  CNQDateTime GetCapDate() const { return master_.GetCapDate(); }
  long GetStatusID() const { return master_.GetStatusID(); }
  CNQDateTime GetRetDate() const { return master_.GetRetDate(); }
  const std::string& GetFisYear() const { return fis_year_; }
  void SetFisYear(const std::string& fisYear) { fis_year_ = fisYear; }

  // The data-transfer key date when set, else the acquisition date.
  CNQDateTime GetFirstValueDate() const;
  bool hasPostings() const { return !GetFirstValueDate().IsNull(); }
  bool isRetired() const { return !master_.GetRetDate().IsNull(); }

  // Whether the parameter rows are in memory: read (and maybe changed) since the last move.
  bool ParamsLoaded() const { return params_loaded_; }

  // Rows of the current fiscal year.
  long getParamsCount();
  bool getParams(long dprArID, CKXFixedAssetsCntrParamsEx& row);
  bool getParamsByIndex(long index, CKXFixedAssetsCntrParamsEx& row);
  HRESULT addParamsItem(const CKXFixedAssetsCntrParamsEx& row);
  HRESULT updParamsItem(const CKXFixedAssetsCntrParamsEx& row);
  long getYearValuesCount();
  bool getYearValue(long dprArID, CKXFixedAssetsCntrValuesEx& row);
  bool getYearValueByIndex(long index, CKXFixedAssetsCntrValuesEx& row);
  HRESULT addValuesItem(const CKXFixedAssetsCntrValuesEx& row);
  HRESULT updValuesItem(const CKXFixedAssetsCntrValuesEx& row);
  void logParams();
  void logValues();
  long getDocLinesCount();
  bool getDocLineByIndex(long index, CKXDocumentLineCntr& line);

  // 0 when parameters and values of the year exist or were created from the current year,
  // 1 when one is missing on an asset with postings, negative on failure.
  HRESULT CheckFiscalYearData(const std::string& fisYear);
  bool getIsGWG();
  // Whether an asset document or a depreciation run of the asset was posted to the ledger;
  // true also when that cannot be read.
  bool hasGLEntries();
  // Whether a depreciation run posted the asset's depreciation to the ledger; true also when
  // that cannot be read.
  bool hasPostedDepreciation();

  // Writing: master row with the current year's parameters and values, in one transaction.
  // Update writes nothing and gives KX_E_ASSET_CHANGED_MEANWHILE when a stored row it would
  // write (master row, parameters and values of the year) is no longer the row this object
  // read: its copy is stale, and writing it would undo another operation's change.
  // Add refuses, before anything is written, a description the form refuses: none (781), or
  // one longer than the company's column (25305); the object's last error says why.
  HRESULT Add(CKXAssetClasses& classes, bool refresh);
  // Add for a job that hands the new asset on and never updates its master: the class as the
  // caller read it (not read again), the row written not read back (so that this object's
  // Update could not tell a change of the master meanwhile). `number`: the asset number the
  // job drew from the class's range itself; empty: drawn here.
  HRESULT AddForJob(const CKXAssetClassesCntr& assetClass, const std::string& number = {});
  HRESULT Update();
  HRESULT Delete();
  HRESULT DeleteAssetsFromImport();
  // The parameters or year values of the year; with KXWriteLevel::kCallers in the level
  // the caller holds open, a failure left to its rollback. With KXYearRowsStored::kNone the
  // caller knows that no row of the year is stored: every row is added in one statement
  // without a look-up (the table's unique key refuses one stored meanwhile).
  HRESULT UpdateParams(const std::string& fisYear, KXWriteLevel level = KXWriteLevel::kOwn,
                       KXYearRowsStored stored = KXYearRowsStored::kMaybe);
  HRESULT UpdateValues(const std::string& fisYear, KXWriteLevel level = KXWriteLevel::kOwn,
                       KXYearRowsStored stored = KXYearRowsStored::kMaybe);
  // UpdateParams then UpdateValues with KXWriteLevel::kCallers and KXYearRowsStored::kNone of
  // several assets: the parameters of all added together, then their year values.
  static HRESULT AddYearRowsOfAll(const std::vector<CKXBoFixedAssets*>& assets,
                                  const std::string& fisYear);
  // Whether the object holds parameters or year values of the year (loading them): for an
  // object just read, whether any is stored.
  bool HasYearRows(const std::string& fisYear);
  HRESULT ChangeAssetClass(const std::string& itemCode, const std::string& fisYear,
                           CKXAssetClasses& classes);
  HRESULT CreateCopy();
  void Clear();
  HRESULT resetParameters();
  HRESULT setDepreciationStartDate(const HmxUtilities::CboFisYear& fiscalYear,
                                   const CNQDateTime& postDate);

  // Change documents 530, 510, 520 and 540 of the current rows, then Update.
  HRESULT Create5xxTransaction(const CNQDateTime& postDate, const std::string& fisYear,
                               long postPrd);
  HRESULT Add5xxTransaction(long code, const CNQDateTime& postDate, const std::string& fisYear,
                            long postPrd, const CKXFixedAssetsCntrParamsEx& row);
  HRESULT Add5xxTransaction(long code, const CNQDateTime& postDate, const std::string& fisYear,
                            long postPrd, const CKXFixedAssetsCntrValuesEx& row);

  // Cost-accounting slices of a date range for two accounts.
  HRESULT GetProjectAndDistrRuleListByTimeRange(const CNQDateTime& from, const CNQDateTime& to,
                                                CostAccountingPairArray& list,
                                                const std::string& account,
                                                const std::string& account2, bool withProjects,
                                                bool withDistrRules);
  // The accounts' own codes; a job over many assets reads them once.
  KXCostAccountingDefaults GetCostAccountingDefaults(const std::string& account,
                                                   const std::string& account2, bool withProjects,
                                                   bool withDistrRules);
  HRESULT GetProjectAndDistrRuleListByDay(const CNQDateTime& date, const std::string& account,
                                          std::string& project, std::string& distrRule);

 private:
  HRESULT LoadDetailParams();
  HRESULT LoadDetailValues();
  HRESULT InitDetailParamsEmpty();
  HRESULT InitDetailValuesEmpty();
  void UnloadDetailParams();
  void UnloadDetailValues();
  HRESULT LoadDetailDocLines();
  void UnloadDetailDocLines();
  HRESULT LoadDetailCostAccountData();
  void UnloadDetailCostAccountData();
  void UnloadGWGData();
  // The year's rows of the asset; an asset just added has none stored, and its rows go in the
  // level of Add.
  HRESULT SaveDetailParams(bool added = false);
  HRESULT SaveDetailValues(bool added = false);
  // The steps of Add in one transaction: the number from the class's range (or `given`), the
  // master row and the year's rows; `found` is the result of reading the class.
  // The refusal of the master's description (Add); S_OK when it is one the form takes.
  HRESULT RefuseDescription(const CLogScope& scope);
  HRESULT AddNew(const CLogScope& scope, HRESULT found, const CKXAssetClassesCntr& assetClass,
                 const std::string& given = {});
  HRESULT DeleteDetailParams();
  HRESULT DeleteDetailValues();

  // One transaction around the steps (started only when `result` is not negative): host and
  // persistence errors and any other exception are logged and give E_FAIL; a negative result
  // rolls back, else the commit's result is returned.
  // Remembers the master row as stored (just read or written); nothing without an asset.
  void KeepStoredMaster(const CKXFixedAssetsCntr& stored);
  HRESULT KeepStoredMaster(HRESULT read);
  // S_OK while the stored rows Update would write are those read, else
  // KX_E_ASSET_CHANGED_MEANWHILE.
  HRESULT CheckStoredUnchanged(const CLogScope& scope);
  // How the detail rows load: for reading only when the object is.
  KXYearRowsUse RowsUse() const;
  HRESULT WriteSteps(const CLogScope& scope, HRESULT result,
                     const std::function<HRESULT(HRESULT)>& steps);
  // A write of year rows in a level of its own (WriteSteps) or in the caller's.
  HRESULT WriteYearRows(const CLogScope& scope, KXWriteLevel level,
                        const std::function<HRESULT()>& write);
  // The steps of Add, Update, Delete and DeleteAssetsFromImport: each runs while the result is
  // not negative, a skipped one logs its text with the result so far.
  HRESULT RunStep(const CLogScope& scope, HRESULT result, const char* skipped,
                  const std::function<HRESULT()>& step);
  // The asset's master, parameter, value and stored plan rows, step after step.
  HRESULT DeleteAssetRows(const CLogScope& scope, HRESULT result);
  HRESULT DeleteStoredDepreciation(const CLogScope& scope);
  // A new asset number from the class's range; empty when none can be drawn.
  std::string DrawAssetNumber(long rangeId);
  // True when the query gives a row; an error is logged and counts as a row.
  bool QueryHasRows(const CLogScope& scope, const std::string& sql);
  std::string ChangeRemark(long code, const CKXFixedAssetsCntrParamsEx* params,
                           const CKXFixedAssetsCntrValuesEx* values) const;
  HRESULT WriteChangeDocument(long code, const CNQDateTime& postDate, const std::string& fisYear,
                              long postPrd, const CKXFixedAssetsCntrParamsEx* params,
                              const CKXFixedAssetsCntrValuesEx* values);
  std::string AccountDefaultRule(const std::string& account);
  std::string AccountDefaultProject(const std::string& account);
  CKXLanguage UserLanguage() const;
  CKXCountry CompanyCountry() const;

  std::shared_ptr<QELtvuiCOM::IApplication> application_;
  std::shared_ptr<QELtvbsCOM::IRecordset> recordset_;
  bool not_positioned_ = true;
  bool end_ = false;
  bool read_only_ = false;
  std::unique_ptr<CKXFixedAssetsPCol> assets_;
  std::string fis_year_;
  bool params_loaded_ = false;
  bool params_replace_ = false;
  std::unique_ptr<CKXFixedAssetParams> params_;
  bool values_loaded_ = false;
  bool values_replace_ = false;
  std::unique_ptr<CKXFixedAssetYearValues> values_;
  bool doc_lines_loaded_ = false;
  std::unique_ptr<CKXDocumentLinePCol> doc_line_pcol_;
  CKXFixedAssetsCntr master_;
  // The master row as stored when read or written last (its field map is built only for the
  // check before a save).
  std::optional<CKXFixedAssetsCntr> stored_master_;
  std::vector<std::pair<std::string, std::unique_ptr<CKXDocumentLineCntr>>> doc_lines_;
  bool cost_accounting_loaded_ = false;
  std::unique_ptr<CKXFixedAssetProject> projects_;
  std::unique_ptr<CKXFixedAssetDistrRule> distr_rules_;
  std::unique_ptr<CKXDeprAreas> depr_areas_;
  std::unique_ptr<CKXAssetClasses> asset_classes_;
  std::unique_ptr<CKXDeprTypes> depr_types_;
};

/*
 * Imports asset lines from a text file and takes such an import back. startTransfer makes two
 * passes: doDataFormatCheck must accept the whole file before doDataImport stores anything, and in
 * the second pass a refused line is logged and the next one tried. ImportLine converts, checks and
 * stores a line through line_data_ and line_asset_, and StorePlan computes the plan on that same
 * asset. KXRunImportInTransaction puts the import into one transaction; startUndo removes a run's
 * assets in batches with a transaction each and deletes the run's log last.
 */
#include "addon/import/master_data_transfer.h"

#include <cstdint>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "addon/assets/asset_line_item_rows.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/assets/transaction_line_items.h"
#include "addon/base/allocation.h"
#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "addon/base/messages.h"
#include "addon/config/asset_classes.h"
#include "addon/config/depr_type_cache.h"
#include "addon/config/depreciation_areas.h"
#include "addon/config/number_range_draws.h"
#include "addon/config/number_ranges.h"
#include "addon/depreciation/depr_calculator.h"
#include "addon/depreciation/plan_change_counts.h"
#include "addon/hostdata/fiscal_year_cache.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/import/import_messages.h"
#include "addon/import/import_undo_sql.h"
#include "addon/import/inventory_numbers.h"
#include "addon/import/master_data_parser.h"
#include "addon/import/master_data_reader.h"
#include "addon/import/md_transfer_log.h"
#include "addon/import/stored_inventory_numbers.h"
#include "framework/languages.h"
#include "framework/log.h"
#include "framework/nq_bstr.h"
#include "framework/text_cut.h"
#include "framework/transaction.h"
#include "host/data/company.h"
#include "host/data/page_cache.h"
#include "host/data/recordset.h"
#include "host/data/sql_quote.h"
#include "host/data/user_tables.h"
#include "host/ui/application.h"
#include "platform/com_error.h"
#include "platform/windows.h"

namespace {

constexpr long kDefaultLanguage = 3;
constexpr DWORD kStepPause = 300;
// The highest value that counting lines or removed assets can reach on the progress display, not
// 100.
constexpr int kProgressEnd = 90;
// The saved lines whose log details are written together during the import pass.
constexpr long kDetailBatch = 256;
// The stored inventory numbers read at once per line of the file at most: reading a number
// costs a fraction of looking one up.
constexpr std::size_t kStoredNumbersPerLine = 4;

// The calculator of the job: the job's types, and the add-on's fiscal years read once (no year
// change can run while the import holds the company).
KXDeprCalculatorSettings CalculatorSettings(const CKXLanguage& language, const CKXCountry& country,
                                            const std::shared_ptr<CKXDeprTypeCache>& types) {
  KXDeprCalculatorSettings settings;
  settings.Language = language;
  settings.Country = country;
  settings.Types = types;
  settings.FiscalYearsFixed = true;
  return settings;
}

// The sum of ordinary, unplanned and the three special depreciations. ValidateValues uses it both
// for the limit by APC and for the book value, so the two checks cannot drift apart.
CNQCurrency AccumulatedDepreciation(const CKXFixedAssetsCntrValues& values) {
  return values.GetOrDpAcc() + values.GetUnDpAcc() + values.GetSpDpAcc1() + values.GetSpDpAcc2() +
         values.GetSpDpAcc3();
}

}  // namespace

// Works without an application too: the language then falls back to kDefaultLanguage and the
// country comes from the company. Such a run stores its assets without a creation stamp and its
// header without an import stamp.
CKXMasterDataTransfer::CKXMasterDataTransfer(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company,
    const std::shared_ptr<QELtvuiCOM::IApplication>& application, KXImportJobChoice choice,
    KXImportProgress progress)
    : company_(company),
      application_(application),
      choice_(std::move(choice)),
      progress_(std::move(progress)),
      language_(application ? application->Language() : kDefaultLanguage) {
  CLogBase<CReturnValue<void>> scope("CKXMasterDataTransfer::CKXMasterDataTransfer",
                                     GetLogContext(), false);
  const CKXLanguage language(nq::IsoFromHostLanguage(language_));
  const CKXCountry country(application ? application->Company().CountryCode : company->Country());
  reader_ = KXMakeUnique<CKXMasterDataReader>(scope, "CKXMasterDataReader", choice_.file);
  parser_ = KXMakeUnique<CKXMasterDataParser>(scope, "CKXMasterDataParser", choice_.transferDate,
                                              choice_.fisYear);
  assets_ = KXMakeUnique<CKXBoFixedAssets>(scope, "CKXFixedAssets", company, application);
  classes_ =
      KXMakeUnique<CKXAssetClasses>(scope, "CKXAssetClasses", company, language, CKXCountry(""));
  areas_ = KXMakeUnique<CKXDeprAreas>(scope, "CKXDeprAreas", company, language, country, false);
  int posting = 0;
  int derived = 0;
  // Without such an area, posting_area_ and derived_area_ keep their initial values.
  if (areas_->FindPostingAreaWithDerived(posting, derived)) {
    posting_area_ = posting;
    derived_area_ = derived;
  }
  // One cache serves both the validation of the lines and the calculator, so a depreciation type
  // is judged and calculated from the same data.
  types_ = KXAllocate(scope, "CKXDeprTypes", [&] {
    return std::make_shared<CKXDeprTypeCache>(company, language, country);
  });
  calculator_ = KXAllocate(scope, "CKXDeprCalculator", [&] {
    return std::make_unique<CKXDeprCalculator>(company, *assets_, application,
                                               CalculatorSettings(language, country, types_));
  });
  // Only an import needs the fiscal year, for the plans in StorePlan. An undo gets neither this
  // object nor the field sizes, so the import path must not be entered with an engine built for an
  // undo.
  if (choice_.import) {
    fiscal_year_ = GetFiscalYearForDate(company, choice_.transferDate);
    if (!fiscal_year_) KXThrowOutOfMemory(scope, "CboFisYear");
  }
  log_ = KXMakeUnique<CKXMDTransferLog>(scope, "CKXMDTransferLog", company, application);
  numbers_ =
      KXMakeUnique<CKXNumberRangeDraws>(scope, "CKXNumberRangeDraws", company, kxRangeMasterData);
  if (choice_.import) ReadFieldSizes();
}

CKXMasterDataTransfer::~CKXMasterDataTransfer() = default;

std::string CKXMasterDataTransfer::Text(long id) const {
  CNQBSTR text;
  text.LoadStringW(id, language_);
  return text.str();
}

// Sleep blocks the calling thread for 300 milliseconds per step, on top of the work itself.
void CKXMasterDataTransfer::ShowStep(long textId) {
  progress_.show(Text(textId), 0);
  Sleep(kStepPause);
}

// A refused file is still recorded as a run with nothing processed. The result stays the plain
// code 1 in that case, unless the recording itself fails, whose HRESULT then replaces it. The
// difference matters to KXRunImportInTransaction, which rolls back on failing HRESULTs only.
HRESULT CKXMasterDataTransfer::startTransfer() {
  CLogBase<CReturnValue<long>> scope("CKXMasterDataTransfer::startTransfer", GetLogContext(), false,
                                     S_OK);
  progress_.open();
  ShowStep(kxmsg::kMasterDataTransferStarts);
  ShowStep(kxmsg::kCheckingImportFileFormat);
  HRESULT result = doDataFormatCheck();
  if (result == S_OK) {
    ShowStep(kxmsg::kImportingMasterData);
    result = doDataImport();
  } else {
    // A refused file imported nothing: the run is recorded so, no line counted as processed.
    lines_read_ = 0;
    saved_ = 0;
    log_->ClearDetails();
    const HRESULT recorded = RecordRun(log_->GetNextImpID(), false);
    if (FAILED(recorded)) result = recorded;
  }
  progress_.close();
  return scope.SetReturnValue(result);
}

// Reads every line but converts none, and stops at the first one refused. reader_ answers 1 for
// failure, which as an HRESULT is S_FALSE: the tests here must compare with S_OK, as FAILED would
// let it pass.
HRESULT CKXMasterDataTransfer::doDataFormatCheck() {
  CLogBase<CReturnValue<long>> scope("CKXMasterDataTransfer::doDataFormatCheck", GetLogContext(),
                                     false, S_OK);
  HRESULT result = reader_->FileOpen();
  if (result != S_OK) {
    NoteRefusal(reader_->GetErrorText().empty()
                    ? KXImportText(kxmsg::kFileCannotBeRead, {choice_.file})
                    : reader_->GetErrorText());
  }
  while (result == S_OK && reader_->FileEnde() == 1 && reader_->FileError() == 1) {
    std::optional<std::string> line;
    result = reader_->ReadLine(line);
    if (result != S_OK) NoteRefusal(reader_->GetErrorText());
    // A success without a line is the end behind a final line feed. It goes back to the loop
    // condition, which FileEnde then ends.
    if (result != S_OK || !line) continue;
    line_number_ = reader_->GetLineNumber();
    parser_->SetLineNumber(line_number_);
    result = parser_->CheckLineDataFormat(*line);
    if (result != S_OK) RefuseLine(scope, "Format Error", parser_->GetRefusalText());
  }
  lines_read_ = reader_->GetLineNumber();
  // The total is set only by a complete pass; doDataImport takes it for the progress and for how
  // many stored inventory numbers to read.
  if (result == S_OK) lines_of_file_ = lines_read_;
  reader_->FileClose();
  return scope.SetReturnValue(result);
}

HRESULT CKXMasterDataTransfer::doDataImport() {
  CLogBase<CReturnValue<long>> scope("CKXMasterDataTransfer::doDataImport", GetLogContext(), false,
                                     S_OK);
  // Every line adds an asset with its year rows and plan in the one transaction of the import.
  const host::data::PageCacheScope pageCache(*company_, host::data::kWriteJobPageCacheKib);
  // The reader counts from its construction; the import pass reads the file a second time.
  reader_ = std::make_unique<CKXMasterDataReader>(choice_.file);
  lines_read_ = 0;
  saved_ = 0;
  bool allStored = true;
  const int impId = log_->GetNextImpID();
  log_->ClearDetails();
  inventory_numbers_.Clear();
  // For a file of 1000 lines this allows up to 4000 stored numbers to be read ahead, which spares
  // InventoryNumberIsNew queries.
  stored_numbers_.Read(company_, kStoredNumbersPerLine * static_cast<std::size_t>(lines_of_file_));
  const std::string caption = Text(kxmsg::kImportingAssets);
  HRESULT result = reader_->FileOpen();
  while (result == S_OK && reader_->FileEnde() == 1 && reader_->FileError() == 1) {
    std::optional<std::string> line;
    if (reader_->ReadLine(line) != S_OK || !line) continue;
    line_data_.Clear();
    line_number_ = reader_->GetLineNumber();
    parser_->SetLineNumber(line_number_);
    if (++lines_read_ == 1) continue;  // the header line is never imported
    const std::string progress = std::string(caption) + ": " + std::to_string(lines_read_ - 1) +
                                 "/" + std::to_string(lines_of_file_ - 1);
    scope.LogInfo("%s", progress);
    progress_.show(progress, lines_of_file_ > 0 ? lines_read_ * kProgressEnd / lines_of_file_ : 0);
    line_ = *line;
    // ImportLine has already logged the reason and counted the refusal. The run goes on, and
    // RecordRun later sees fewer saved than processed lines.
    if (!ImportLine()) continue;
    CKXMDTransferDetailCntr detail;
    detail.SetAsstNum(line_asset_->GetAsstNum());
    detail.SetImpID(impId);
    detail.SetDesc(line_data_.GetAsset().GetDesc());
    detail.SetInvNum(line_data_.GetAsset().GetInvNum());
    log_->AddDetail(detail);
    // Writes the details in blocks of 256 instead of one by one. A failure here only warns and
    // does not end the run.
    if (log_->GetDetailCount() >= kDetailBatch && FAILED(log_->AppendNewDetails(impId)))
      scope.LogWarning("The log details are kept for the end of the run");
    ++saved_;
    // The asset is stored; a plan that cannot be stored marks the run as failed, and the asset
    // stays in the log so that its undo finds it.
    if (StorePlan() != S_OK) {
      RefuseLine(scope, "Data Saving Error",
                 KXImportText(kxmsg::kPlanCannotBeStored, {line_asset_->GetAsstNum()}));
      allStored = false;
    }
  }
  reader_->FileClose();
  // The last line's asset can go now: StorePlan has put the calculator back on assets_, so nothing
  // there refers to it any more.
  line_asset_.reset();
  // The numbers drawn during the loop are written once, for all lines together. If that fails, the
  // failing HRESULT leaves before the run is recorded and makes the caller roll back the whole
  // import.
  result = numbers_->Write();
  if (FAILED(result)) return scope.SetReturnValue(result);
  result = RecordRun(impId, allStored);
  return scope.SetReturnValue(result);
}

HRESULT CKXMasterDataTransfer::StorePlan() {
  // The calculator works on the asset just added, as it holds it, and then on its own again.
  // The asset has no line items yet (the line's values are its year values) and no stored
  // plan: neither is read.
  calculator_->UseAsset(*line_asset_);
  calculator_->UseAssetItems(
      std::make_shared<const CKXAssetLineItemRows>(line_asset_->GetAsstNum()));
  calculator_->UseNewAsset(line_asset_->GetAsstNum());
  // Has to run on success and on an exception alike. The next ImportLine destroys line_asset_, and
  // a calculator still set to it would refer to a dead object.
  const auto ownAgain = [&] {
    calculator_->UseNewAsset({});
    calculator_->UseAssetItems(nullptr);
    calculator_->UseAsset(*assets_);
  };
  HRESULT result = E_FAIL;
  try {
    result = calculator_->UpdateDepr(line_asset_->GetAsstNum(), *fiscal_year_, true, false);
  } catch (...) {
    ownAgain();
    throw;
  }
  ownAgain();
  return result;
}

// Successful means that at least one asset was saved, every processed line was, and each plan was
// stored. With 10 lines processed and 9 saved the run is failed, although the 9 assets stay; a
// file with only a header has 0 saved and is failed too.
HRESULT CKXMasterDataTransfer::RecordRun(int impId, bool allStored) {
  const int processed = getProcessedCount();
  CKXMDTransferHeaderCntr header;
  header.SetImpID(impId);
  header.SetNumSave(saved_);
  header.SetNumProc(processed);
  header.SetStatus(allStored && saved_ > 0 && saved_ == processed ? kxImportSuccessful
                                                                  : kxImportFailed);
  if (application_) header.SetImportStamp(*application_);
  log_->SetData(header);
  return log_->Add();
}

// Leaves out the header line: 11 lines read are 10 processed. An empty file and a file with only
// its header both give 0.
int CKXMasterDataTransfer::getProcessedCount() const {
  return lines_read_ > 1 ? lines_read_ - 1 : 0;
}

// Keeps the first reason only; later ones are found in the log.
void CKXMasterDataTransfer::NoteRefusal(const KXImportText& text) {
  if (refusal_.empty()) refusal_ = text;
}

// The one place where a line's refusal is noted. The log scope gets it in English, the transfer
// log in the user's language, and the first one of the run is also kept for the caller. It does
// not stop anything: each caller has to return or go on by itself.
void CKXMasterDataTransfer::RefuseLine(const CLogScope& scope, const char* kind,
                                       const KXImportText& reason) {
  scope.LogError("Line %d: %s: %s", line_number_, kind, reason.English());
  ++refused_;
  log_->AddRefusal(line_number_, reason.In(language_));
  NoteRefusal(KXImportText(kxmsg::kRefusedLine, {std::to_string(line_number_), reason}));
}

// Looks first among the earlier lines of the file, then in the company's data. An empty number is
// not compared, so any number of lines may come without one.
bool CKXMasterDataTransfer::InventoryNumberIsNew(const CLogScope& scope) {
  const std::string number = line_data_.GetAsset().GetInvNum();
  if (number.empty()) return true;
  // A saved earlier line's asset is stored in the job's transaction and holds the number.
  std::string asset;
  // The callback leaves the asset it found in `asset`, which then picks the message: with an asset
  // the refusal names it, without one only the earlier line.
  const std::optional<int> earlier = inventory_numbers_.Find(number, [&] {
    asset = AssetOfInventoryNumber(number);
    return !asset.empty();
  });
  if (earlier) {
    const std::string line = std::to_string(*earlier);
    RefuseLine(scope, "Duplicate Inventory Number",
               asset.empty() ? KXImportText(kxmsg::kInventoryNumberInEarlierLine, {number, line})
                             : KXImportText(kxmsg::kInventoryNumberInEarlierLineAsset,
                                            {number, line, asset}));
    return false;
  }
  // Entered before the line is validated, so a later line can be compared with it; ImportLine
  // marks the number as saved once the asset is stored.
  inventory_numbers_.Add(number, line_number_);
  // A no from the numbers read ahead saves the query. A yes only means that the number may be
  // there, so the query below decides.
  if (!stored_numbers_.MayHold(number)) return true;
  asset = AssetOfInventoryNumber(number);
  if (asset.empty()) return true;
  RefuseLine(scope, "Duplicate Inventory Number",
             KXImportText(kxmsg::kInventoryNumberExists, {number, asset}));
  return false;
}

std::string CKXMasterDataTransfer::AssetOfInventoryNumber(const std::string& number) {
  auto recordset = company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  if (!recordset) throw _com_error(E_FAIL, "No recordset");
  recordset->DoQuery(KXAssetOfInventoryNumberStatement(company_->DbServerType(), number));
  // The statement sorts by asset number, so with several holders the first row gives the lowest
  // one. An empty result means that no asset has the number.
  return recordset->EoF() ? std::string() : recordset->FieldValue(0).ToString();
}

// The number reaches the statement only through QuoteSqlText, as it is free text from the file.
// The variants differ in the quoting of names and in the N prefix of the literal; a change to the
// query has to be made in all of them.
std::string KXAssetOfInventoryNumberStatement(int serverType, const std::string& number) {
  const std::string literal = host::data::QuoteSqlText(number);
  switch (serverType) {
    case 5:
      return "SELECT \"U_AsstNum\" FROM @KX_OAMD WHERE \"U_InvNum\" = " + literal +
             " ORDER BY \"U_AsstNum\"";
    case 2:
      return "SELECT U_AsstNum FROM @KX_OAMD WHERE U_InvNum = " + literal + " ORDER BY U_AsstNum";
    case 3:
      return "SELECT U_AsstNum FROM [@KX_OAMD] WHERE U_InvNum = " + literal + " ORDER BY U_AsstNum";
    default:
      return "SELECT U_AsstNum FROM [@KX_OAMD] WHERE U_InvNum = N" + literal +
             " ORDER BY U_AsstNum";
  }
}

// Each check returns false after its refusal has been noted, so a line is refused for one reason
// only. line_data_ must have been cleared by the caller, as the conversion fills it group by
// group.
bool CKXMasterDataTransfer::ImportLine() {
  CLogBase<CReturnValue<long>> scope("CKXMasterDataTransfer::doDataImport", GetLogContext(), false,
                                     S_OK);
  if (parser_->ConvertData(line_, line_data_) != 0) {
    RefuseLine(scope, "Data Conversion Error", parser_->GetRefusalText());
    return false;
  }
  // Comes before the inventory number check, so that a number too long for its column is not
  // entered as one of an earlier line.
  if (!FieldsFit(scope)) return false;
  if (!InventoryNumberIsNew(scope)) return false;
  if (doDataValidation(line_data_) != kxLineValid) return false;
  line_asset_.reset();
  line_asset_ = KXMakeUnique<CKXBoFixedAssets>(scope, "CKXFixedAssets", company_, application_);
  line_asset_->SetFisYear(choice_.fisYear);
  line_asset_->SetData(line_data_.GetAsset());
  // Has to run before the two loops below, as they hand the area rows of line_data_ to the asset.
  line_data_.CopyAreaData(posting_area_, derived_area_, *types_);
  CKXFixedAssetsCntrParamsEx params;
  for (long i = 0; line_data_.GetParamsAt(i, params); ++i) line_asset_->addParamsItem(params);
  CKXFixedAssetsCntrValuesEx values;
  for (long i = 0; line_data_.GetValuesAt(i, values); ++i) line_asset_->addValuesItem(values);
  if (application_) line_asset_->SetCreationStamp(application_);
  // Drops an error left by an earlier call, since the text read below on failure would otherwise
  // name a reason that has nothing to do with this line.
  company_->ClearLastError();
  // The class validation positioned on (the classes do not change during the job).
  CKXAssetClassesCntr assetClass;
  // Relies on doDataValidation having moved classes_ to this line's class; without that call the
  // asset would be added with the class of another line.
  classes_->GetData(assetClass);
  if (!AddLineAsset(assetClass)) {
    // The class's number range used up, the asset's own reason, else the database's.
    KXImportText reason = UsedUpNumberRange(assetClass);
    if (reason.empty()) reason = line_asset_->GetLastErrorMessage();
    if (reason.empty()) reason = company_->LastErrorText();
    RefuseLine(scope, "Data Saving Error",
               reason.empty() ? KXImportText(kxmsg::kAssetCannotBeSaved)
                              : KXImportText(kxmsg::kAssetCannotBeSavedBecause, {reason}));
    return false;
  }
  inventory_numbers_.MarkSaved(line_data_.GetAsset().GetInvNum(), line_number_);
  return true;
}

// Next gives the number to use, and Take follows only once the asset is stored. An asset that
// could not be added therefore takes no number from the range, and the next line can still get it.
bool CKXMasterDataTransfer::AddLineAsset(const CKXAssetClassesCntr& assetClass) {
  const long rangeId = assetClass.GetNumID();
  const std::string number = numbers_->Next(rangeId);
  // A range the job holds as used up gives no number (its row is written at the end); a range
  // the company does not have fails the asset's own draw.
  if (number.empty() && numbers_->Range(rangeId) != nullptr) return false;
  if (line_asset_->AddForJob(assetClass, number) != S_OK) return false;
  numbers_->Take(rangeId);
  return true;
}

// Gives an empty text when the range is unknown or still has numbers, which sends ImportLine on to
// the next possible reason.
KXImportText CKXMasterDataTransfer::UsedUpNumberRange(const CKXAssetClassesCntr& assetClass) {
  const CKXNumberRangesCntr* range = numbers_->Range(assetClass.GetNumID());
  if (range == nullptr || CKXNumberRanges::HasNumber(*range)) return {};
  return KXImportText(kxmsg::kNumberRangeUsedUp,
                      {std::to_string(range->GetID()), range->GetName(), assetClass.GetItemCode()});
}

// --- field sizes ---------------------------------------------------------------------------

namespace {

// The text fields of a line that no master data checks, with the columns that store them.
struct KXAssetTextField {
  const char* column;  // of @KX_OAMD, without "U_"
  KXMessageId name;
  int index;  // the field of the line
  std::string (CKXFixedAssetsCntr::*get)() const;
};

struct KXValuesTextField {
  const char* column;  // of @KX_OAMD3, without "U_"
  KXMessageId name;
  std::string (CKXFixedAssetsCntrValues::*get)() const;
};

// Each index is the position in the import line, named in the refusal. The column names serve as
// keys of field_sizes_ together with those of kValuesTextFields, so no name may stand in both
// tables: the second size would not be entered.
constexpr KXAssetTextField kAssetTextFields[] = {
    {"InvNum", kxmsg::kFieldInventoryNumber, 0, &CKXFixedAssetsCntr::GetInvNum},
    {"VendCode", kxmsg::kFieldVendorCode, 5, &CKXFixedAssetsCntr::GetVendCode},
    {"VendDesc", kxmsg::kFieldVendorName, 6, &CKXFixedAssetsCntr::GetVendDesc},
    {"SerNum", kxmsg::kFieldSerialNumber, 7, &CKXFixedAssetsCntr::GetSerNum},
    {"User01", kxmsg::kFieldUser1, 8, &CKXFixedAssetsCntr::GetUser01},
    {"User02", kxmsg::kFieldUser2, 9, &CKXFixedAssetsCntr::GetUser02},
};

constexpr KXValuesTextField kValuesTextFields[] = {
    {"SpDpKey1", kxmsg::kFieldSpecialKey1, &CKXFixedAssetsCntrValues::GetSpDpKey1},
    {"SpDpKey2", kxmsg::kFieldSpecialKey2, &CKXFixedAssetsCntrValues::GetSpDpKey2},
    {"SpDpKey3", kxmsg::kFieldSpecialKey3, &CKXFixedAssetsCntrValues::GetSpDpKey3},
};

// The size of a text column in characters; none when the company does not define it.
std::optional<std::size_t> ColumnSize(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                      const char* table, const char* column) {
  QELtvbsCOM::IUserFieldDefinition definition(company);
  // A column without a usable size gets no entry, and FieldFits then lets every text pass for it.
  if (!definition.GetByKey(table, column) || definition.Size <= 0) return std::nullopt;
  return static_cast<std::size_t>(definition.Size);
}

}  // namespace

void CKXMasterDataTransfer::ReadFieldSizes() {
  for (const KXAssetTextField& field : kAssetTextFields)
    if (const auto size = ColumnSize(company_, "@KX_OAMD", field.column))
      field_sizes_.emplace(field.column, *size);
  for (const KXValuesTextField& field : kValuesTextFields)
    if (const auto size = ColumnSize(company_, "@KX_OAMD3", field.column))
      field_sizes_.emplace(field.column, *size);
}

bool CKXMasterDataTransfer::FieldFits(const CLogScope& scope, const char* column, KXMessageId shape,
                                      KXMessageId name, const std::string& where,
                                      const std::string& text) {
  const auto size = field_sizes_.find(column);
  // Compares characters with characters, as the column's size is in characters while the text is
  // UTF-8: five letters of which one is an umlaut take six bytes but need a size of five. A text
  // that fills the column exactly fits.
  if (size == field_sizes_.end() || CountCharacters(text) <= size->second) return true;
  RefuseLine(scope, "Field Length",
             KXImportText(shape, {KXImportText(name), where, CKXMasterDataParser::Quote(text),
                                  std::to_string(size->second)}));
  return false;
}

// Checks the asset's own fields first, then the three special keys of each area row, and stops at
// the first one too long. The refusal names the field by its index in the line for the asset, by
// the area for a row.
bool CKXMasterDataTransfer::FieldsFit(const CLogScope& scope) {
  for (const KXAssetTextField& field : kAssetTextFields) {
    if (!FieldFits(scope, field.column, kxmsg::kFieldLongerThan, field.name,
                   std::to_string(field.index), (line_data_.GetAsset().*field.get)()))
      return false;
  }
  CKXFixedAssetsCntrValuesEx values;
  for (long i = 0; line_data_.GetValuesAt(i, values); ++i) {
    for (const KXValuesTextField& field : kValuesTextFields) {
      if (!FieldFits(scope, field.column, kxmsg::kAreaFieldLongerThan, field.name,
                     std::to_string(values.GetDprArID()), (values.*field.get)()))
        return false;
    }
  }
  return true;
}

// --- validation ------------------------------------------------------------------------------

bool CKXMasterDataTransfer::AreaExists(long area) {
  if (const auto known = area_exists_.find(area); known != area_exists_.end()) return known->second;
  const bool exists = areas_->Exists(area);
  // Both answers are kept, so an area that does not exist is also looked up once per job only.
  area_exists_.emplace(area, exists);
  return exists;
}

// Gives kxLineValid or the code of the first check that failed. Beyond checking it changes `data`:
// ValidateValues enters the salvage value there, so it has to run before the rows are handed to
// the asset.
long CKXMasterDataTransfer::doDataValidation(CKXMasterDataCntr& data) {
  CLogBase<CReturnValue<long>> scope("CKXMasterDataTransfer::doDataValidation", GetLogContext(),
                                     false, kxLineValid);
  const std::string itemCode = data.GetAsset().GetItemCode();
  // The class of the line before is current still (the classes do not change during the job).
  if (itemCode.empty() || classes_->GetItemCode() != itemCode) {
    if (!classes_->Exists(itemCode)) {
      RefuseLine(scope, "Asset Class unavailable",
                 KXImportText(kxmsg::kClassDoesNotExist, {CKXMasterDataParser::Quote(itemCode)}));
      return scope.SetReturnValue(kxLineClass);
    }
    classes_->Goto(itemCode);
  }
  std::string postingTypeId;
  long code = ValidateParams(data, itemCode, postingTypeId);
  if (code != kxLineValid) return scope.SetReturnValue(code);
  // A line without a group for the posting area leaves the type empty. If no type is found the
  // percentage is zero, and no salvage value is set.
  const CKXDeprTypesCntr* postingType = types_->Find(postingTypeId);
  return scope.SetReturnValue(
      ValidateValues(data, postingType ? postingType->GetSalvPerc() : CNQCurrency()));
}

// Checks every area row for its type, its area, the area's row in the class and whether that is
// active, and last its life. On the way it notes the type of the posting area, which the caller
// needs for the salvage percentage.
long CKXMasterDataTransfer::ValidateParams(const CKXMasterDataCntr& data,
                                           const std::string& itemCode, std::string& postingType) {
  CLogBase<CReturnValue<long>> scope("CKXMasterDataTransfer::doDataValidation", GetLogContext(),
                                     false, kxLineValid);
  CKXFixedAssetsCntrParamsEx params;
  for (long i = 0; data.GetParamsAt(i, params); ++i) {
    const long area = params.GetDprArID();
    if (area == posting_area_) postingType = params.GetDprTypID();
    if (!types_->Exists(params.GetDprTypID())) {
      RefuseLine(scope, "Depr. Type unavailable",
                 KXImportText(kxmsg::kTypeDoesNotExist,
                              {CKXMasterDataParser::Quote(params.GetDprTypID())}));
      return scope.SetReturnValue(kxLineDeprType);
    }
    if (!AreaExists(area)) {
      RefuseLine(scope, "Depr. Area unavailable",
                 KXImportText(kxmsg::kLineAreaDoesNotExist, {std::to_string(area)}));
      return scope.SetReturnValue(kxLineDeprArea);
    }
    CKXAssetClassesCntrEvalParams classRow;
    if (!classes_->GetEvalParams(static_cast<int>(area), classRow)) {
      RefuseLine(scope, "Depr. Area not defined",
                 KXImportText(kxmsg::kAreaNotDefinedForClass, {std::to_string(area), itemCode}));
      return scope.SetReturnValue(kxLineClass);
    }
    if (!classRow.GetActive()) {
      RefuseLine(scope, "Depr. Area inactive",
                 KXImportText(kxmsg::kAreaNotActiveForClass, {std::to_string(area), itemCode}));
      return scope.SetReturnValue(kxLineClass);
    }
    const long code = ValidateLife(params);
    if (code != kxLineValid) return scope.SetReturnValue(code);
  }
  return scope.GetReturnValue();
}

// Both lives are in months and have to agree with the time from the start of depreciation to the
// transfer date. After 12 months, a life of 60 needs 48 remaining; 50 would be refused.
long CKXMasterDataTransfer::ValidateLife(const CKXFixedAssetsCntrParamsEx& params) {
  CLogBase<CReturnValue<long>> scope("CKXMasterDataTransfer::doDataValidation", GetLogContext(),
                                     false, kxLineValid);
  const long useLife = params.GetUseLife();
  const long remLife = params.GetRemLife();
  if (useLife < 0 || remLife < 0 || useLife < remLife) {
    RefuseLine(
        scope, "Life Parameter",
        KXImportText(kxmsg::kLifeNegative, {std::to_string(useLife), std::to_string(remLife)}));
    return scope.SetReturnValue(kxLineLife);
  }
  const long months = choice_.transferDate.GetDateSpanInMonths(params.GetDprDate());
  if (useLife > 0 && remLife > 0 && useLife - remLife != months) {
    RefuseLine(scope, "Life Parameter",
               KXImportText(kxmsg::kLifeNotMonthsElapsed,
                            {std::to_string(useLife), std::to_string(remLife),
                             std::to_string(months), params.GetDprDate().GetDateAsBSTR_ISO8601()}));
    return scope.SetReturnValue(kxLineLife);
  }
  // Nothing remaining means fully depreciated, so the life must be over by the transfer date. A
  // life of 60 passes after 72 months and is refused after 24.
  if (remLife == 0 && useLife > months) {
    RefuseLine(scope, "Life Parameter",
               KXImportText(kxmsg::kLifeLongerThanElapsed,
                            {std::to_string(useLife), std::to_string(months),
                             params.GetDprDate().GetDateAsBSTR_ISO8601(),
                             choice_.transferDate.GetDateAsBSTR_ISO8601()}));
    return scope.SetReturnValue(kxLineLife);
  }
  return scope.GetReturnValue();
}

// Needs two passes: the salvage value comes from the posting area's APC, but it goes into the rows
// of all areas, also those before the posting area.
long CKXMasterDataTransfer::ValidateValues(CKXMasterDataCntr& data,
                                           const CNQCurrency& salvagePercent) {
  CLogBase<CReturnValue<long>> scope("CKXMasterDataTransfer::doDataValidation", GetLogContext(),
                                     false, kxLineValid);
  CNQCurrency salvage;
  CKXFixedAssetsCntrValuesEx values;
  for (long i = 0; data.GetValuesAt(i, values); ++i) {
    if (values.GetAPC() < AccumulatedDepreciation(values)) {
      RefuseLine(scope, "Year Values",
                 KXImportText(kxmsg::kAccumulatedAboveAPC,
                              {AccumulatedDepreciation(values).ToBSTR(),
                               std::to_string(values.GetDprArID()), values.GetAPC().ToBSTR()}));
      return scope.SetReturnValue(kxLineAccumulated);
    }
    // With an APC of 1000 and 10 percent the salvage value is 100. If 950 is already depreciated,
    // the book value of 50 lies below it and the second pass refuses the line; at exactly 100 it
    // would pass.
    if (values.GetDprArID() == posting_area_ && !salvagePercent.IsZero())
      salvage = CNQCurrency::MulDiv(values.GetAPC(), salvagePercent, CNQCurrency(100));
  }
  if (salvage.IsZero()) return scope.GetReturnValue();
  // Rounded before the comparison, so the check uses the same amount that is stored.
  salvage.Round(2);
  for (long i = 0; data.GetValuesAt(i, values); ++i) {
    values.SetSalvageV(salvage);
    // `values` is a local container, so the changed row has to be handed back.
    data.SetValues(values);
    const CNQCurrency bookValue = values.GetAPC() - AccumulatedDepreciation(values);
    if (values.GetDprArID() == posting_area_ && bookValue < salvage) {
      RefuseLine(
          scope, "Year Values",
          KXImportText(kxmsg::kSalvageAboveBookValue, {salvage.ToBSTR(), bookValue.ToBSTR()}));
      return scope.SetReturnValue(kxLineSalvage);
    }
  }
  return scope.GetReturnValue();
}

// --- undo ------------------------------------------------------------------------------------

HRESULT CKXMasterDataTransfer::startUndo() {
  CLogBase<CReturnValue<long>> scope("CKXMasterDataTransfer::startUndo", GetLogContext(), false,
                                     S_OK);
  HRESULT result = progress_.open();
  CNQBSTR text;
  text.Format(Text(kxmsg::kUndoingImport).c_str(), choice_.undoImportId);
  undo_text_ = text.str();
  progress_.show(undo_text_, 0);
  Sleep(kStepPause);
  if (result == S_OK) result = doUndoImport();
  progress_.close();
  return scope.SetReturnValue(result);
}

// The log entry is deleted last and only when nothing failed or stopped. After a partial undo the
// run therefore stays in the log.
HRESULT CKXMasterDataTransfer::doUndoImport() {
  CLogBase<CReturnValue<long>> scope("CKXMasterDataTransfer::doUndoImport", GetLogContext(), false,
                                     S_OK);
  // Positions log_ on the run, which the Delete at the end relies on. An unknown run ends the undo
  // here before any asset is touched.
  HRESULT result = log_->Goto(choice_.undoImportId);
  removed_ = 0;
  if (result != S_OK) return scope.SetReturnValue(result);
  const KXImportUndoStatements sql(company_->DbServerType(), choice_.undoImportId);
  result =
      KXCatchDataErrors(scope, [&] { logged_ = static_cast<int>(CountOf(sql.DetailCount())); });
  std::string posted;
  if (SUCCEEDED(result)) result = RemoveAssetsBefore(scope, sql, posted);
  if (SUCCEEDED(result) && !posted.empty()) {
    // Postings found before the first batch refuse the whole undo by name; one that another
    // user made while the undo ran stops it where it stands.
    const std::string refusal =
        removed_ == 0
            ? KXImportPostingRefusal(language_, log_->PostingOf(posted), choice_.undoImportId)
            : Text(kxmsg::kPostingsPreventRemoval);
    scope.LogError("%s", refusal);
    if (application_) application_->MessageBox(refusal, 1, Text(kxmsg::kOk), "", "");
    progress_.close();
    // A failing code, so that the log entry survives and the caller does not take the stopped undo
    // for a complete one.
    result = E_ABORT;
  }
  if (result == S_OK) result = log_->Delete();
  return scope.SetReturnValue(result);
}

// The statement only gives candidates; hasAssetPostings decides, since a cancelled posting does
// not count. Each round asks for the first candidate after the last one, so the search moves
// forward and ends with an empty string when none is left.
std::string CKXMasterDataTransfer::FirstPostedAsset(const KXImportUndoStatements& sql,
                                                    std::string after) {
  for (;;) {
    const std::string candidate = NthRow(sql.PostingCandidatesAfter(after), 1);
    if (candidate.empty()) return candidate;
    if (SUCCEEDED(assets_->Goto(candidate)) && hasAssetPostings(*assets_)) return candidate;
    after = candidate;
  }
}

// Each batch's transaction holds the company's write lock from its start, so what it reads
// there stays true until its delete commits. The first posted asset is decided in the first
// batch's transaction, over every asset of the import: one found there removes nothing. It is
// decided again in every later batch in which the company's data version shows that another
// connection committed since (a posting, a run, a cancellation): a decision is never older
// than the last write of another user, and the undo stops before an asset posted meanwhile.
HRESULT CKXMasterDataTransfer::RemoveAssetsBefore(const CLogScope& scope,
                                                  const KXImportUndoStatements& sql,
                                                  std::string& posted) {
  std::optional<std::int64_t> decidedAt;
  std::string after;
  for (;;) {
    std::string last;
    long stored = 0;
    const HRESULT result = KXWriteInTransaction(*log_, scope, [&] {
      const std::int64_t version = company_->DataVersion();
      const bool first = !decidedAt;
      // An empty optional differs from every version, so the first batch does the search. Later
      // batches search again only after a foreign commit, and then only behind the assets already
      // removed.
      if (decidedAt != version) {
        posted = FirstPostedAsset(sql, after);
        decidedAt = version;
      }
      // An asset of the import with postings when the undo begins keeps every asset.
      if (first && !posted.empty()) return S_OK;
      // NthRow gives the last row there is when fewer than undo_batch_ follow. With a batch of 100
      // and 250 assets the batches end at assets 100, 200 and 250, and the next round finds none
      // and ends.
      last = NthRow(sql.AssetsAfter(after, posted), undo_batch_);
      if (!last.empty()) KXCountPlanChangesOnceInTransaction(*company_);
      // The master rows go last: their delete counts the assets removed.
      for (const std::string& text :
           last.empty() ? std::vector<std::string>() : sql.DeleteAssets(after, last)) {
        const auto recordset = Query();
        recordset->DoQuery(text);
        stored = recordset->ChangedRows();
      }
      return S_OK;
    });
    if (FAILED(result)) {
      scope.LogError("Failed to remove the assets after %s up to %s", after, last);
      return result;
    }
    if (last.empty()) return result;
    // Counted only after the transaction succeeded, so a batch that failed is not in the number.
    // With 50 of 200 removed the progress shows 50 * 90 / 200 = 22.
    removed_ += static_cast<int>(stored);
    progress_.show(undo_text_, logged_ > 0 ? removed_ * kProgressEnd / logged_ : 0);
    after = last;
  }
}

std::shared_ptr<QELtvbsCOM::IRecordset> CKXMasterDataTransfer::Query() const {
  auto recordset = company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  if (!recordset) throw _com_error(E_OUTOFMEMORY);
  return recordset;
}

long CKXMasterDataTransfer::CountOf(const std::string& sql) const {
  const auto recordset = Query();
  recordset->DoQuery(sql);
  return recordset->EoF() ? 0 : static_cast<long>(recordset->FieldValue(0).ToLong());
}

// Gives the first column of row `n`, counted from 1, or of the last row when there are fewer;
// empty when there is no row at all. Callers use the empty string as the sign that nothing
// follows.
std::string CKXMasterDataTransfer::NthRow(const std::string& sql, long n) const {
  const auto recordset = Query();
  recordset->DoQueryForward(sql);
  std::string value;
  for (long row = 0; row < n && !recordset->EoF(); ++row, recordset->MoveNext())
    value = recordset->FieldValue(0).ToString();
  return value;
}

// An asset counts as posted when one of its line items is not cancelled or a run posted
// depreciation on it. One with cancelled items only may be removed.
bool CKXMasterDataTransfer::hasAssetPostings(CKXBoFixedAssets& asset) {
  CLogBase<CReturnValue<long>> scope("CKXMasterDataTransfer::hasAssetPostings", GetLogContext(),
                                     false, 0);
  // Spares the reading of the line items for an asset without postings.
  if (!asset.hasPostings()) return false;
  CKXTransactionLineItems items(company_, asset.GetAsstNum(), "", false);
  for (HRESULT moved = items.First(); moved == S_OK && !items.EoF(); moved = items.Next()) {
    if (!items.GetCntr()->GetCanceled()) {
      scope.SetReturnValue(1);
      return true;
    }
  }
  // Depreciation a run posted stays in the ledger: the asset that holds it must stay too.
  if (asset.hasPostedDepreciation()) {
    scope.SetReturnValue(1);
    return true;
  }
  return false;
}

// Lets no exception out: whatever is thrown while the import runs is turned into E_FAIL after a
// rollback.
HRESULT KXRunImportInTransaction(CKXMasterDataTransfer& engine,
                                 const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  CLogBase<CReturnValue<long>> scope("ThreadExecute", GetLogContext(), false, S_OK);
  std::shared_ptr<Persistence::CNQTransaction> transaction;
  try {
    transaction = Persistence::CNQTransactionManager::Start(company);
    // The imported assets and their plans count as one change of the plan.
    KXCountPlanChangesOnceInTransaction(*company);
    const HRESULT result = engine.startTransfer();
    // The plain code 1 of a refused file is S_FALSE and does not count as FAILED, so the record of
    // that run is committed. Lines refused during the import do not roll back either: the assets
    // saved beside them stay. Only a failing HRESULT undoes everything.
    const HRESULT ended = FAILED(result) ? transaction->Rollback() : transaction->Commit();
    // The engine's own failure goes before one of the rollback; after a good run a failed commit
    // is what the caller gets.
    return scope.SetReturnValue(FAILED(result) ? result : (FAILED(ended) ? ended : result));
  } catch (...) {
    // The pointer is still null when starting the transaction threw, and the transaction may
    // already be closed when its commit did.
    if (transaction && transaction->IsOpen()) transaction->Rollback();
    return scope.SetReturnValue(E_FAIL);
  }
}

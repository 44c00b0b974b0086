/*
 * Runs the form that starts, undoes and displays master-data imports. OnInitForm binds the data
 * sources and creates the log, fiscal-year and asset-mode objects the button handlers depend on.
 * OnItemEvent turns a finished button press into a call; import and undo both end in ThreadStart,
 * which copies the choices into a block and posts it, while Display opens a second form. The bound
 * column sources act as a one-row buffer in both directions: FormPutData fills them before it adds
 * a row, and GetLineData loads a selected row back into them before its import number is read.
 */
#include "addon/import/forms/master_data_transfer_form.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "addon/base/common.h"
#include "addon/base/messages.h"
#include "addon/config/asset_mode.h"
#include "addon/forms/event_descriptions.h"
#include "addon/forms/message_loop.h"
#include "addon/hostdata/addon_fiscal_years.h"
#include "addon/hostdata/time_stamp.h"
#include "addon/import/forms/import_job.h"
#include "addon/import/forms/md_transfer_results_form.h"
#include "addon/import/import_messages.h"
#include "addon/import/md_transfer_log.h"
#include "framework/log.h"
#include "framework/nq_bstr.h"
#include "framework/util.h"
#include "host/ui/application.h"
#include "host/ui/combo_box.h"
#include "host/ui/data_sources.h"
#include "host/ui/events.h"
#include "host/ui/form.h"
#include "host/ui/matrix.h"
#include "platform/com_error.h"
#include "platform/shell.h"

namespace {

// These numbers must agree with the table in InitXMLMap, since items and data sources are looked
// up by them as text. The import's own number is kImpNo (2516, KX_FMT_MX_CO_IMPNO); the similar
// symbol KX_FMT_MX_CO_IMP_NO is 2519, the count of saved records.
constexpr long kFileSource = 2502;
constexpr long kBrowseButton = 2503;
constexpr long kImportButton = 2504;
constexpr long kYearSource = 2506;
constexpr long kMatrix = 2514;
constexpr long kRowNo = 2515;
constexpr long kImpNo = 2516;
constexpr long kStatus = 2517;
constexpr long kProcNo = 2518;
constexpr long kSavedNo = 2519;
constexpr long kDate = 2520;
constexpr long kTime = 2521;
constexpr long kUser = 2522;
constexpr long kDisplayButton = 2523;
constexpr long kUndoButton = 2524;
// SHGetPathFromIDListW is not told the buffer's size and expects at least MAX_PATH (260)
// characters, so this must not drop below that.
constexpr std::size_t kPathSize = 1024;

// 2502 becomes "2502"; OnItemEvent turns such a text back into the number with atol.
std::string Uid(long number) { return std::to_string(number); }

}  // namespace

CFrmMasterDataTransfer::CFrmMasterDataTransfer(IKXFormServices* services)
    : TKXFormLife(services) {
  CLogBase<CReturnValue<void>> scope("CFrmMasterDataTransfer::CFrmMasterDataTransfer",
                                     GetLogContext(), false);
}

CFrmMasterDataTransfer::~CFrmMasterDataTransfer() = default;

long CFrmMasterDataTransfer::InitXMLMap() {
  const std::pair<const char*, long> entries[] = {
      {"KX_FMT", 2500},
      {"KX_FMT_BT_IMPORT", 2504},
      {"KX_ITM_BT_CANCEL", 2},
      {"KX_FMT_ST_FILE", 2501},
      {"KX_FMT_ET_FILE", 2502},
      {"KX_FMT_BT_FILE", 2503},
      {"KX_FMT_ST_YEAR", 2505},
      {"KX_FMT_CO_YEAR", 2506},
      {"KX_FMT_ST_EXPORTS", 2513},
      {"KX_FMT_MX_EXPORTS", 2514},
      {"KX_FMT_MX_CO_ROWNO", 2515},
      {"KX_FMT_MX_CO_IMPNO", 2516},
      {"KX_FMT_MX_CO_STATUS", 2517},
      {"KX_FMT_MX_CO_PROC_NO", 2518},
      {"KX_FMT_MX_CO_IMP_NO", 2519},
      {"KX_FMT_MX_CO_DATE", 2520},
      {"KX_FMT_MX_CO_TIME", 2521},
      {"KX_FMT_MX_CO_USER", 2522},
      {"KX_FMT_BT_DISPLAY", 2523},
      {"KX_FMT_BT_UNDO", 2524},
  };
  // The end marker has to stay the last entry, so new symbols go into the table above and not
  // after this loop.
  for (const auto& [symbol, number] : entries)
    m_XMLMap.push_back({symbol, static_cast<std::uint32_t>(number), ""});
  m_XMLMap.push_back(XmlMapEnd());
  return 0;
}

std::string CFrmMasterDataTransfer::Text(long id) const {
  CNQBSTR text;
  text.LoadStringW(id, GetApplication()->Language());
  return text.str();
}

void CFrmMasterDataTransfer::ShowMessage(const std::string& text) const {
  GetApplication()->MessageBox(text, 1, Text(kxmsg::kOk), "", "");
}

// The order matters: the sources and items come first, then the three data objects, and only then
// the fill methods that use both. The result is that of FormPutData.
long CFrmMasterDataTransfer::OnInitForm() {
  CLogBase<CReturnValue<long>> scope("CFrmMasterDataTransfer::OnInitForm", GetLogContext(), false,
                                     0);
  return Guarded(scope, [&] {
    QELtvuiCOM::IUserDataSources& sources = GetForm()->DataSources().UserDataSources();
    file_ = sources.Item(Uid(kFileSource));
    year_ = sources.Item(Uid(kYearSource));
    row_no_ = sources.Item(Uid(kRowNo));
    imp_no_ = sources.Item(Uid(kImpNo));
    status_ = sources.Item(Uid(kStatus));
    proc_no_ = sources.Item(Uid(kProcNo));
    saved_no_ = sources.Item(Uid(kSavedNo));
    date_ = sources.Item(Uid(kDate));
    time_ = sources.Item(Uid(kTime));
    user_ = sources.Item(Uid(kUser));
    // Without the combo box or the matrix the form cannot work, so the throw leaves the lambda
    // before anything below uses them.
    if (FAILED(GetFormItemSpecific(kYearSource, years_combo_)) ||
        FAILED(GetFormItemSpecific(kMatrix, matrix_)))
      throw _com_error(E_FAIL);
    status_column_ = matrix_->Columns().Item(Uid(kStatus));
    GetForm()->SetDefaultButton(Uid(kImportButton));
    fiscal_years_ = std::make_unique<CKXFiscalYears>(GetCompany());
    log_ = std::make_unique<CKXMDTransferLog>(GetCompany(), GetApplication());
    asset_mode_ = std::make_unique<CKXAssetMode>(GetCompany());
    FormInitComboBoxFisYears();
    FormInitMxCmbStatus();
    scope.SetReturnValue(FormPutData());
  });
}

// Each entry has the year's code as value and its first and last day as description. A failure is
// logged and not passed on, so the form still opens with the years added so far.
void CFrmMasterDataTransfer::FormInitComboBoxFisYears() {
  CLogBase<CReturnValue<long>> scope("CFrmMasterDataTransfer::FormInitComboBoxFisYears",
                                     GetLogContext(), false, 0);
  try {
    // Emptied first, so that a second call does not add the same years again.
    CNQUtil::ValidValuesRemoveAll(years_combo_->ValidValues());
    fiscal_years_->Refresh();
    for (HRESULT moved = fiscal_years_->First(); moved == S_OK && !fiscal_years_->EoF();
         moved = fiscal_years_->Next()) {
      years_combo_->ValidValues().Add(fiscal_years_->GetFisYear(),
                                      StringFromDate(fiscal_years_->GetDateFrom()) + " - " +
                                          StringFromDate(fiscal_years_->GetDateTo()));
    }
    // When no fiscal year covers today the field stays empty, and FormValidate refuses the import
    // until the user picks a year.
    std::string today;
    if (FAILED(fiscal_years_->FindYearByDate(CNQDateTime(nqDateToday), today))) today.clear();
    year_->SetValue(today);
  } catch (...) {
    scope.LogError("Exception caught!");
  }
}

// The values "1" and "2" are what FormPutData writes from the header's status, so each status
// shows as its text. A further status would need its entry here.
void CFrmMasterDataTransfer::FormInitMxCmbStatus() {
  CLogBase<CReturnValue<void>> scope("CFrmMasterDataTransfer::FormInitMxCmbStatus", GetLogContext(),
                                     false);
  status_column_->ValidValues().Add("1", Text(kxmsg::kImportSuccessful));
  status_column_->ValidValues().Add("2", Text(kxmsg::kImportFailed));
}

// The matrix is cleared before the log is read again, so an empty log leaves an empty matrix. An
// exception is only logged: the rows added up to then stay and the result is still S_OK.
HRESULT CFrmMasterDataTransfer::FormPutData() {
  CLogBase<CReturnValue<long>> scope("CFrmMasterDataTransfer::FormPutData", GetLogContext(), false,
                                     S_OK);
  try {
    matrix_->Clear();
    log_->Refresh();
    if (log_->GetRecordCount() == 0) return scope.GetReturnValue();
    int row = 1;
    for (HRESULT moved = log_->First(); moved == S_OK && !log_->EoF(); moved = log_->Next()) {
      CKXMDTransferHeaderCntr header;
      log_->GetData(header);
      // The sources are shared by all rows, so each one must be set before AddRow; one left out
      // would carry over the value of the row before.
      row_no_->SetValue(std::to_string(row++));
      imp_no_->SetValue(std::to_string(header.GetImpID()));
      status_->SetValue(std::to_string(header.GetStatus()));
      proc_no_->SetValue(std::to_string(header.GetNumProc()));
      saved_no_->SetValue(std::to_string(header.GetNumSave()));
      date_->SetValue(header.GetImpDate().GetDateAsBSTR());
      time_->SetValue(header.GetImportStamp().GetTimeAsText());
      user_->SetValue(header.GetImpUser());
      matrix_->AddRow(1, -1);
    }
  } catch (...) {
    scope.LogError("Exception caught!");
  }
  return scope.GetReturnValue();
}

long CFrmMasterDataTransfer::OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) {
  CLogBase<CReturnValue<long>> scope("CFrmMasterDataTransfer::OnItemEvent", GetLogContext(), false,
                                     0);
  // Set before the guarded part, so that the host goes on with the event even when the handling
  // below fails. A null pointer is accepted.
  if (BubbleEvent) *BubbleEvent = true;
  return Guarded(scope, [&] {
    // An item whose id is no number gives 0, which matches no button and ends in the default case.
    const long item = std::atol(pVal.ItemUID().c_str());
    scope.LogDbg0("%s\n", DescribeItemEvent(pVal, HMXItemUIDToResourceSymbol(item)));
    // The host reports a press before and after its own handling; acting only on the second keeps
    // a button from running twice.
    if (pVal.EventType() != QELtvuiCOM::et_ITEM_PRESSED || pVal.BeforeAction()) return;
    switch (item) {
      case kBrowseButton: {
        std::string path;
        // A cancelled dialog leaves the file chosen earlier in place.
        if (BrowseForImportFile(path)) file_->SetValue(path);
        break;
      }
      case kImportButton:
        if (SUCCEEDED(FormValidate())) ExecuteImport();
        break;
      case kDisplayButton:
        OnShowDetails();
        break;
      case kUndoButton:
        UndoImport();
        break;
      default:
        break;
    }
  });
}

long CFrmMasterDataTransfer::OnMenuEvent(const QELtvuiCOM::IMenuEvent& /*pVal*/,
                                         bool* BubbleEvent) {
  CLogBase<CReturnValue<long>> scope("CFrmMasterDataTransfer::OnMenuEvent", GetLogContext(), false,
                                     0);
  if (BubbleEvent) *BubbleEvent = true;
  return scope.GetReturnValue();
}

// Lets the user pick a file through the shell's folder dialog. The path is written only when the
// function returns true.
bool CFrmMasterDataTransfer::BrowseForImportFile(std::string& path) {
  char buffer[kPathSize] = "File Name";
  BROWSEINFOW info;
  info.pszDisplayName = buffer;
  info.lpszTitle = buffer;
  // The flag adds files to the dialog but folders can still be chosen, which is why FormValidate
  // tests for a folder.
  info.ulFlags = BIF_BROWSEINCLUDEFILES;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  if (chosen == nullptr) return false;
  char chosenPath[kPathSize] = {};
  const bool found = SHGetPathFromIDListW(chosen, chosenPath) != 0;
  // The caller owns the returned id list; it is freed before the result is looked at, so both
  // outcomes release it.
  CoTaskMemFree(chosen);
  if (found) path = chosenPath;
  return found;
}

// Tests by reading one byte. An empty file passes, because fgetc returns EOF with feof set; a
// folder that could be opened fails, because EOF then comes from a read error and feof is not set.
bool CFrmMasterDataTransfer::ImportFileExists(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return false;
  // A folder opens on some systems; reading it fails.
  const bool readable = std::fgetc(file) != EOF || std::feof(file);
  // fclose stands first in the condition so that the file is closed even when it was not readable.
  return std::fclose(file) == 0 && readable;
}

bool CFrmMasterDataTransfer::IsTransferMode() {
  // OnInitForm only creates the object, so it is moved to its first record here before the mode is
  // read.
  asset_mode_->First();
  return asset_mode_->GetSysMode() == kxSysModeTransfer;
}

// The checks stop at the first refusal, so the user sees one message at a time: with both file and
// year empty, only kFileNameEmpty appears. Success means that ExecuteImport may run.
HRESULT CFrmMasterDataTransfer::FormValidate() {
  CLogBase<CReturnValue<long>> scope("CFrmMasterDataTransfer::FormValidate", GetLogContext(), false,
                                     S_OK);
  try {
    const std::string file = file_->Value();
    std::error_code ignored;
    // The overload with an error code does not throw; a path it cannot examine counts as no folder
    // and is left to ImportFileExists below.
    if (!file.empty() && std::filesystem::is_directory(file, ignored)) {
      Services().StatusBarErrorWithReason(GetApplication(), kxmsg::kImportFileIsFolder, file);
      return scope.SetReturnValue(E_FAIL);
    }
    long refusal = 0;
    if (file.empty()) {
      refusal = kxmsg::kFileNameEmpty;
    } else if (!ImportFileExists(file)) {
      refusal = kxmsg::kFileNotFound;
    } else if (year_->Value().empty()) {
      refusal = kxmsg::kImportFiscalYearEmpty;
    }
    if (refusal != 0) {
      Services().StatusBarError(GetApplication(), refusal);
      return scope.SetReturnValue(E_FAIL);
    }
    // Comes last and uses a message box, where the checks of the fields above report in the status
    // bar.
    if (!IsTransferMode()) {
      const std::string text = Text(kxmsg::kAssetModeNotTransfer);
      ShowMessage(text);
      scope.LogWarning("%s", text);
      return scope.SetReturnValue(E_FAIL);
    }
  } catch (...) {
    // An unexpected exception counts as a refusal, so no import starts on input that was not fully
    // checked.
    scope.LogError("Exception caught!");
    Services().StatusBarError(GetApplication(), kxmsg::kUnknownError);
    return scope.SetReturnValue(E_FAIL);
  }
  return scope.GetReturnValue();
}

// Copies the values the job needs now, because it runs after this event, when the user may have
// changed or closed the form. S_OK means that the job was posted, not that the import or undo
// succeeded.
HRESULT CFrmMasterDataTransfer::ThreadStart(bool import) {
  CLogBase<CReturnValue<long>> scope("CFrmMasterDataTransfer::ThreadStart", GetLogContext(), false,
                                     S_OK);
  auto block = std::make_shared<CKXThreadImportParams>();
  block->import = import;
  if (import) {
    block->fisYear = year_->Value();
    // Goto moves to the chosen year, and GetDateFrom below reads from that position; without it
    // the key date could be another year's first day.
    if (FAILED(fiscal_years_->Goto(block->fisYear))) {
      Services().StatusBarError(GetApplication(), kxmsg::kImportFiscalYearEmpty);
      return scope.SetReturnValue(E_FAIL);
    }
    block->keyDate = fiscal_years_->GetDateFrom();
    block->file = file_->Value();
  } else {
    // An undo needs only the import's number; file, year and key date keep their defaults.
    block->importId = selected_import_;
  }
  block->formLeft = GetForm()->Left();
  block->formTop = GetForm()->Top();
  block->company = GetCompany();
  block->application = GetApplication();
  // The block's member is a weak pointer, so the waiting job does not keep a closed form alive.
  block->form = std::static_pointer_cast<CFrmMasterDataTransfer>(shared_from_this());
  block->services = &Services();
  // The lambda holds its own share of the block, which therefore outlives this method until the
  // posted job is gone.
  RunOnMainThread(Services().JobWindow(), [block] { ThreadExecuteImport(*block); });
  return scope.GetReturnValue();
}

int CFrmMasterDataTransfer::GetSelectedLogRow() const { return matrix_->GetNextSelectedRow(0, 1); }

// Asks the user first, then checks the mode and the postings, and posts the job only when nothing
// objects. A missing selection returns 1, which is no failure for the FAILED macro.
HRESULT CFrmMasterDataTransfer::UndoImport() {
  CLogBase<CReturnValue<long>> scope("CFrmMasterDataTransfer::UndoImport", GetLogContext(), false,
                                     S_OK);
  const int row = GetSelectedLogRow();
  if (row < 0) {
    scope.LogWarning("No row selected.");
    return scope.SetReturnValue(1);
  }
  // Loads the selected row into the data sources, so that imp_no_ holds this row's number and not
  // that of the row added last.
  matrix_->GetLineData(row);
  selected_import_ = std::atoi(imp_no_->Value().c_str());
  CNQBSTR question;
  question.Format(GetApplication()->Language(), kxmsg::kUndoImportQuestion, selected_import_);
  // The result is the number of the button: 1 is OK. Any other answer ends the undo with S_OK, as
  // declining is no error.
  if (GetApplication()->MessageBox(question.str(), 1, Text(kxmsg::kOk), Text(kxmsg::kCancel), "") !=
      1)
    return scope.GetReturnValue();
  if (!IsTransferMode()) {
    const std::string text = Text(kxmsg::kAssetModeNotTransfer);
    ShowMessage(text);
    scope.LogWarning("%s", text);
    return scope.SetReturnValue(E_FAIL);
  }
  // FindPosting and GetImpID work on the log's current record, so the log must stand on the
  // selected import first.
  const HRESULT found = log_->Goto(selected_import_);
  if (FAILED(found)) return scope.SetReturnValue(found);
  // An import with a posting is not undone; the user is told which posting stands in the way, and
  // no job is started.
  if (const auto posting = log_->FindPosting()) {
    ShowMessage(KXImportPostingRefusal(GetApplication()->Language(), *posting, log_->GetImpID()));
    return scope.GetReturnValue();
  }
  return scope.SetReturnValue(ThreadStart(false));
}

HRESULT CFrmMasterDataTransfer::OnShowDetails() {
  CLogBase<CReturnValue<long>> scope("CFrmMasterDataTransfer::OnShowDetails", GetLogContext(),
                                     false, S_OK);
  const int row = GetSelectedLogRow();
  // Display without a selection does nothing and reports success.
  if (row < 0) return scope.GetReturnValue();
  matrix_->GetLineData(row);
  selected_import_ = std::atoi(imp_no_->Value().c_str());
  const HRESULT found = log_->Goto(selected_import_);
  if (FAILED(found)) {
    scope.LogError("Failed to create instance of CFrmMDTransferResults.");
    return scope.SetReturnValue(found);
  }
  CKXMDTransferHeaderCntr header;
  log_->GetData(header);
  // The header is handed over before CreateForm because the new form's OnInitForm already reads
  // the import number from it.
  auto results = std::make_shared<CFrmMDTransferResults>(&Services());
  results->SetHeader(header);
  const long created = results->CreateForm(GetApplication(), GetCompany());
  if (created < 0) {
    scope.LogError("Failed to create CFrmMDTransferResults form.");
    return scope.SetReturnValue(created);
  }
  return scope.GetReturnValue();
}

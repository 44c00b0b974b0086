/*
 * Shows one import's outcome from the header it is given and from an import log of its own.
 * OnInitForm binds the items and calls FormShow, which freezes the form while FormPutData fills
 * it. FormPutData writes the created assets first and then has PutRefusedLines continue the same
 * matrix and numbering. The rows pass through shared data sources, so each source is set again
 * before a row is added. The item and menu handlers only open a log scope and return 0.
 */
#include "addon/import/forms/md_transfer_results_form.h"

#include <string>
#include <utility>

#include "addon/base/common.h"
#include "addon/base/status_bar.h"
#include "addon/import/import_messages.h"
#include "framework/log.h"
#include "framework/nq_bstr.h"
#include "framework/text_cut.h"
#include "host/ui/application.h"
#include "host/ui/combo_box.h"
#include "host/ui/data_sources.h"
#include "host/ui/form.h"
#include "host/ui/matrix.h"
#include "platform/com_error.h"

namespace {

// The same numbers stand in InitXMLMap; a change has to be made in both places.
constexpr long kImpNo = 2602;
constexpr long kStatus = 2604;
constexpr long kMatrix = 2605;
constexpr long kRowNo = 2606;
constexpr long kAsset = 2607;
constexpr long kDesc = 2608;
constexpr long kInvNo = 2609;
constexpr int kOkMode = 1;
constexpr std::size_t kMaxDescription = 254;  // the characters of the description column

std::string Uid(long number) { return std::to_string(number); }

}  // namespace

CFrmMDTransferResults::CFrmMDTransferResults(IKXFormServices* services) : TKXFormLife(services) {
  CLogBase<CReturnValue<void>> scope("CFrmMDTransferResults::CFrmMDTransferResults",
                                     GetLogContext(), false);
}

CFrmMDTransferResults::~CFrmMDTransferResults() = default;

long CFrmMDTransferResults::InitXMLMap() {
  const std::pair<const char*, long> entries[] = {
      {"KX_FMR", 2600},
      {"NQ_ITM_BT_OK", 1},
      {"KX_FMR_ST_IMPNO", 2601},
      {"KX_FMR_ET_IMPNO", 2602},
      {"KX_FMR_ST_STATUS", 2603},
      {"KX_FMR_CO_STATUS", 2604},
      {"KX_FMR_MX_RESULT", 2605},
      {"KX_FMR_MX_ET_ROWNO", 2606},
      {"KX_FMR_MX_ET_ASSTNO", 2607},
      {"KX_FMR_MX_ET_DESC", 2608},
      {"KX_FMR_MX_ET_INVNO", 2609},
  };
  for (const auto& [symbol, number] : entries)
    m_XMLMap.push_back({symbol, static_cast<std::uint32_t>(number), ""});
  // The end marker closes the map and must follow the last symbol.
  m_XMLMap.push_back(XmlMapEnd());
  return 0;
}

// Needs the header from SetHeader, because the log is placed on that import here. The status texts
// are added before FormShow writes the status value they belong to.
long CFrmMDTransferResults::OnInitForm() {
  CLogBase<CReturnValue<long>> scope("CFrmMDTransferResults::OnInitForm", GetLogContext(), false,
                                     0);
  return Guarded(scope, [&] {
    QELtvuiCOM::IUserDataSources& sources = GetForm()->DataSources().UserDataSources();
    imp_no_ = sources.Item(Uid(kImpNo));
    status_ = sources.Item(Uid(kStatus));
    row_no_ = sources.Item(Uid(kRowNo));
    asset_ = sources.Item(Uid(kAsset));
    desc_ = sources.Item(Uid(kDesc));
    inv_no_ = sources.Item(Uid(kInvNo));
    // The rows have nowhere to go without the matrix, so this ends the initialisation, while a
    // missing status box is only logged.
    if (FAILED(GetFormItemSpecific(kMatrix, matrix_))) throw _com_error(E_FAIL);
    log_ = std::make_unique<CKXMDTransferLog>(GetCompany(), GetApplication());
    // The result is not tested here; FormPutData repeats the call and adds no rows when the import
    // is not found.
    log_->Goto(header_.GetImpID());
    FormInitComboBoxStatus();
    scope.SetReturnValue(FormShow(kOkMode));
  });
}

long CFrmMDTransferResults::OnItemEvent(const QELtvuiCOM::IItemEvent& /*pVal*/,
                                        bool* /*BubbleEvent*/) {
  CLogBase<CReturnValue<long>> scope("CFrmMDTransferResults::OnItemEvent", GetLogContext(), false,
                                     0);
  return scope.GetReturnValue();
}

long CFrmMDTransferResults::OnMenuEvent(const QELtvuiCOM::IMenuEvent& /*pVal*/,
                                        bool* /*BubbleEvent*/) {
  CLogBase<CReturnValue<long>> scope("CFrmMDTransferResults::OnMenuEvent", GetLogContext(), false,
                                     0);
  return scope.GetReturnValue();
}

// Gives the status values "1" and "2" their texts; FormPutData writes the header's status in the
// same form. If the box is missing, the form still opens, without these texts.
void CFrmMDTransferResults::FormInitComboBoxStatus() {
  CLogBase<CReturnValue<void>> scope("CFrmMDTransferResults::FormInitComboBoxStatus",
                                     GetLogContext(), false);
  std::shared_ptr<QELtvuiCOM::IComboBox> combo;
  if (FAILED(GetFormItemSpecific(kStatus, combo)) || !combo) {
    scope.LogError("Combobox 'Status' not found!");
    return;
  }
  const long language = GetApplication()->Language();
  for (const auto& [value, id] : {std::pair<const char*, long>{"1", kxmsg::kLineSuccessful},
                                  std::pair<const char*, long>{"2", kxmsg::kLineFailed}}) {
    CNQBSTR text;
    text.LoadStringW(id, language);
    combo->ValidValues().Add(value, text.str());
  }
}

// Both handlers fall through to the end, so the form is unfrozen and redrawn after a failure too;
// a return from inside the try block would leave it frozen.
HRESULT CFrmMDTransferResults::FormShow(int mode) {
  CLogBase<CReturnValue<long>> scope("CFrmMDTransferResults::FormShow", GetLogContext(), false,
                                     S_OK);
  GetForm()->Freeze(true);
  try {
    if (FormPrepareData() == S_OK) scope.SetReturnValue(FormPutData());
    FormSwitchMode(mode);
  } catch (const _com_error& e) {
    scope.SetReturnValue(Services().ShowFailure(GetApplication(), scope, e));
  } catch (...) {
    scope.LogError("Exception caught!");
  }
  GetForm()->Freeze(false);
  GetForm()->Update();
  return scope.GetReturnValue();
}

// A failed change of mode is logged here and goes no further, so FormShow keeps the result of
// filling the form.
void CFrmMDTransferResults::FormSwitchMode(int mode) {
  CLogBase<CReturnValue<void>> scope("CFrmMDTransferResults::FormSwitchMode", GetLogContext(),
                                     false);
  try {
    GetForm()->SetMode(mode);
  } catch (...) {
    scope.LogError("Exception caught!");
  }
}

// The lines the import refused follow its assets, each with its number and reason.
void CFrmMDTransferResults::PutRefusedLines(long rowsBefore) {
  // The refusals are loaded separately from the asset details and must be there before
  // GetRefusalAt is asked for them.
  log_->loadRefusals();
  const long language = GetApplication()->Language();
  CKXMDTransferRefusalCntr refusal;
  // The index runs from 0 until GetRefusalAt returns false, so an import without refusals adds no
  // rows.
  for (long i = 0; log_->GetRefusalAt(i, refusal); ++i) {
    CNQBSTR text;
    text.Format(language, kxmsg::kRefusedLine, std::to_string(refusal.GetLineNum()),
                refusal.GetReason());
    // Continues the assets' numbering: after 3 assets the first refused line (i = 0) becomes row
    // 4.
    row_no_->SetValue(std::to_string(rowsBefore + i + 1));
    // Asset and inventory number are blanked because the sources still hold the values of the last
    // asset row.
    asset_->SetValue("");
    // The limit is counted in characters, not bytes: a text of 254 characters stays whole, one of
    // 255 is cut.
    desc_->SetValue(CountCharacters(text.str()) <= kMaxDescription
                        ? text.str()
                        : CutToCharacters(text.str(), kMaxDescription));
    inv_no_->SetValue("");
    matrix_->AddRow(1, -1);
  }
}

// Number and status are set before the log is searched, so they show even when the import is not
// found. That case and an exception both still return S_OK.
HRESULT CFrmMDTransferResults::FormPutData() {
  CLogBase<CReturnValue<long>> scope("CFrmMDTransferResults::FormPutData", GetLogContext(), false,
                                     S_OK);
  try {
    imp_no_->SetValue(std::to_string(header_.GetImpID()));
    status_->SetValue(std::to_string(header_.GetStatus()));
    matrix_->Clear();
    if (FAILED(log_->Goto(header_.GetImpID()))) return scope.GetReturnValue();
    log_->loadMDTransferDetails();
    CKXMDTransferDetailCntr detail;
    // Declared outside the loop because its final value, the number of asset rows, is passed to
    // PutRefusedLines.
    long row = 0;
    for (; log_->GetDetailAt(row, detail); ++row) {
      row_no_->SetValue(std::to_string(row + 1));
      asset_->SetValue(detail.GetAsstNum());
      desc_->SetValue(detail.GetDesc());
      inv_no_->SetValue(detail.GetInvNum());
      matrix_->AddRow(1, -1);
    }
    PutRefusedLines(row);
  } catch (...) {
    scope.LogError("Exception caught!");
  }
  return scope.GetReturnValue();
}

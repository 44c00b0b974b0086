/*
 * Shows one depreciation run: its header fields and, below them, a matrix of what it posted. The
 * matrix has two views, totals per account determination or those totals with the assets under
 * them, and the details button flips details_ and has FormShow rebuild the content. Values go into
 * user sources first, and the matrix takes its rows from the column sources, which is also how a
 * clicked row is read back to open its asset. OnInitForm has to load the areas and determinations
 * before the combo boxes are filled from them, and header_ supplies the run number for both views.
 */
#include "addon/run/forms/depr_run_results_form.h"

#include "addon/assets/forms/asset_master_data_form.h"
#include "addon/base/common.h"
#include "addon/base/status_bar.h"
#include "addon/config/account_determination.h"
#include "addon/config/depreciation_areas.h"
#include "addon/forms/event_descriptions.h"
#include "addon/forms/form_sources.h"
#include "addon/run/depr_run_engine.h"
#include "addon/run/run_messages.h"
#include "framework/currency.h"
#include "framework/util.h"
#include "host/data/company.h"
#include "host/ui/application.h"
#include "host/ui/combo_box.h"
#include "host/ui/data_sources.h"
#include "host/ui/events.h"
#include "host/ui/form.h"
#include "host/ui/matrix.h"
#include "platform/com_error.h"
#include "platform/variant.h"

namespace {

// One number names both a form item and its user source: kCbArea goes to GetFormItem as well as to
// Put. The kCo values are matrix columns, found by the number as text, so kCoAcctDetn is column
// "2217".
enum : long {
  kEtRun = 2202,
  kCbArea = 2204,
  kEtKeyDate = 2206,
  kEtPostDate = 2208,
  kEtRemark = 2210,
  kCbStatus = 2212,
  kStReversal = 2213,
  kEtReversal = 2214,
  kMxDetails = 2215,
  kCoRowNo = 2216,
  kCoAcctDetn = 2217,
  kCoGLDoc = 2218,
  kCoAsset = 2219,
  kCoOrdinary = 2220,
  kCoSpecial = 2221,
  kBtDetails = 2222,
};

// The first part has to equal the text that PutHeader makes of GetDisplayStatus: a display status
// of 4 becomes "4" and selects the text for a cancelled run.
constexpr std::pair<const char*, long> kStatuses[] = {{"1", kxmsg::kRunSuccessful},
                                                      {"2", kxmsg::kRunFailed},
                                                      {"3", kxmsg::kRunWithoutPostings},
                                                      {"4", kxmsg::kRunCancelled}};

}  // namespace


CFrmDeprRunResults::CFrmDeprRunResults(IKXFormServices* services) : TKXFormLife(services) {}

CFrmDeprRunResults::~CFrmDeprRunResults() = default;

long CFrmDeprRunResults::InitXMLMap() {
  static const XMLMAP kEntries[] = {
      {"KX_FD3", kFormResource, ""},
      {"KX_ITM_BT_OK", 1, ""},
      {"KX_ITM_BT_CANCEL", 2, ""},
      {"MEN_FIND_ITEM", 1281, ""},
      {"MEN_ADD_ITEM", 1282, ""},
      {"KX_FD3_ST_RUNID", 2201, ""},
      {"KX_FD3_ET_RUNID", kEtRun, ""},
      {"KX_FD3_ST_DEPRAREA", 2203, ""},
      {"KX_FD3_CB_DEPRAREA", kCbArea, ""},
      {"KX_FD3_ST_DEPRTO_DATE", 2205, ""},
      {"KX_FD3_ET_DEPRTO_DATE", kEtKeyDate, ""},
      {"KX_FD3_ST_POSTDATE", 2207, ""},
      {"KX_FD3_ET_POSTDATE", kEtPostDate, ""},
      {"KX_FD3_ST_POSTDESC", 2209, ""},
      {"KX_FD3_ET_POSTDESC", kEtRemark, ""},
      {"KX_FD3_ST_STATUS", 2211, ""},
      {"KX_FD3_CB_STATUS", kCbStatus, ""},
      {"KX_FD3_ST_REVERSERUNID", kStReversal, ""},
      {"KX_FD3_ET_REVERSERUNID", kEtReversal, ""},
      {"KX_FD3_MX_DETAILS", kMxDetails, ""},
      {"KX_FD3_MX_CO_ROWNO", kCoRowNo, ""},
      {"KX_FD3_MX_CO_ACCTDETN", kCoAcctDetn, ""},
      {"KX_FD3_MX_CO_GLDOCNUM", kCoGLDoc, ""},
      {"KX_FD3_MX_CO_ASSETNUM", kCoAsset, ""},
      {"KX_FD3_MX_CO_DEBIT", kCoOrdinary, ""},
      {"KX_FD3_MX_CO_CREDIT", kCoSpecial, ""},
      {"KX_FD3_BT_DETAILS", kBtDetails, ""},
  };
  for (const XMLMAP& entry : kEntries) m_XMLMap.push_back(entry);
  // The end entry has to stay last, so new entries belong in the table above.
  m_XMLMap.push_back(XmlMapEnd());
  return 0;
}

// Writes the user source, not the item. For a column source this changes no existing row; the
// value reaches the matrix when AddRow adds the next one.
void CFrmDeprRunResults::Put(long source, const std::string& value) const {
  KXUserSource(*this, source)->SetValue(value);
}

long CFrmDeprRunResults::OnInitForm() {
  CLogBase<CReturnValue<long>> scope("CFrmDeprRunResults::OnInitForm", GetLogContext(), false, 0);
  return Guarded(scope, [&] {
    areas_ = std::make_unique<CKXDeprAreas>(
        GetCompany(), CKXLanguage(CNQUtil::ISOLangIDFromHMXLanguage(GetApplication()->Language())),
        CKXCountry(GetApplication()->Company().Text()), false);
    determinations_ =
        std::make_unique<CKXAccountDetermination>(GetApplication(), GetCompany(), false);
    // The combo boxes get their valid values before FormShow puts data into the form, so the ids
    // written there already have a text to show.
    FormInitComboBoxDeprArea();
    FormInitComboBoxStatus();
    FormInitComboBoxMxAcctDetn();
    FormShow(QELtvuiCOM::fm_OK_MODE, false);
  });
}

void CFrmDeprRunResults::FormInitComboBoxDeprArea() {
  CLogBase<CReturnValue<void>> scope("CFrmDeprRunResults::FormInitComboBoxDeprArea",
                                     GetLogContext(), false);
  auto combo = GetFormItem(kCbArea)->AsComboBox();
  if (!combo) {
    scope.LogError("Combo Box 'Depreciation Area' not found!");
    return;
  }
  // The area id as text is the combo value, the same form in which PutHeader writes the area of
  // the run. A failing First or Next ends the loop and keeps the areas added so far.
  for (HRESULT at = areas_->First(); SUCCEEDED(at) && !areas_->EoF(); at = areas_->Next()) {
    std::string name;
    areas_->GetDisplayName(name);
    combo->ValidValues().Add(std::to_string(areas_->GetDprArID()), name);
  }
}

void CFrmDeprRunResults::FormInitComboBoxStatus() {
  CLogBase<CReturnValue<void>> scope("CFrmDeprRunResults::FormInitComboBoxStatus", GetLogContext(),
                                     false);
  auto combo = GetFormItem(kCbStatus)->AsComboBox();
  if (!combo) {
    scope.LogError("Combobox 'Status' not found!");
    return;
  }
  for (const auto& [value, text] : kStatuses) combo->ValidValues().Add(value, KXRunText(text));
}

void CFrmDeprRunResults::FormInitComboBoxMxAcctDetn() {
  CLogBase<CReturnValue<void>> scope("CFrmDeprRunResults::FormInitComboBoxMxAcctDetn",
                                     GetLogContext(), false);
  auto column = GetFormItem(kMxDetails)->AsMatrix()->Columns().Find(std::to_string(kCoAcctDetn));
  if (!column) {
    scope.LogError("Column 'Acct. Detn.' not found!");
    return;
  }
  KXCDTN_Array row;
  for (HRESULT at = determinations_->First(row); at == S_OK && !determinations_->Eof();
       at = determinations_->Next(row)) {
    // A determination may come up in more than one row; its value is added once, with the
    // description of the first row.
    if (!column->ValidValues().Find(row.GetAcctDetn()))
      column->ValidValues().Add(row.GetAcctDetn(), row.GetDesc());
  }
}

// Clears the form or fills it from header_, then sets the mode. An error that FormPutData has
// caught comes back as the return value, and the mode is still switched; a _com_error thrown
// elsewhere in the block is shown to the user and its result returned.
long CFrmDeprRunResults::FormShow(long mode, bool clear) {
  CLogBase<CReturnValue<long>> scope("CFrmDeprRunResults::FormShow", GetLogContext(), false, 0);
  CKXFrozenForm frozen(*this);
  try {
    if (clear) {
      FormClear();
    } else {
      scope.SetReturnValue(FormPutData());
    }
    FormSwitchMode(mode);
  } catch (const _com_error& e) {
    scope.SetReturnValue(Services().ShowFailure(GetApplication(), scope, e));
  }
  return scope.GetReturnValue();
}

void CFrmDeprRunResults::FormClear() {
  for (long source : {kEtRun, kCbArea, kEtKeyDate, kEtPostDate, kEtRemark, kCbStatus, kEtReversal})
    Put(source, "");
  GetFormItem(kMxDetails)->AsMatrix()->Clear();
}

void CFrmDeprRunResults::FormSwitchMode(long mode) {
  // The reversal run number and its label are visible for a cancelled run only. This is decided
  // again at each FormShow, because it depends on the header.
  const bool cancelled = header_.GetCanceled();
  GetFormItem(kEtReversal)->SetVisible(cancelled);
  GetFormItem(kStReversal)->SetVisible(cancelled);
  KXSwitchFormMode(*this, mode);
}

void CFrmDeprRunResults::PutHeader() {
  Put(kEtRun, std::to_string(header_.GetRunID()));
  Put(kCbArea, std::to_string(header_.GetDprArID()));
  Put(kEtKeyDate, StringFromDate(header_.GetKeyDate()));
  Put(kEtPostDate, StringFromDate(header_.GetPostDate()));
  Put(kEtRemark, header_.GetRemark());
  // Area and status are written as the number's text because their combo boxes select by value,
  // not by description.
  Put(kCbStatus, std::to_string(header_.GetDisplayStatus()));
  Put(kEtReversal, std::to_string(header_.GetRvrslRun()));
}

long CFrmDeprRunResults::FormPutData() {
  CLogBase<CReturnValue<long>> scope("CFrmDeprRunResults::FormPutData", GetLogContext(), false, 0);
  PutHeader();
  auto matrix = GetFormItem(kMxDetails)->AsMatrix();
  // Emptied before each fill; otherwise switching the view would append the new rows to the old
  // ones, and AddRow would number on from them.
  matrix->Clear();
  try {
    if (details_) {
      PutDetails(matrix);
    } else {
      PutPostings(matrix);
    }
  } catch (const _com_error& e) {
    // The rows added so far stay.
    scope.LogError("Exception caught!");
    // The error becomes the return value instead of travelling on, so FormShow still reaches the
    // mode switch with the header and the partial list in place.
    scope.SetReturnValue(e.Error());
  }
  return scope.GetReturnValue();
}

// Fills all column sources and then appends one row that takes its values from them. Each column
// has to be set on every call, even to an empty text, or the new row would repeat the value of the
// row before.
void CFrmDeprRunResults::AddRow(const std::shared_ptr<QELtvuiCOM::IMatrix>& matrix,
                                const std::string& acctDetn, const std::string& glDoc,
                                const std::string& asset, const CNQCurrency& ordinary,
                                const CNQCurrency& special) {
  // The new row is not counted yet, hence the one added: after Clear the first row gets 1, and
  // with four rows present the next gets 5.
  Put(kCoRowNo, std::to_string(matrix->RowCount() + 1));
  Put(kCoAcctDetn, acctDetn);
  Put(kCoGLDoc, glDoc);
  Put(kCoAsset, asset);
  Put(kCoOrdinary, ordinary.StringFromMoney(GetCompany(), 1));
  Put(kCoSpecial, special.StringFromMoney(GetCompany(), 1));
  matrix->AddRow(1, -1);
}

// The totals view: one row per posting of the run, with the asset column left empty.
void CFrmDeprRunResults::PutPostings(const std::shared_ptr<QELtvuiCOM::IMatrix>& matrix) {
  CKXDepreciationRunsPostings postings(GetCompany(), header_.GetRunID());
  for (HRESULT at = postings.First(); SUCCEEDED(at) && !postings.EoF(); at = postings.Next()) {
    CKXDeprRunPostingAccCntr row;
    postings.GetData(row);
    AddRow(matrix, std::to_string(row.GetAcctDetn()), row.GetGLDocNum(), "", row.GetDebit(),
           row.GetDebiSpDp());
  }
}

// Each determination's stored totals above its assets; a determination whose assets are not
// adjacent shows again.
void CFrmDeprRunResults::PutDetails(const std::shared_ptr<QELtvuiCOM::IMatrix>& matrix) {
  CKXDepreciationRunsPostings postings(GetCompany(), header_.GetRunID());
  CKXDepreciationRunsLineItems assets(GetCompany(), header_.GetRunID());
  // No determination seen yet, so the first asset brings its totals row with it.
  long previous = -1;
  for (HRESULT at = assets.First(); SUCCEEDED(at) && !assets.EoF(); at = assets.Next()) {
    CKXDeprRunPostingDetailCntr asset;
    assets.GetData(asset);
    // A change of determination opens a new group. Assets with determinations 10, 10, 20 give five
    // rows: totals of 10, two assets, totals of 20, one asset.
    if (asset.GetAcctDetn() != previous) {
      previous = asset.GetAcctDetn();
      CKXDeprRunPostingAccCntr posting;
      if (postings.Goto(previous) == S_OK) postings.GetData(posting);
      AddRow(matrix, std::to_string(posting.GetAcctDetn()), posting.GetGLDocNum(), "",
             posting.GetDebit(), posting.GetDebiSpDp());
    }
    // Asset rows leave determination and document empty, as both stand in the totals row above.
    AddRow(matrix, "", "", asset.GetAsstNum(), asset.GetDebit(), asset.GetDebiSpDp());
  }
}

long CFrmDeprRunResults::OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) {
  CLogBase<CReturnValue<long>> scope("CFrmDeprRunResults::OnItemEvent", GetLogContext(), false, 0);
  if (BubbleEvent) *BubbleEvent = true;
  scope.LogDbg2("%s\n", DescribeItemEvent(pVal.FormUID(), pVal.ItemUID(), pVal.EventType(),
                                          pVal.BeforeAction(), pVal.FormMode(), pVal.Row(),
                                          pVal.ColUID(), pVal.InnerEvent()));
  // Work is done only after the host has handled the event; the call before it just lets the event
  // pass.
  if (pVal.BeforeAction()) return 0;
  const long item = TextToLong(pVal.ItemUID());
  return Guarded(scope, [&] {
    if (pVal.EventType() == QELtvuiCOM::et_ITEM_PRESSED && item == kBtDetails) {
      // The flag is flipped first because FormPutData reads it to choose the view; pressing the
      // button again returns to the other one.
      details_ = !details_;
      scope.SetReturnValue(FormShow(QELtvuiCOM::fm_OK_MODE, false));
    }
    // Both a press in the asset cell and its link arrow open the asset, while other columns do
    // nothing here.
    const bool assetCell = item == kMxDetails && pVal.ColUID() == std::to_string(kCoAsset);
    if (assetCell && (pVal.EventType() == QELtvuiCOM::et_ITEM_PRESSED ||
                      pVal.EventType() == QELtvuiCOM::et_MATRIX_LINK_PRESSED))
      scope.SetReturnValue(OnShowFixedAsset(pVal.Row()));
  });
}

long CFrmDeprRunResults::OnMenuEvent(const QELtvuiCOM::IMenuEvent&, bool*) { return 0; }

long CFrmDeprRunResults::OnShowFixedAsset(long row) {
  CLogBase<CReturnValue<long>> scope("CFrmDeprRunResults::OnShowFixedAsset", GetLogContext(), false,
                                     0);
  if (row == -1) return 0;
  // Loads the clicked row back into the column sources, so the asset number can be read from its
  // source below. Without it the source would still hold the value last written there.
  GetFormItem(kMxDetails)->AsMatrix()->GetLineData(static_cast<int>(row));
  const long created = CFrmFixedAssetMasterData::OpenOnAsset(
      &Services(), GetApplication(), GetCompany(), KXUserSource(*this, kCoAsset)->Value());
  if (created < 0) {
    scope.LogError("Failed to create FrmMasterData form.");
    // Thrown, not returned, so the failure reaches the Guarded call in OnItemEvent.
    throw _com_error(created);
  }
  return 0;
}

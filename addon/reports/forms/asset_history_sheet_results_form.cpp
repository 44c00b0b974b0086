/*
 * Shows an asset history sheet as a grid under a header that repeats the selection. OnInitForm
 * binds the data sources and the grid, and FormShow then leads through FormPutData, which writes
 * the header, to DisplayResults, which runs the query. The query gets this form as its receiver
 * and reports assets, classes, accounts and the company through the On... methods, each of which
 * turns its node into a grid row by way of AddRow. The rows share one set of data sources and the
 * counter next_row_, so a row's values must all be set before the row is added. Refresh runs the
 * query again with the same criteria and leaves the header alone.
 */
#include "addon/reports/forms/asset_history_sheet_results_form.h"

#include "addon/base/common.h"
#include "addon/base/status_bar.h"
#include "addon/hostdata/segmented_accounts.h"
#include "addon/reports/asset_sheet_query.h"
#include "addon/reports/forms/report_form_frame.h"
#include "addon/reports/history_sheet_tree.h"
#include "addon/reports/report_messages.h"
#include "framework/currency.h"
#include "framework/log.h"
#include "host/data/company.h"
#include "host/ui/data_sources.h"
#include "host/ui/events.h"
#include "host/ui/form.h"
#include "host/ui/matrix.h"
#include "platform/com_error.h"

namespace {

// Both numbers must match their entries in kXmlMap, since items are found by them.
constexpr long kRefresh = 2405;
constexpr long kMatrix = 2414;
// Grid columns only assets fill; hidden unless assets are shown separately.
constexpr std::array<long, 4> kAssetColumns = {2439, 2440, 2441, 2442};

// The data source numbers, in the order of the form's Source enumeration.
constexpr std::array<long, 25> kSources = {2402, 2404, 2411, 2407, 2413, 2409, 2415, 2416, 2428,
                                           2436, 2437, 2438, 2439, 2440, 2441, 2442, 2418, 2419,
                                           2420, 2421, 2422, 2431, 2429, 2427, 2430};

// Ties the names used in the form's XML to their numbers. The numbers in kSources and
// kAssetColumns come from this table too, so a renumbered field has to be changed in each place.
constexpr std::array<KXXmlMapEntry, 39> kXmlMap = {{
    {"KX_FHR", 2400},
    {"KX_FHR_BT_REFRESH", 2405},
    {"KX_ITM_BT_CANCEL", 2},
    {"KX_FHR_ST_COMPANY", 2401},
    {"KX_FHR_ET_COMPANY", 2402},
    {"KX_FHR_ST_AREA", 2403},
    {"KX_FHR_ET_AREA", 2404},
    {"KX_FHR_ST_REPORTDATE", 2406},
    {"KX_FHR_ET_REPORTDATE", 2407},
    {"KX_FHR_ST_FISCALYEAR", 2408},
    {"KX_FHR_ET_FISCALYEAR", 2409},
    {"KX_FHR_ST_CLASS", 2410},
    {"KX_FHR_ET_CLASS", 2411},
    {"KX_FHR_ST_ACCOUNT", 2412},
    {"KX_FHR_ET_ACCOUNT", 2413},
    {"KX_FHR_ST_DATE_FROM", 2432},
    {"KX_FHR_ET_DATE_FROM", 2434},
    {"KX_FHR_ST_DATE_TO", 2433},
    {"KX_FHR_ET_DATE_TO", 2435},
    {"KX_FHR_UDS_DATE_FROM", 2436},
    {"KX_FHR_UDS_DATE_TO", 2437},
    {"KX_FHR_MX_RESULTS", 2414},
    {"KX_FHR_MX_ET_ROWNO", 2415},
    {"KX_FHR_MX_ET_MASTERDATA", 2416},
    {"KX_FHR_MX_ET_APC_START_DATE", 2428},
    {"KX_FHR_MX_ET_ACQUISITION", 2418},
    {"KX_FHR_MX_ET_RETIREMENT", 2419},
    {"KX_FHR_MX_ET_TRANSFER", 2420},
    {"KX_FHR_MX_ET_WRITEUP", 2421},
    {"KX_FHR_MX_ET_CURRENT_YEAR", 2422},
    {"KX_FHR_MX_ET_NBV_START_DATE", 2431},
    {"KX_FHR_MX_ET_DEPR_CURRENT_PERIOD", 2429},
    {"KX_FHR_MX_ET_APC_END_DATE", 2427},
    {"KX_FHR_MX_ET_NBV_END_DATE", 2430},
    {"KX_FHR_MX_ET_ACQUISITION_HISTORY", 2438},
    {"KX_FHR_MX_ET_ACQUISITION_DATE", 2439},
    {"KX_FHR_MX_ET_TOTAL_USEFUL_LIFE", 2440},
    {"KX_FHR_MX_ET_REMAINING_LIFE", 2441},
    {"KX_FHR_MX_ET_DEPRECIATION_TYPE", 2442},
}};

// The row texts' prefixes by level.
constexpr const char* kAssetPrefix = "|           ";
// Each level further up has one more asterisk and less padding, so totals start further left than
// the rows they sum up.
constexpr const char* kClassPrefix = "| *       ";
constexpr const char* kAccountPrefix = "| **    ";
constexpr const char* kCompanyPrefix = "| *** ";

// A whole number of months as text, truncated towards zero.
std::string Months(const CNQCurrency& months) {
  // The cast drops the fraction: 59.9 months become "59", and -0.5 becomes "0".
  return std::to_string(static_cast<long long>(months.ToDouble()));
}

}  // namespace

CFrmAssetHistorySheetResults::CFrmAssetHistorySheetResults(IKXFormServices* services)
    : TKXFormLife(services) {
  CLogBase<CReturnValue<void>> scope("CFrmAssetHistorySheetResults::CFrmAssetHistorySheetResults",
                                     GetLogContext(), false);
}

CFrmAssetHistorySheetResults::~CFrmAssetHistorySheetResults() {
  CLogBase<CReturnValue<void>> scope("CFrmAssetHistorySheetResults::~CFrmAssetHistorySheetResults",
                                     GetLogContext(), false);
}

long CFrmAssetHistorySheetResults::InitXMLMap() {
  KXAppendXmlMap(m_XMLMap, kXmlMap);
  return 0;
}

// The whole sheet is computed while the form opens, so sources and grid must be bound before
// FormShow is called.
long CFrmAssetHistorySheetResults::OnInitForm() {
  CLogBase<CReturnValue<long>> scope("CFrmAssetHistorySheetResults::OnInitForm", GetLogContext(),
                                     false, S_OK);
  return Guarded(scope, [&] {
    QELtvuiCOM::IUserDataSources& sources = GetForm()->DataSources().UserDataSources();
    for (std::size_t i = 0; i < kSources.size(); ++i)
      sources_[i] = sources.Item(std::to_string(kSources[i]));
    // If the grid is not found, the form is not filled, because DisplayResults works on matrix_
    // directly.
    scope.SetReturnValue(GetFormItemSpecific(kMatrix, matrix_));
    if (SUCCEEDED(scope.GetReturnValue())) scope.SetReturnValue(FormShow(1, false));
  });
}

// Either empties the form or fills it. Data are put in only when FormPrepareData returns exactly
// S_OK; any other result leaves the form unfilled and still counts as a success.
HRESULT CFrmAssetHistorySheetResults::FormShow(long mode, bool clear) {
  CLogBase<CReturnValue<long>> scope("CFrmAssetHistorySheetResults::FormShow", GetLogContext(),
                                     false, S_OK);
  const auto fill = [&]() -> HRESULT {
    if (clear) {
      FormClear();
      return S_OK;
    }
    return FormPrepareData() == S_OK ? FormPutData() : S_OK;
  };
  return scope.SetReturnValue(
      KXShowFrozen(*this, scope, mode, fill, [&](long m) { FormSwitchMode(m); }));
}

// Empties the header fields and the grid. The sources behind the grid's columns keep their last
// values, which do no harm because AddRow writes its own before each row.
void CFrmAssetHistorySheetResults::FormClear() {
  CLogBase<CReturnValue<void>> scope("CFrmAssetHistorySheetResults::FormClear", GetLogContext(),
                                     false);
  try {
    for (Source field : {company_field, area_field, class_field, report_date_field, account_field,
                         fiscal_year_field, date_from_field, date_to_field})
      Set(field, "");
    matrix_->Clear();
  } catch (...) {
    scope.LogError("Exception caught!");
  }
}

void CFrmAssetHistorySheetResults::FormSwitchMode(long mode) {
  CLogBase<CReturnValue<void>> scope("CFrmAssetHistorySheetResults::FormSwitchMode",
                                     GetLogContext(), false);
  try {
    GetForm()->SetMode(static_cast<int>(mode));
  } catch (...) {
    scope.LogError("Exception caught!");
  }
}

// Indexes the sources by the enumeration, which relies on kSources having the same order; it may
// be called only after OnInitForm has bound them.
void CFrmAssetHistorySheetResults::Set(Source source, const std::string& value) {
  sources_[source]->SetValue(value);
}

// Writes the header from the criteria and then fills the grid. An exception in the header is
// logged, and the grid is then not filled.
HRESULT CFrmAssetHistorySheetResults::FormPutData() {
  CLogBase<CReturnValue<long>> scope("CFrmAssetHistorySheetResults::FormPutData", GetLogContext(),
                                     false, S_OK);
  try {
    Set(company_field, criteria_.GetCompanyName());
    Set(area_field, criteria_.GetDprArName());
    Set(class_field, criteria_.GetAssetClassName());
    // The report date is the day the form was filled; a refresh on a later day does not change it.
    Set(report_date_field, StringFromDate(CNQDateTime(nqDateToday)));
    // The criteria already hold the account in the form the user picked it, so it is not converted
    // again. With a name it reads like "1600 - Machinery", without one just "1600", and it is
    // empty when no account was chosen.
    std::string account = criteria_.GetBalanceAccount();
    if (!account.empty() && !criteria_.GetBalanceAccountName().empty())
      account += " - " + criteria_.GetBalanceAccountName();
    Set(account_field, account);
    Set(fiscal_year_field, StringFromDate(criteria_.GetFisYearDateFrom()) + " - " +
                               StringFromDate(criteria_.GetFisYearDateTo()));
    Set(date_from_field, StringFromDate(criteria_.GetDateFrom()));
    Set(date_to_field, StringFromDate(criteria_.GetDateTo()));
    scope.SetReturnValue(DisplayResults());
  } catch (...) {
    scope.LogError("Exception caught!");
  }
  return scope.GetReturnValue();
}

// Runs the query and keeps the grid all or nothing: either the full sheet is shown or, after a
// failure, an empty grid. It can be called repeatedly, as Refresh does, because it resets the grid
// and the counter itself.
HRESULT CFrmAssetHistorySheetResults::DisplayResults() {
  CLogBase<CReturnValue<long>> scope("CFrmAssetHistorySheetResults::DisplayResults",
                                     GetLogContext(), false, S_OK);
  bool shown = false;
  // Starts the numbering at 1 and also serves as the mark for the clean-up below: a value above 1
  // means that at least one row was begun.
  next_row_ = 1;
  try {
    matrix_->Clear();
    CKXAssetSheetQuery query(criteria_, GetCompany(), GetApplication());
    // The rows are added during this call, as the query reports its nodes to this form. By the
    // time the result is known, the grid is already filled.
    scope.SetReturnValue(query.startQuery(*this));
    // Only S_OK counts as a complete sheet; other success codes lead to the clean-up as well.
    shown = scope.GetReturnValue() == S_OK;
    if (shown && !ByAsset()) {
      for (long column : kAssetColumns)
        matrix_->Columns().Item(std::to_string(column))->SetVisible(false);
    }
    // Failed assets do not make the sheet fail. It stays visible, and the user is warned that
    // values are missing from it.
    if (shown) WarnOfFailedAssets(query.GetFailedAssets());
  } catch (const std::bad_alloc&) {
    scope.LogError("Out of memory: CKXAssetSheetQuery");
    scope.LogError("Exception caught!");
  } catch (const _com_error& error) {
    scope.LogError("Exception caught!");
    scope.LogError("%s", error.Description());
  } catch (...) {
    scope.LogError("Exception caught!");
  }
  // A sheet that failed half-way shows none of its rows.
  if (!shown && next_row_ > 1) {
    // Clearing has its own guard, since it may run right after an exception from the same grid and
    // must not let a second one escape.
    try {
      matrix_->Clear();
    } catch (...) {
      scope.LogError("Exception caught!");
    }
  }
  return scope.GetReturnValue();
}

// Writes one log line for each asset but a single status-bar warning with their number: three
// failed assets give three log lines and one message with the count 3.
void CFrmAssetHistorySheetResults::WarnOfFailedAssets(const std::vector<std::string>& failed) {
  if (failed.empty()) return;
  CLogBase<CReturnValue<void>> scope("CFrmAssetHistorySheetResults::DisplayResults",
                                     GetLogContext(), false);
  for (const std::string& asset : failed)
    scope.LogWarning("The values of asset '%s' could not be computed.", asset);
  Services().StatusBarWarning(GetApplication(), kxmsg::kAssetsNotComputed,
                              static_cast<long>(failed.size()));
}

// The nodes carry the account's internal code; companies with segmented accounts see it converted,
// others see it as it is.
std::string CFrmAssetHistorySheetResults::ShownAccount(const std::string& account) const {
  return HmxUtilities::UsesSegmentedAccounts(GetCompany())
             ? HmxUtilities::GetSegmentedAccountCode(GetCompany(), account)
             : account;
}

// Assets are reported in either display mode, so the rows are filtered here; without separate
// assets the sheet starts at the class rows.
void CFrmAssetHistorySheetResults::OnAsset(const CKXHistorySheetAsset& asset) {
  if (ByAsset()) AddAssetRow(asset);
}

// The asset-only sources still hold the values of the last asset row. Without clearing them, the
// class total would show that asset's date, useful life and depreciation type.
void CFrmAssetHistorySheetResults::OnClass(const CKXHistorySheetClass& assetClass) {
  if (ByAsset()) ClearAssetColumns();
  AddRow(kClassPrefix + assetClass.GetItemCode() + " - " + assetClass.GetItemName(), assetClass);
}

void CFrmAssetHistorySheetResults::OnAccount(const CKXHistorySheetAccount& account) {
  AddRow(kAccountPrefix + ShownAccount(account.GetAcBalanc()) + " - " + account.GetAcBalancName(),
         account);
}

// The asset-only columns are emptied here too, as the sum of the company has no acquisition date
// or useful life of its own.
void CFrmAssetHistorySheetResults::OnCompany(const CKXHistorySheetCompany& company) {
  if (ByAsset()) ClearAssetColumns();
  AddRow(kCompanyPrefix + company.GetCompanyName(), company);
}

// Sets the four values only an asset has before AddRow adds the row, since a row takes what the
// sources hold at that moment. Both lives are shown in whole months.
void CFrmAssetHistorySheetResults::AddAssetRow(const CKXHistorySheetAsset& asset) {
  Set(acq_date, asset.GetAcqDate().StringFromDate(GetCompany()));
  Set(use_life, Months(asset.GetUseLife()));
  Set(remaining_life, Months(asset.GetRemainLife()));
  Set(depr_type, asset.GetDprTypID());
  AddRow(kAssetPrefix + asset.GetAsstNum() + " - " + asset.GetDesc(), asset);
}

void CFrmAssetHistorySheetResults::ClearAssetColumns() {
  for (Source source : {acq_date, use_life, remaining_life, depr_type}) Set(source, "");
}

// Writes the number, the text and the amounts into the shared sources, then adds one grid row from
// them. It takes the common base of the nodes, so assets and all levels of totals are written the
// same way.
void CFrmAssetHistorySheetResults::AddRow(const std::string& text,
                                          const CKXHistorySheetTotals& node) {
  // Amounts are formatted as text by the company's settings, so the grid holds display text and
  // not numbers to calculate with.
  const auto money = [&](Source source, const CNQCurrency& amount) {
    Set(source, amount.StringFromMoney(GetCompany(), 1));
  };
  // The counter goes up before the grid row is added. If a later step throws, even on the first
  // row, DisplayResults sees a value above 1 and clears the grid.
  Set(row_number, std::to_string(next_row_++));
  Set(master_data, text);
  money(apc_hist, node.GetAPCHist());
  money(apc_start, node.GetAPCBeginOfYear());
  money(acquisition, node.GetAPCOnAcquisition());
  money(retirement, node.GetAPCOnRetirement());
  money(transfer, node.GetAPCOnTransfer());
  money(write_up, node.GetAPCOnWriteUp());
  money(depr_acc_start, node.GetDeprAccBeginOfYear());
  money(nbv_start, node.GetNBVBeginOfYear());
  money(depr_of_range, node.GetDeprOfYear());
  money(apc_end, node.GetAPCEndOfYear());
  money(nbv_end, node.GetNBVEndOfYear());
  // Must stay last: values set after this call would appear only in the next row.
  matrix_->AddRow(1, -1);
}

// Handles only Refresh, and only after the host has processed the press, so that one click runs
// the query once.
long CFrmAssetHistorySheetResults::OnItemEvent(const QELtvuiCOM::IItemEvent& pVal,
                                               bool* BubbleEvent) {
  CLogBase<CReturnValue<long>> scope("CFrmAssetHistorySheetResults::OnItemEvent", GetLogContext(),
                                     false, S_OK);
  // Set first so that the host continues with the event even if the refresh fails.
  if (BubbleEvent) *BubbleEvent = true;
  return Guarded(scope, [&] {
    if (pVal.EventType() == QELtvuiCOM::et_ITEM_PRESSED && !pVal.BeforeAction() &&
        pVal.ItemUID() == std::to_string(kRefresh))
      scope.SetReturnValue(DisplayResults());
  });
}

// Menu events have no effect on the sheet; the bubble flag is not touched.
long CFrmAssetHistorySheetResults::OnMenuEvent(const QELtvuiCOM::IMenuEvent&, bool*) {
  CLogBase<CReturnValue<long>> scope("CFrmAssetHistorySheetResults::OnMenuEvent", GetLogContext(),
                                     false, S_OK);
  return scope.GetReturnValue();
}

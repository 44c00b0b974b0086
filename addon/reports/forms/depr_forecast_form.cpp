/*
 * Runs a depreciation forecast for the asset, account, depreciation area and period entered on a
 * form and fills a matrix with the resulting rows. Pressing OK first checks the inputs; the checks
 * leave the accepted values in selection_, last_asset_ and last_account_, and ShowForecast takes
 * its selection from there, so it must follow a successful OnValidate. The forecast calls back
 * with each row, which travels through the form's user data sources into the matrix. Tab, Enter or
 * the choose buttons open a pick list whose answer comes back later through put_Key. OnInitForm
 * must have run before these steps, as it creates the asset object and the calculator they use.
 */
#include "addon/reports/forms/depr_forecast_form.h"

#include <array>

#include "addon/assets/fixed_assets_bo.h"
#include "addon/base/allocation.h"
#include "addon/base/common.h"
#include "addon/base/messages.h"
#include "addon/base/status_bar.h"
#include "addon/config/depreciation_areas.h"
#include "addon/config/language_country.h"
#include "addon/depreciation/depr_calculator.h"
#include "addon/forms/event_descriptions.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/hostdata/segmented_accounts.h"
#include "addon/reports/asset_sheet_sql.h"
#include "addon/reports/forms/report_form_frame.h"
#include "addon/reports/report_messages.h"
#include "framework/choose_list.h"
#include "framework/log.h"
#include "framework/util.h"
#include "host/data/accounts.h"
#include "host/data/company.h"
#include "host/ui/application.h"
#include "host/ui/combo_box.h"
#include "host/ui/data_sources.h"
#include "host/ui/events.h"
#include "host/ui/form.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"
#include "platform/com_error.h"

namespace {

// The item numbers of the input fields also name their user data sources: Value(kAsset) reads
// source "2001", the same number Is() compares with an event's item.
constexpr long kOk = 1;
constexpr long kAsset = 2001;
constexpr long kMatrix = 2003;
constexpr long kDateFrom = 2014;
constexpr long kDateTo = 2016;
constexpr long kAccount = 2019;
constexpr long kArea = 2021;
constexpr long kChooseAsset = 2023;
constexpr long kChooseAccount = 2024;
constexpr long kAssetLink = 2025;

// The matrix columns.
enum Column : long {
  // Each value is also the number of the data source that feeds the column, which is why AddRow
  // can address a source by its Column.
  kNo = 2007,
  kCode = 2004,
  kDesc = 2005,
  kDeprStart = 2010,
  kYear = 2008,
  kApc = 2006,
  kDeprAccum = 2011,
  kSpecDeprAcc = 2030,
  kManualDepr = 2027,
  kDeprPlan = 2012,
  kSpecDeprPlan = 2031,
  kNbv = 2013,
};

// The array size must match the list: surplus entries do not compile, while missing ones would
// silently leave empty entries at the end.
constexpr std::array<KXXmlMapEntry, 34> kXmlMap = {{
    {"KX_ITM_BT_OK", 1},
    {"KX_ITM_BT_CANCEL", 2},
    {"KX_FD1", 2000},
    {"KX_FD1_ET_CODE", 2001},
    {"KX_FD1_ST_CODE", 2002},
    {"KX_FD1_MX_VAL", 2003},
    {"KX_FD1_ET_DATE_FROM", 2014},
    {"KX_FD1_ST_DATE_FROM", 2015},
    {"KX_FD1_ET_DATE_TO", 2016},
    {"KX_FD1_ST_DATE_TO", 2017},
    {"KX_FD1_ST_DATE", 2018},
    {"KX_FD1_ET_ACCOUNT", 2019},
    {"KX_FD1_ST_ACCOUNT", 2020},
    {"KX_FD1_CB_DEPRAREA", 2021},
    {"KX_FD1_ST_DEPRAREA", 2022},
    {"KX_FD1_BT_ASSTNUM", 2023},
    {"KX_FD1_BT_ACCTNUM", 2024},
    {"KX_FD1_LB_ASSTNUM", 2025},
    {"KX_FD1_LB_ACCTNUM", 2026},
    {"MEN_FIND_ITEM", 1281},
    {"MEN_ADD_ITEM", 1282},
    {"KX_FD1_CO_MX_NO", 2007},
    {"KX_FD1_CO_MX_CODE", 2004},
    {"KX_FD1_CO_MX_DESC", 2005},
    {"KX_FD1_CO_MX_DEPRSTART", 2010},
    {"KX_FD1_CO_MX_FISCYEAR", 2008},
    {"KX_FD1_CO_MX_PERIOD", 2009},
    {"KX_FD1_CO_MX_APC", 2006},
    {"KX_FD1_CO_MX_DEPRACCM", 2011},
    {"KX_FD1_CO_MX_SPECDEPRACCM", 2030},
    {"KX_FD1_CO_MX_DEPRMANU", 2027},
    {"KX_FD1_CO_MX_DEPRPLAN", 2012},
    {"KX_FD1_CO_MX_SPECDEPRPLAN", 2031},
    {"KX_FD1_CO_MX_NBV", 2013},
}};

// Event items arrive as text, so the number is compared in its decimal form.
bool Is(const QELtvuiCOM::IItemEvent& event, long item) {
  return event.ItemUID() == std::to_string(item);
}

// A date as the user entered it: "yyyymmdd" or the company's display form.
CNQDateTime ParseDate(const std::string& text,
                      const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  // The result of the second attempt is not reported here; OnValidateDate tests IsValid() on the
  // returned date.
  CNQDateTime date;
  if (!date.SetDate(text)) date.SetDate(text, company);
  return date;
}

}  // namespace

CFrmDeprForecast::CFrmDeprForecast(IKXFormServices* services)
    : TKXFormLife(services), today_(nqDateToday) {
  CLogBase<CReturnValue<void>> scope("CFrmDeprForecast::CFrmDeprForecast", GetLogContext(), false);
}

CFrmDeprForecast::~CFrmDeprForecast() {
  CLogBase<CReturnValue<void>> scope("CFrmDeprForecast::~CFrmDeprForecast", GetLogContext(), false);
  // Released in the reverse order of OnInitForm, so that the calculator, which was built on
  // *asset_, goes before the asset object.
  fiscal_year_.reset();
  calculator_.reset();
  asset_.reset();
}

long CFrmDeprForecast::InitXMLMap() {
  KXAppendXmlMap(m_XMLMap, kXmlMap);
  return 0;
}

std::string CFrmDeprForecast::Value(long source) const {
  return GetForm()->DataSources().UserDataSources().Item(std::to_string(source))->Value();
}

long CFrmDeprForecast::OnInitForm() {
  CLogBase<CReturnValue<long>> scope("CFrmDeprForecast::OnInitForm", GetLogContext(), false, S_OK);
  return Guarded(scope, [&] {
    GetFormItemSpecific(kMatrix, matrix_);
    GetFormItemSpecific(kArea, area_combo_);
    // OK starts a forecast only when it is pressed in update mode, so the form has to begin in it.
    GetForm()->SetMode(QELtvuiCOM::fm_UPDATE_MODE);
    // A failed allocation is logged and ends the set-up with E_OUTOFMEMORY.
    fiscal_year_ =
        KXMakeUnique<HmxUtilities::CboFisYear>(scope, "CboFisYear", GetCompany(), today_);
    // Must precede the calculator, whose constructor is handed *asset_.
    asset_ =
        KXMakeUnique<CKXBoFixedAssets>(scope, "CKXFixedAssets", GetCompany(), GetApplication());
    calculator_ = KXMakeUnique<CKXDeprCalculator>(scope, "CKXDeprCalculator", GetCompany(), *asset_,
                                                  GetApplication());
    QELtvuiCOM::IUserDataSources& sources = GetForm()->DataSources().UserDataSources();
    // The default period runs from today to the end of the fiscal year created for today_. If that
    // year could not be loaded, the end date is left unset here.
    sources.Item(std::to_string(kDateFrom))->SetValue(StringFromDate(today_));
    if (fiscal_year_->IsLoaded())
      sources.Item(std::to_string(kDateTo))->SetValue(StringFromDate(fiscal_year_->GetEndDate()));
    scope.LogDbg0("Init Depreciation Areas");
    initDeprAreas();
  });
}

void CFrmDeprForecast::initDeprAreas() {
  CLogBase<CReturnValue<void>> scope("CFrmDeprForecast::initDeprAreas", GetLogContext(), false);
  const CKXLanguage language(CNQUtil::ISOLangIDFromHMXLanguage(GetApplication()->Language()));
  CKXDeprAreas areas(GetCompany(), language, CKXCountry(GetCompany()->Country()), false);
  // Ends at the end of the list and equally at the first result other than S_OK, so a failing read
  // keeps the areas added so far.
  for (HRESULT moved = areas.First(); moved == S_OK && !areas.EoF(); moved = areas.Next()) {
    std::string name;
    areas.GetDisplayName(name);
    const std::string id = std::to_string(areas.GetDprArID());
    // The area's number serves as the combo box value and its name as the text; OnValidateDeprArea
    // later turns that number back into a long.
    area_combo_->ValidValues().Add(id, name);
    // Preselects the area that posts to the general ledger. If several do, the last one read wins,
    // since each overwrites the source.
    if (areas.IsPostGL())
      GetForm()->DataSources().UserDataSources().Item(std::to_string(kArea))->SetValue(id);
  }
}

// Dispatches on item, event type and phase. The event bubbles on unless a branch calls stop(),
// which happens when a field fails its check or when the form handles the key or link itself.
long CFrmDeprForecast::OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) {
  CLogBase<CReturnValue<long>> scope("CFrmDeprForecast::OnItemEvent", GetLogContext(), false, S_OK);
  if (BubbleEvent) *BubbleEvent = true;
  scope.LogDbg1("%s\n", DescribeItemEvent(pVal, pVal.ItemUID()));
  const auto stop = [&] {
    if (BubbleEvent) *BubbleEvent = false;
  };
  return Guarded(scope, [&] {
    const auto type = pVal.EventType();
    const bool before = pVal.BeforeAction();
    // Character 13 is Enter and 9 is Tab. Only the phase before the host acts counts, because the
    // key can still be held back then.
    const bool tabOrEnter = type == QELtvuiCOM::et_KEY_DOWN && before &&
                            (pVal.CharPressed() == 13 || pVal.CharPressed() == 9);
    // An OK press arrives twice, before and after the host handles it. The mode is noted in the
    // first phase because the host has already changed it by the second.
    if (Is(pVal, kOk) && type == QELtvuiCOM::et_ITEM_PRESSED && before) {
      ok_in_update_mode_ = GetForm()->Mode() == QELtvuiCOM::fm_UPDATE_MODE;
    } else if (Is(pVal, kOk) && type == QELtvuiCOM::et_ITEM_PRESSED && ok_in_update_mode_) {
      // The host leaves update mode on OK; the forecast form stays in it.
      ok_in_update_mode_ = false;
      // The mode is restored before validating, so that a rejected input also leaves the form
      // ready for another OK.
      GetForm()->SetMode(QELtvuiCOM::fm_UPDATE_MODE);
      if (SUCCEEDED(OnValidate())) scope.SetReturnValue(ShowForecast());
    } else if (Is(pVal, kAsset) && type == QELtvuiCOM::et_VALIDATE && before) {
      if (OnValidateAsset() != S_OK) stop();
    } else if (Is(pVal, kAsset) && tabOrEnter) {
      const std::string text = Value(kAsset);
      // An empty field or a text that differs from the last accepted one opens the list in place
      // of leaving the field. With "A100" accepted, Tab on "A100" passes through, while "A1"
      // brings up the list.
      if (text.empty() || text != last_asset_) {
        stop();
        scope.SetReturnValue(OnFindAsset(text));
      }
    } else if (Is(pVal, kAccount) && type == QELtvuiCOM::et_VALIDATE && before) {
      if (OnValidateAccount() != S_OK) stop();
    } else if (Is(pVal, kAccount) && tabOrEnter) {
      const std::string text = Value(kAccount);
      if (text.empty() || text != last_account_) {
        stop();
        scope.SetReturnValue(OnFindAccount(text));
      }
    } else if ((Is(pVal, kDateFrom) || Is(pVal, kDateTo)) && type == QELtvuiCOM::et_VALIDATE &&
               before) {
      if (OnValidateDate() != S_OK) stop();
    } else if (Is(pVal, kChooseAsset) && type == QELtvuiCOM::et_ITEM_PRESSED && !before) {
      // The button searches with "*" whatever the field contains, unlike the key branch above,
      // which searches with the typed text.
      scope.SetReturnValue(OnFindAsset("*"));
    } else if (Is(pVal, kChooseAccount) && type == QELtvuiCOM::et_ITEM_PRESSED && !before) {
      scope.SetReturnValue(OnFindAccount("*"));
    } else if (Is(pVal, kAssetLink) && type == QELtvuiCOM::et_ITEM_PRESSED && before) {
      // The event is stopped because the form opens the asset master itself.
      stop();
      scope.SetReturnValue(ShowAssetMaster());
    }
  });
}

long CFrmDeprForecast::OnMenuEvent(const QELtvuiCOM::IMenuEvent&, bool*) {
  CLogBase<CReturnValue<long>> scope("CFrmDeprForecast::OnMenuEvent", GetLogContext(), false, S_OK);
  return scope.GetReturnValue();
}

// Runs the four checks in order and stops at the first failure, so the status bar keeps the
// message of that check. On success the area and dates are in selection_, and the asset and
// account in last_asset_ and last_account_.
HRESULT CFrmDeprForecast::OnValidate() {
  CLogBase<CReturnValue<long>> scope("CFrmDeprForecast::OnValidate", GetLogContext(), false, S_OK);
  for (HRESULT (CFrmDeprForecast::*step)() :
       {&CFrmDeprForecast::OnValidateAsset, &CFrmDeprForecast::OnValidateDeprArea,
        &CFrmDeprForecast::OnValidateAccount, &CFrmDeprForecast::OnValidateDate}) {
    if (FAILED(scope.SetReturnValue((this->*step)()))) break;
  }
  return scope.GetReturnValue();
}

HRESULT CFrmDeprForecast::OnValidateAsset() {
  CLogBase<CReturnValue<long>> scope("CFrmDeprForecast::OnValidateAsset", GetLogContext(), false,
                                     S_OK);
  const std::string value = Value(kAsset);
  // An empty field is valid and clears the remembered asset; an unchanged one was accepted before
  // and needs no second lookup.
  if (value.empty() || value == last_asset_) {
    last_asset_ = value;
    return scope.GetReturnValue();
  }
  // Goto both tests that the asset exists and positions the shared asset_ object on it.
  if (FAILED(scope.SetReturnValue(asset_->Goto(value)))) {
    Services().StatusBarError(GetApplication(), kxmsg::kAssetDoesNotExist, value);
    // Forgetting the earlier asset forces a new lookup even when the user returns to its number;
    // otherwise that number would count as unchanged and Goto would be skipped.
    last_asset_.clear();
    return scope.GetReturnValue();
  }
  last_asset_ = value;
  return scope.GetReturnValue();
}

HRESULT CFrmDeprForecast::OnValidateDeprArea() {
  CLogBase<CReturnValue<long>> scope("CFrmDeprForecast::OnValidateDeprArea", GetLogContext(), false,
                                     S_OK);
  const std::string value = Value(kArea);
  char* end = nullptr;
  // Accepts a value only if strtol consumes it entirely: "12" gives 12, while "12x" stops at the x
  // and is rejected. For an empty value end stays null, so the test below must check for empty
  // before it reads *end.
  const long area = value.empty() ? 0 : std::strtol(value.c_str(), &end, 10);
  if (value.empty() || *end != '\0') {
    Services().StatusBarError(GetApplication(), kxmsg::kDepreciationAreaEmpty);
    return scope.SetReturnValue(E_FAIL);
  }
  selection_.DprArID = area;
  return scope.GetReturnValue();
}

HRESULT CFrmDeprForecast::OnValidateAccount() {
  CLogBase<CReturnValue<long>> scope("CFrmDeprForecast::OnValidateAccount", GetLogContext(), false,
                                     S_OK);
  std::string value = Value(kAccount);
  // With segmented accounts the field's text is first converted to the account code, as the lookup
  // below goes by key and last_account_ has to hold that key.
  if (HmxUtilities::UsesSegmentedAccounts(GetCompany()))
    value = HmxUtilities::GetAccountFormatCode(GetCompany(), value);
  // No account is a valid choice; the remembered one is dropped so that the next forecast does not
  // still use it.
  if (value.empty()) {
    last_account_.clear();
    return scope.GetReturnValue();
  }
  auto accounts =
      GetCompany()->GetBusinessObjectAs<QELtvbsCOM::IChartOfAccounts>(QELtvbsCOM::oChartOfAccounts);
  // last_account_ changes only once the account is found. After a failed check it keeps its former
  // value, but OnValidate then fails and no forecast runs with it.
  if (accounts && accounts->GetByKey(value)) {
    last_account_ = value;
    return scope.GetReturnValue();
  }
  Services().StatusBarError(GetApplication(), kxmsg::kGLAccountDoesNotExist, value);
  return scope.SetReturnValue(E_FAIL);
}

HRESULT CFrmDeprForecast::OnValidateDate() {
  CLogBase<CReturnValue<long>> scope("CFrmDeprForecast::OnValidateDate", GetLogContext(), false,
                                     S_OK);
  CNQDateTime dates[2];
  const long sources[2] = {kDateFrom, kDateTo};
  for (int i = 0; i < 2; ++i) {
    const std::string text = Value(sources[i]);
    // The loop goes on after an empty field but parses nothing more, since the period is already
    // rejected.
    if (text.empty()) {
      Services().StatusBarError(GetApplication(), kxmsg::kSpecifyForecastPeriod);
      scope.SetReturnValue(E_FAIL);
    } else if (SUCCEEDED(scope.GetReturnValue())) {
      dates[i] = ParseDate(text, GetCompany());
    }
  }
  if (FAILED(scope.GetReturnValue())) return scope.GetReturnValue();
  // Unreadable dates and a reversed period share one message. Equal dates pass: 20240301 to
  // 20240301 is a period of one day.
  if (!dates[0].IsValid() || !dates[1].IsValid() || dates[0] > dates[1]) {
    Services().StatusBarError(GetApplication(), kxmsg::kFromDateNotBeforeToDate);
    return scope.SetReturnValue(E_FAIL);
  }
  // Stored only after both dates have passed, so a rejected entry never leaves selection_ with one
  // new and one old end.
  selection_.From = dates[0];
  selection_.To = dates[1];
  return scope.GetReturnValue();
}

// Opens a pick list for the field given by target, with this form as the receiver of the chosen
// key.
HRESULT CFrmDeprForecast::OpenList(long target, const std::string& text, const std::string& sql,
                                   const std::string& title) {
  CLogBase<CReturnValue<long>> scope("CFrmDeprForecast::OpenList", GetLogContext(), false, S_OK);
  scope.LogDbg0("SQL: %s", sql);
  // put_Key receives just the key, so the field it belongs to must be remembered before the list
  // opens.
  choose_target_ = target;
  return scope.SetReturnValue(CNQChooseList::GetKey(
      title, text, sql, false, false, this, GetApplication(), GetCompany(), false, false, nullptr));
}

std::string CFrmDeprForecast::Caption(long id) const {
  return KXFormatInUserLanguage(GetApplication(), id, nq::PackedArgs({}));
}

HRESULT CFrmDeprForecast::OnFindAsset(const std::string& text) {
  CLogBase<CReturnValue<long>> scope("CFrmDeprForecast::OnFindAsset", GetLogContext(), false, S_OK);
  const std::string sql =
      DeprForecastAssetListSQL(GetCompany()->DbServerType(), Caption(kxmsg::kFixedAsset),
                               Caption(kxmsg::kDescription), KXSearchPattern(text));
  return scope.SetReturnValue(OpenList(kAsset, text, sql, Caption(kxmsg::kAddOnName)));
}

HRESULT CFrmDeprForecast::OnFindAccount(const std::string& text) {
  CLogBase<CReturnValue<long>> scope("CFrmDeprForecast::OnFindAccount", GetLogContext(), false,
                                     S_OK);
  std::string pattern = KXSearchPattern(text);
  // Turns the search into one by prefix: "12" becomes "12%", and a pattern that already ends in %
  // stays as it is. back() requires KXSearchPattern to return at least one character, for an empty
  // text too.
  if (pattern.back() != '%') pattern += '%';
  const bool segmented = HmxUtilities::UsesSegmentedAccounts(GetCompany());
  const std::string sql = DeprForecastAccountListSQL(
      GetCompany()->DbServerType(),
      segmented ? HmxUtilities::GetAccountFromSegments(GetCompany(), "T1") : std::string(),
      Caption(kxmsg::kGLAccount), Caption(kxmsg::kDescription), pattern);
  return scope.SetReturnValue(OpenList(kAccount, text, sql, Caption(kxmsg::kGLChartOfAccounts)));
}

// Takes the key chosen in the list and writes it to the field noted in choose_target_. COM errors
// become the return value and do not leave the method.
long CFrmDeprForecast::put_Key(const std::string& key) {
  CLogBase<CReturnValue<long>> scope("CFrmDeprForecast::put_Key", GetLogContext(), false, S_OK);
  // Comes before the early return, so that the form is also released when no key was chosen.
  SetChildFormActive(false);
  if (key.empty() || (choose_target_ != kAsset && choose_target_ != kAccount))
    return scope.GetReturnValue();
  try {
    // Puts the form where OK will start a forecast, whatever mode it was in while the list was
    // open.
    GetForm()->SetMode(QELtvuiCOM::fm_UPDATE_MODE);
    // The key is also stored as the last accepted value, so that Tab or Enter does not open the
    // list again and OnValidateAsset takes the chosen asset as already checked.
    GetForm()->DataSources().UserDataSources().Item(std::to_string(choose_target_))->SetValue(key);
    (choose_target_ == kAsset ? last_asset_ : last_account_) = key;
    GetForm()->Update();
  } catch (const _com_error& error) {
    scope.LogError("Exception caught.\n");
    scope.SetReturnValue(error.Error());
  }
  return scope.GetReturnValue();
}

HRESULT CFrmDeprForecast::ShowAssetMaster() {
  CLogBase<CReturnValue<long>> scope("CFrmDeprForecast::ShowAssetMaster", GetLogContext(), false,
                                     S_OK);
  // Without a callback to open the asset master the link does nothing and reports success.
  if (!open_asset_) return scope.GetReturnValue();
  if (FAILED(scope.SetReturnValue(
          open_asset_(m_pAddOn, GetApplication(), GetCompany(), Value(kAsset), settings_)))) {
    scope.LogError("Failed to create FrmMasterData form.");
    // Thrown as a COM error, so the failure leaves through the Guarded call in OnItemEvent and not
    // as a plain return value.
    throw _com_error(scope.GetReturnValue());
  }
  return scope.GetReturnValue();
}

void CFrmDeprForecast::ClearMatrix() {
  CLogBase<CReturnValue<void>> scope("CFrmDeprForecast::ClearMatrix", GetLogContext(), false);
  if (matrix_->RowCount() != 0) matrix_->Clear();
}

// Receives the forecast's rows one at a time. Row number 1 marks the start of a new asset, so the
// rows of one asset must arrive together and begin with 1.
void CFrmDeprForecast::AddAssetRow(const KXDeprForecastRow& row) {
  // Remembers where the asset begins, for the removal below. With five rows in the matrix its
  // first row is 6; if its third row fails, rows 7 and 6 are deleted and the five earlier ones
  // remain.
  if (row.No == 1) asset_first_row_ = matrix_->RowCount() + 1;
  try {
    AddRow(row);
  } catch (const _com_error&) {
    // The forecast leaves the asset out: none of its rows stay.
    while (matrix_->RowCount() >= asset_first_row_) matrix_->DeleteRow(matrix_->RowCount());
    // Passed on to the forecast, which has to learn that this asset failed.
    throw;
  }
}

// Writes the row into the data sources and then lets the matrix take a new line from them. The
// sources keep their values between calls, so a column not set here would show the previous row's
// value.
void CFrmDeprForecast::AddRow(const KXDeprForecastRow& row) {
  QELtvuiCOM::IUserDataSources& sources = GetForm()->DataSources().UserDataSources();
  const auto set = [&](Column column, const std::string& value) {
    sources.Item(std::to_string(column))->SetValue(value);
  };
  const auto money = [&](Column column, const CNQCurrency& amount) {
    set(column, amount.StringFromMoney(GetCompany(), 1));
  };
  set(kNo, std::to_string(row.No));
  set(kCode, row.AsstNum);
  set(kDesc, row.Desc);
  // The start as the company shows dates; "N/A" and "" stay.
  const CNQDateTime start(row.DeprStart);
  set(kDeprStart, start.IsValid() && !start.IsNull() ? StringFromDate(start) : row.DeprStart);
  set(kYear, row.FisYear);
  money(kApc, row.APC);
  money(kDeprAccum, row.DeprAccum);
  money(kSpecDeprAcc, row.SpecDeprAcc);
  money(kManualDepr, row.ManualDepr);
  money(kDeprPlan, row.DeprPlan);
  money(kSpecDeprPlan, row.SpecDeprPlan);
  money(kNbv, row.NBV);
  // Appends one line at the end, as AddAssetRow assumes when it works out an asset's first row. It
  // must come after all the sources are set.
  matrix_->AddRow(1, -1);
}

HRESULT CFrmDeprForecast::ShowForecast() {
  CLogBase<CReturnValue<long>> scope("CFrmDeprForecast::ShowForecast", GetLogContext(), false,
                                     S_OK);
  // The old rows go first, so that a failed run does not leave an earlier forecast under the new
  // inputs.
  ClearMatrix();
  // Takes the accepted values, not the field texts; the area and the period were put into
  // selection_ by their own checks.
  selection_.AsstNum = last_asset_;
  selection_.Account = last_account_;
  CKXDeprForecast forecast(GetCompany(), *calculator_);
  scope.SetReturnValue(
      forecast.Run(selection_, [&](const KXDeprForecastRow& row) { AddAssetRow(row); }));
  // Called whether or not the run succeeded, so assets left out before a failure are still
  // reported. The list belongs to the local forecast and has to be read before it ends.
  WarnOfFailedAssets(forecast.GetFailedAssets());
  return scope.GetReturnValue();
}

void CFrmDeprForecast::WarnOfFailedAssets(const std::vector<std::string>& failed) {
  // The forecast has logged each of them.
  if (failed.empty()) return;
  // Reports how many assets were left out, not which ones. With none, the return above leaves the
  // status bar as it was.
  Services().StatusBarWarning(GetApplication(), kxmsg::kAssetsNotComputed,
                              static_cast<long>(failed.size()));
}

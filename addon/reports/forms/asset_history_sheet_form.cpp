/*
 * Lets the user choose what an asset history sheet covers and opens a results form for it.
 * OnInitForm binds the data sources and combo boxes, creates the configuration readers and fills
 * the combo boxes from them, so every later handler finds them ready. The two period buttons open
 * a choose list whose answer comes back through put_Key, and choosing_from_ carries from one call
 * to the other which end of the range is being picked. OK runs FormValidate, which ends by filling
 * criteria_, and FormShowResults then hands these criteria to a new results form.
 */
#include "addon/reports/forms/asset_history_sheet_form.h"

#include <array>

#include "addon/base/common.h"
#include "addon/base/messages.h"
#include "addon/base/status_bar.h"
#include "addon/config/account_determination.h"
#include "addon/config/asset_classes.h"
#include "addon/config/depreciation_areas.h"
#include "addon/config/language_country.h"
#include "addon/forms/event_descriptions.h"
#include "addon/hostdata/addon_fiscal_years.h"
#include "addon/hostdata/segmented_accounts.h"
#include "addon/reports/asset_sheet_sql.h"
#include "addon/reports/forms/asset_history_sheet_results_form.h"
#include "addon/reports/forms/report_form_frame.h"
#include "addon/reports/report_messages.h"
#include "framework/choose_list.h"
#include "framework/log.h"
#include "framework/util.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/ui/application.h"
#include "host/ui/combo_box.h"
#include "host/ui/data_sources.h"
#include "host/ui/events.h"
#include "host/ui/form.h"
#include "platform/com_error.h"

namespace {

// These numbers must agree with kXmlMap below. For the combo boxes one number names both the item
// and its data source, so OnInitForm uses it for both lookups; the dates have data sources of
// their own (2322 and 2323), apart from the edit fields 2317 and 2320.
constexpr long kOk = 2315;
constexpr long kChooseFrom = 2318;
constexpr long kChooseTo = 2321;
constexpr long kAreaSource = 2303;
constexpr long kYearSource = 2305;
constexpr long kDisplaySource = 2308;
constexpr long kClassSource = 2312;
constexpr long kAccountSource = 2314;
constexpr long kDateFromSource = 2322;
constexpr long kDateToSource = 2323;
// The combo box shows this many characters of an account's name.
constexpr std::size_t kAccountNameShown = 40;

// Ties the names used in the form's XML to their numbers. The array's size is fixed: a new entry
// needs a larger size, and a size larger than the list would leave value-initialized entries at
// its end.
constexpr std::array<KXXmlMapEntry, 27> kXmlMap = {{
    {"KX_FHS", 2300},
    {"KX_FHS_BT_OK", 2315},
    {"KX_ITM_BT_CANCEL", 2},
    {"MEN_FIND_ITEM", 1281},
    {"MEN_ADD_ITEM", 1282},
    {"KX_FHS_RC_1", 2301},
    {"KX_FHS_ST_AREA", 2302},
    {"KX_FHS_CO_AREA", 2303},
    {"KX_FHS_ST_YEAR", 2304},
    {"KX_FHS_CO_YEAR", 2305},
    {"KX_FHS_OP_ALL", 2306},
    {"KX_FHS_OP_ASSET", 2307},
    {"KX_FHS_UDS_DISPLAY", 2308},
    {"KX_FHS_RC_2", 2309},
    {"KX_FHS_ST_ADDIT", 2310},
    {"KX_FHS_ST_CLASS", 2311},
    {"KX_FHS_CO_CLASS", 2312},
    {"KX_FHS_ST_ACCOUNT", 2313},
    {"KX_FHS_CO_ACCOUNT", 2314},
    {"KX_FHS_ST_DATE_FROM", 2316},
    {"KX_FHS_ET_DATE_FROM", 2317},
    {"KX_FHS_BT_DATE_FROM", 2318},
    {"KX_FHS_ST_DATE_TO", 2319},
    {"KX_FHS_ET_DATE_TO", 2320},
    {"KX_FHS_BT_DATE_TO", 2321},
    {"KX_FHS_UDS_DATE_FROM", 2322},
    {"KX_FHS_UDS_DATE_TO", 2323},
}};

// The other period's first day as the server type writes dates in SQL.
std::string DateForServer(int serverType, const CNQDateTime& date) {
  // The text goes into the SQL of the period list, so its format has to suit the server: ISO with
  // time for the quoted type, ISO 8601 for the fetch-first type, the plain form for the others.
  if (serverType == QELtvbsCOM::kServerTypeQuoted) return date.GetDateASBSTR_ISO_WithTime();
  if (serverType == QELtvbsCOM::kServerTypeFetchFirst) return date.GetDateAsBSTR_ISO8601();
  return date.GetDateAsBSTR();
}

}  // namespace

CFrmAssetHistorySheet::CFrmAssetHistorySheet(IKXFormServices* services) : TKXFormLife(services) {
  CLogBase<CReturnValue<void>> scope("CFrmAssetHistorySheet::CFrmAssetHistorySheet",
                                     GetLogContext(), false);
}

CFrmAssetHistorySheet::~CFrmAssetHistorySheet() {
  CLogBase<CReturnValue<void>> scope("CFrmAssetHistorySheet::~CFrmAssetHistorySheet",
                                     GetLogContext(), false);
}

// Appends this form's entries to the map of the base class; the result is 0 in every case.
long CFrmAssetHistorySheet::InitXMLMap() {
  KXAppendXmlMap(m_XMLMap, kXmlMap);
  return 0;
}

// A source that was not bound reads as empty text, so FormValidate reports it as a missing entry
// instead of dereferencing null.
std::string CFrmAssetHistorySheet::Value(
    const std::shared_ptr<QELtvuiCOM::IUserDataSource>& source) const {
  return source ? source->Value() : std::string();
}

// Order matters here: the sources and combo boxes are bound first, then the readers are created,
// and only then are the lists filled, because the fillers dereference both.
long CFrmAssetHistorySheet::OnInitForm() {
  CLogBase<CReturnValue<long>> scope("CFrmAssetHistorySheet::OnInitForm", GetLogContext(), false,
                                     S_OK);
  return Guarded(scope, [&] {
    QELtvuiCOM::IUserDataSources& sources = GetForm()->DataSources().UserDataSources();
    // Data sources are looked up by their number written as text, for example "2303" for the area.
    const auto source = [&](long number) { return sources.Item(std::to_string(number)); };
    area_ = source(kAreaSource);
    year_ = source(kYearSource);
    display_ = source(kDisplaySource);
    class_ = source(kClassSource);
    account_ = source(kAccountSource);
    date_from_ = source(kDateFromSource);
    date_to_ = source(kDateToSource);
    GetFormItemSpecific(kAreaSource, area_combo_);
    GetFormItemSpecific(kYearSource, year_combo_);
    GetFormItemSpecific(kClassSource, class_combo_);
    GetFormItemSpecific(kAccountSource, account_combo_);
    FormInitBusinessObjects();
    // Each step runs only while the result so far is a success, and the form is shown after the
    // last list. The fillers log an exception and still return S_OK, so a list that broke off does
    // not keep the form from opening.
    scope.SetReturnValue(FormInitComboBoxFisYears());
    if (SUCCEEDED(scope.GetReturnValue())) scope.SetReturnValue(FormInitComboBoxDeprAreas());
    if (SUCCEEDED(scope.GetReturnValue())) scope.SetReturnValue(FormInitComboBoxAssetClasses());
    if (SUCCEEDED(scope.GetReturnValue())) scope.SetReturnValue(FormInitComboBoxBalanceAccounts());
    if (SUCCEEDED(scope.GetReturnValue())) scope.SetReturnValue(FormShow(1, false));
    // Preselects the first display option. FillCriteria later reads this text back as the number 1
    // and converts it with ToDisplayMode.
    display_->SetValue("1");
  });
}

// Creates the readers that the combo boxes are filled from. FillCriteria uses three of them again
// to position on the chosen entries, so they live as long as the form and not just during the
// filling.
void CFrmAssetHistorySheet::FormInitBusinessObjects() {
  CLogBase<CReturnValue<void>> scope("CFrmAssetHistorySheet::FormInitBusinessObjects",
                                     GetLogContext(), false);
  // Areas and classes are read in the language of the running application, converted from the
  // host's language code.
  const CKXLanguage language(CNQUtil::ISOLangIDFromHMXLanguage(GetApplication()->Language()));
  fiscal_years_ = std::make_unique<CKXFiscalYears>(GetCompany());
  areas_ = std::make_unique<CKXDeprAreas>(GetCompany(), language,
                                          CKXCountry(GetCompany()->Country()), false);
  classes_ = std::make_unique<CKXAssetClasses>(GetCompany(), language, CKXCountry(""));
  determinations_ = std::make_unique<CKXAccountDetermination>(GetApplication(), GetCompany(), true);
}

// Offers each fiscal year with its date range as the description and preselects the year that
// contains today.
HRESULT CFrmAssetHistorySheet::FormInitComboBoxFisYears() {
  CLogBase<CReturnValue<long>> scope("CFrmAssetHistorySheet::FormInitComboBoxFisYears",
                                     GetLogContext(), false, S_OK);
  try {
    // The old entries go first, so that filling the list again does not add the same years twice.
    CNQUtil::ValidValuesRemoveAll(year_combo_->ValidValues());
    // The loop ends at the end of the data or at the first move that does not return exactly S_OK;
    // the entries added up to then stay.
    for (HRESULT moved = fiscal_years_->First(); moved == S_OK && !fiscal_years_->EoF();
         moved = fiscal_years_->Next()) {
      year_combo_->ValidValues().Add(fiscal_years_->GetFisYear(),
                                     fiscal_years_->GetDateFrom().StringFromDate(GetCompany()) +
                                         " - " +
                                         fiscal_years_->GetDateTo().StringFromDate(GetCompany()));
    }
    std::string today;
    // When no fiscal year covers today, the selection is left empty, and OK then asks for a fiscal
    // year.
    if (fiscal_years_->FindYearByDate(CNQDateTime::Today(), today) != S_OK) today.clear();
    year_->SetValue(today);
  } catch (...) {
    scope.LogError("Exception caught!");
  }
  return scope.GetReturnValue();
}

// Offers the depreciation areas by ID and display name. The ID is stored as text and turned back
// into a number in FillCriteria.
HRESULT CFrmAssetHistorySheet::FormInitComboBoxDeprAreas() {
  CLogBase<CReturnValue<long>> scope("CFrmAssetHistorySheet::FormInitComboBoxDeprAreas",
                                     GetLogContext(), false, S_OK);
  try {
    CNQUtil::ValidValuesRemoveAll(area_combo_->ValidValues());
    std::string first;
    for (HRESULT moved = areas_->First(); moved == S_OK && !areas_->EoF(); moved = areas_->Next()) {
      std::string name;
      areas_->GetDisplayName(name);
      const std::string id = std::to_string(areas_->GetDprArID());
      // Remembers the first area met, which is preselected below. With no areas it stays empty,
      // and FormValidate then refuses OK.
      if (first.empty()) first = id;
      area_combo_->ValidValues().Add(id, name);
    }
    area_->SetValue(first);
  } catch (...) {
    scope.LogError("Exception caught!");
  }
  return scope.GetReturnValue();
}

// Fills the list of asset classes with the item code as the value, which is the key FillCriteria
// passes to Goto.
HRESULT CFrmAssetHistorySheet::FormInitComboBoxAssetClasses() {
  CLogBase<CReturnValue<long>> scope("CFrmAssetHistorySheet::FormInitComboBoxAssetClasses",
                                     GetLogContext(), false, S_OK);
  try {
    CNQUtil::ValidValuesRemoveAll(class_combo_->ValidValues());
    // The blank entry lets the user take back a choice; an empty class leaves the sheet
    // unrestricted by class.
    class_combo_->ValidValues().Add("", "");
    for (HRESULT moved = classes_->First(); moved == S_OK && !classes_->EoF();
         moved = classes_->Next())
      class_combo_->ValidValues().Add(classes_->GetItemCode(), classes_->GetShortName());
  } catch (...) {
    scope.LogError("Exception caught!");
  }
  return scope.GetReturnValue();
}

// Collects the balance-sheet accounts from the rows of the account determination, each account
// once, and records their full names in account_names_ for FillCriteria.
HRESULT CFrmAssetHistorySheet::FormInitComboBoxBalanceAccounts() {
  CLogBase<CReturnValue<long>> scope("CFrmAssetHistorySheet::FormInitComboBoxBalanceAccounts",
                                     GetLogContext(), false, S_OK);
  try {
    CNQUtil::ValidValuesRemoveAll(account_combo_->ValidValues());
    // The map also serves as the check for duplicates below, so it must be emptied together with
    // the list; otherwise a second filling would skip each account already known.
    account_names_.clear();
    account_combo_->ValidValues().Add("", "");
    KXCDTN_Array row;
    for (HRESULT moved = determinations_->First(row); moved == S_OK && !determinations_->Eof();
         moved = determinations_->Next(row)) {
      std::string account = row.GetAcBalanc();
      // Rows without a balance-sheet account are skipped; an empty value would stand for the blank
      // entry already added above.
      if (account.empty()) continue;
      const std::string name = row.GetAccountName(kxCdtnAcBalanc);
      // With segmented accounts the code is converted before it becomes the key. The list, the map
      // and later the criteria therefore all hold the account as the user sees it.
      if (HmxUtilities::UsesSegmentedAccounts(GetCompany()))
        account = HmxUtilities::GetSegmentedAccountCode(GetCompany(), account);
      // Several determination rows may name the same account. Only the first one inserts into the
      // map and adds an entry, so its name is the one kept.
      if (!account_names_.emplace(account, name).second) continue;
      // Only the description is shortened: of a name with 55 characters the list shows the first
      // 40, while the map keeps all 55 for the criteria.
      account_combo_->ValidValues().Add(account, name.substr(0, kAccountNameShown));
    }
  } catch (...) {
    scope.LogError("Exception caught!");
  }
  return scope.GetReturnValue();
}

// Hands KXShowFrozen the filling step and the mode switch as callbacks. With `clear` set, or when
// FormPrepareData returns anything but S_OK, nothing is filled and the step still counts as a
// success.
HRESULT CFrmAssetHistorySheet::FormShow(long mode, bool clear) {
  CLogBase<CReturnValue<long>> scope("CFrmAssetHistorySheet::FormShow", GetLogContext(), false,
                                     S_OK);
  const auto fill = [&]() -> HRESULT {
    return !clear && FormPrepareData() == S_OK ? FormPutData() : S_OK;
  };
  return scope.SetReturnValue(
      KXShowFrozen(*this, scope, mode, fill, [&](long m) { FormSwitchMode(m); }));
}

void CFrmAssetHistorySheet::FormSwitchMode(long mode) {
  CLogBase<CReturnValue<void>> scope("CFrmAssetHistorySheet::FormSwitchMode", GetLogContext(),
                                     false);
  GetForm()->SetMode(static_cast<int>(mode));
}

// Reacts to the three buttons once a press has been processed; the form's other items and events
// pass through without effect.
long CFrmAssetHistorySheet::OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) {
  CLogBase<CReturnValue<long>> scope("CFrmAssetHistorySheet::OnItemEvent", GetLogContext(), false,
                                     S_OK);
  // Set before anything can fail, so the host goes on handling the event whatever happens below.
  if (BubbleEvent) *BubbleEvent = true;
  scope.LogDbg0("%s\n", DescribeItemEvent(pVal, pVal.ItemUID()));
  return Guarded(scope, [&] {
    // The host reports a press twice, before and after its own handling. Acting on the second only
    // keeps one click from opening two forms or lists.
    if (pVal.EventType() != QELtvuiCOM::et_ITEM_PRESSED || pVal.BeforeAction()) return;
    const std::string& item = pVal.ItemUID();
    if (item == std::to_string(kOk)) {
      // FormValidate also refills criteria_, so the results form must not be opened before it has
      // succeeded.
      scope.SetReturnValue(FormValidate());
      if (SUCCEEDED(scope.GetReturnValue())) scope.SetReturnValue(FormShowResults());
    } else if (item == std::to_string(kChooseFrom)) {
      scope.SetReturnValue(OnFromPeriodChooseFromList());
    } else if (item == std::to_string(kChooseTo)) {
      scope.SetReturnValue(OnToPeriodChooseFromList());
    }
  });
}

// Menu events need no handling here; the bubble flag is left as the caller set it.
long CFrmAssetHistorySheet::OnMenuEvent(const QELtvuiCOM::IMenuEvent&, bool*) {
  CLogBase<CReturnValue<long>> scope("CFrmAssetHistorySheet::OnMenuEvent", GetLogContext(), false,
                                     S_OK);
  return scope.GetReturnValue();
}

// The flag must be set before the list is opened: CallChooseFromList reads it to find the other
// period, and put_Key reads it to know where the answer belongs.
HRESULT CFrmAssetHistorySheet::OnFromPeriodChooseFromList() {
  CLogBase<CReturnValue<long>> scope("CFrmAssetHistorySheet::OnFromPeriodChooseFromList",
                                     GetLogContext(), false, S_OK);
  choosing_from_ = true;
  return scope.SetReturnValue(CallChooseFromList());
}

HRESULT CFrmAssetHistorySheet::OnToPeriodChooseFromList() {
  CLogBase<CReturnValue<long>> scope("CFrmAssetHistorySheet::OnToPeriodChooseFromList",
                                     GetLogContext(), false, S_OK);
  choosing_from_ = false;
  return scope.SetReturnValue(CallChooseFromList());
}

// Opens the list of posting periods for the end that choosing_from_ names. This form is passed
// along as the receiver of the picked key, which arrives in put_Key.
HRESULT CFrmAssetHistorySheet::CallChooseFromList() {
  CLogBase<CReturnValue<long>> scope("CFrmAssetHistorySheet::CallChooseFromList", GetLogContext(),
                                     false, S_OK);
  const CNQChooseListColumns columns{{"Code", "Code"}, {"Name", "Name"}};
  // The period at the opposite end of the range: when the start is being picked this is the end,
  // and the other way round.
  const HmxUtilities::CboOFPR& other = choosing_from_ ? to_period_ : from_period_;
  std::string sql;
  // Once the other end is known, its first day, its category and the direction go into the list's
  // SQL. For example, with the end already picked, the list for the start is built from the end
  // period's first day.
  if (!other.GetCode().empty()) {
    const int serverType = GetCompany()->DbServerType();
    sql = PeriodListSQL(serverType, choosing_from_, DateForServer(serverType, other.GetFRefDate()),
                        other.GetCategory());
  } else {
    // With neither bound nor category to apply, the general query over the periods is used. If it
    // cannot be built, no list is opened and the error goes back to the caller.
    scope.SetReturnValue(
        CNQChooseListHelper::GetSQL(GetCompany(), columns, "OFPR", false, "", sql));
    if (FAILED(scope.GetReturnValue())) return scope.GetReturnValue();
  }
  scope.LogDbg0("SQL: %s", sql);
  return scope.SetReturnValue(CNQChooseList::GetKey(
      "", "", sql, false, false, this, GetApplication(), GetCompany(), true, false, nullptr));
}

// Turns the picked period code into the period's record and stores it as the start or the end of
// the range, together with the date shown on the form.
long CFrmAssetHistorySheet::put_Key(const std::string& key) {
  CLogBase<CReturnValue<long>> scope("CFrmAssetHistorySheet::put_Key", GetLogContext(), false,
                                     S_OK);
  // An empty key changes nothing; the period picked earlier stays in force.
  if (key.empty()) return scope.GetReturnValue();
  long entry = 0;
  try {
    // The list returns the period's code, but the record is read by its entry number, so a query
    // translates one into the other.
    auto recordset =
        GetCompany()->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
    const std::string sql = PeriodEntrySQL(GetCompany()->DbServerType(), key);
    scope.LogDbg0("SQL: %s", sql);
    recordset->DoQuery(sql);
    // An unknown code is logged and the earlier period kept; the result is still S_OK.
    if (recordset->RecordCount() == 0) {
      scope.LogError("Failed to get entry ID of a period.");
      return scope.GetReturnValue();
    }
    entry = recordset->FieldValue(0).ToLong();
  } catch (const _com_error& error) {
    scope.LogError("Failed to get entry ID of a period.");
    return scope.SetReturnValue(error.Error());
  }
  HmxUtilities::CboOFPR period;
  HmxUtilities::CNQPersistentOFPR(GetCompany()).GetByKey(entry, period);
  // The start takes the first day of its period and the end takes the last day of its own. With
  // monthly periods, picking January and March gives a range from 1 January to 31 March.
  if (choosing_from_) {
    from_period_.Assign(period);
    date_from_->SetValue(StringFromDate(period.GetFRefDate()));
  } else {
    to_period_.Assign(period);
    date_to_->SetValue(StringFromDate(period.GetTRefDate()));
  }
  return scope.GetReturnValue();
}

// Stops at the first missing entry, so the user sees one message at a time. An exception is
// reported in the status bar as an unknown error and also ends in E_FAIL, which keeps the results
// form closed.
HRESULT CFrmAssetHistorySheet::FormValidate() {
  CLogBase<CReturnValue<long>> scope("CFrmAssetHistorySheet::FormValidate", GetLogContext(), false,
                                     S_OK);
  try {
    // The order of the entries is the order of the checks. The array holds pointers to the
    // members, so the shared pointers are not copied.
    const std::array<std::pair<const std::shared_ptr<QELtvuiCOM::IUserDataSource>*, long>, 4>
        required = {{{&area_, kxmsg::kDepreciationAreaEmpty},
                     {&year_, kxmsg::kFiscalYearEmpty},
                     {&date_from_, kxmsg::kDateFromMissing},
                     {&date_to_, kxmsg::kDateToMissing}}};
    for (const auto& [source, message] : required) {
      if (!Value(*source).empty()) continue;
      Services().StatusBarError(GetApplication(), message);
      return scope.SetReturnValue(E_FAIL);
    }
    scope.SetReturnValue(FillCriteria());
  } catch (...) {
    scope.LogError("Exception caught!");
    Services().StatusBarError(GetApplication(), kxmsg::kUnknownError);
    scope.SetReturnValue(E_FAIL);
  }
  return scope.GetReturnValue();
}

// Copies the entries into criteria_ along with the names the results form prints, so that form has
// no need to look up the area, class or account again.
HRESULT CFrmAssetHistorySheet::FillCriteria() {
  HRESULT result = S_OK;
  // The form stays open between runs, so what the previous OK left in the criteria is dropped
  // first.
  criteria_.Init();
  const std::string assetClass = Value(class_);
  criteria_.SetAssetClass(assetClass);
  if (!assetClass.empty()) {
    result = classes_->Goto(assetClass);
    // A class that cannot be found is shown by its code in place of its name.
    criteria_.SetAssetClassName(result == S_OK ? classes_->GetItemName() : assetClass);
  }
  criteria_.SetDisplayMode(ToDisplayMode(std::atoi(Value(display_).c_str())));
  const std::string account = Value(account_);
  criteria_.SetBalanceAccount(account);
  if (!account.empty()) {
    // The lookup works because the combo box value and the map key are the same text; an account
    // not in the map gets an empty name.
    const auto name = account_names_.find(account);
    criteria_.SetBalanceAccountName(name == account_names_.end() ? "" : name->second);
  }
  criteria_.SetDprArID(std::atoi(Value(area_).c_str()));
  result = areas_->Goto(criteria_.GetDprArID());
  std::string areaName;
  areas_->GetDisplayName(areaName);
  criteria_.SetDprArName(areaName);
  // The fiscal year is the category of the start period, and the reader is positioned on that year
  // next.
  criteria_.SetFisYear(from_period_.GetCategory());
  result = fiscal_years_->Goto(criteria_.GetFisYear());
  // The dates are set only when the fiscal year was found. Otherwise they stay as Init left them,
  // and the result tells the caller.
  if (result == S_OK) {
    criteria_.SetFisYearDateFrom(fiscal_years_->GetDateFrom());
    criteria_.SetFisYearDateTo(fiscal_years_->GetDateTo());
    criteria_.SetDateFrom(from_period_.GetFRefDate());
    criteria_.SetDateTo(to_period_.GetTRefDate());
  }
  criteria_.SetCompanyName(GetCompany()->CompanyName());
  return result;
}

// Each call creates a separate results form, so sheets for different selections can be open side
// by side.
HRESULT CFrmAssetHistorySheet::FormShowResults() {
  CLogBase<CReturnValue<long>> scope("CFrmAssetHistorySheet::FormShowResults", GetLogContext(),
                                     false, S_OK);
  try {
    auto results = std::make_shared<CFrmAssetHistorySheetResults>(&Services());
    // The criteria are handed over before the form is created, because the results form fills
    // itself from them while it is being initialized.
    results->SetCriteria(criteria_);
    scope.SetReturnValue(results->CreateForm(GetApplication(), GetCompany()));
    if (FAILED(scope.GetReturnValue()))
      scope.LogError("Failed to create form FrmAssetHistorySheetResults.");
  } catch (const _com_error& error) {
    scope.LogError("Failed to create a form (asset history sheet results)");
    scope.SetReturnValue(error.Error());
  }
  return scope.GetReturnValue();
}

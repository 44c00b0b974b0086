/*
 * Runs the form in which asset classes are found, shown, added, changed, duplicated, deleted and
 * recreated. classes_ holds the current class, and record_ carries its header values between that
 * object and the form's data sources. To show a class, GotoClass makes it current, then FormShow
 * clears the form and FormPutData copies the stored values into the sources. Saving goes the other
 * way: FormValidate reads the sources into members, the PutDataTo methods fill the containers from
 * those members, and then classes_ writes. FormValidate therefore has to run before the containers
 * are filled, and classes_ has to stand on the right class before FormShow.
 */
#include "addon/config/forms/asset_class_form.h"

#include <algorithm>

#include "addon/base/common.h"
#include "addon/base/status_bar.h"
#include "addon/base/transaction_frame.h"
#include "addon/config/config_messages.h"
#include "addon/config/forms/number_range_form.h"
#include "addon/forms/config_form_support.h"
#include "framework/choose_list.h"
#include "framework/nq_bstr.h"
#include "framework/util.h"
#include "host/data/company.h"
#include "host/data/sql_quote.h"
#include "host/ui/application.h"
#include "host/ui/combo_box.h"
#include "host/ui/data_sources.h"
#include "host/ui/events.h"
#include "host/ui/form.h"
#include "host/ui/item.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"
#include "platform/com_error.h"

namespace {

using namespace QELtvuiCOM;

// The one menu OnOtherMenu reacts to; in OK mode FormSwitchMode decides whether it can be chosen.
constexpr long kRecreate = 1285;
constexpr KXConfigFormTexts kTexts = {"CFrmAssetClasses",
                                      "Event suppressed - waiting for a child form\n",
                                      "Error: %s\n",
                                      "Error: %s\n",
                                      kxmsg::kChangesWillDeleteData,
                                      kxmsg::kAssetClassSaved};
// The asset type whose classes carry value limits. For every other type the limit fields are
// disabled when a class is shown, and FormValidate saves both limits as 0.
constexpr int kLowValueAsset = 2;
// Used both to format the limits for showing and to parse them when typed; the two uses have to
// stay equal, so that a limit shown and saved unchanged is read back as the same amount.
constexpr int kAmountPrecision = 1;
constexpr const char* kCountryCanada = "CA";
// The code CKXAssetClasses::CreateCopy files copied rows under: never a class of its own.
constexpr const char* kCopyCode = "?";

// Paired by index with kLabelFields: index 0 joins kField1 with "User01". Reordering one array
// without the other would file the labels under the wrong field.
constexpr long kLabelItems[] = {CFrmAssetClasses::kField1, CFrmAssetClasses::kField2,
                                CFrmAssetClasses::kField3, CFrmAssetClasses::kField4};
// These ids are written with the label rows and compared when the rows are read back, so a changed
// id would no longer match rows stored under the old one.
constexpr const char* kLabelFields[] = {"User01", "User02", "User03", "User04"};

// The sources of the header.
constexpr long kHeader[] = {
    CFrmAssetClasses::kCode,        CFrmAssetClasses::kName,    CFrmAssetClasses::kForeignName,
    CFrmAssetClasses::kGroup,       CFrmAssetClasses::kType,    CFrmAssetClasses::kLimitFrom,
    CFrmAssetClasses::kLimitTo,     CFrmAssetClasses::kRange,   CFrmAssetClasses::kField1,
    CFrmAssetClasses::kField2,      CFrmAssetClasses::kField3,  CFrmAssetClasses::kField4,
    CFrmAssetClasses::kTaxPurchase, CFrmAssetClasses::kTaxSales};

// The sources of the matrix columns.
constexpr long kColumns[] = {CFrmAssetClasses::kColArea,     CFrmAssetClasses::kColActive,
                             CFrmAssetClasses::kColAcctDetn, CFrmAssetClasses::kColDeprType,
                             CFrmAssetClasses::kColUseLife,  CFrmAssetClasses::kColAreaId};

// The value has to be the same text that FormPutData later writes to the combo's source. Item
// group 105, for instance, is listed as "105" here and set as "105" by PutHeaderData.
struct ValidValue {
  std::string value, description;
};

// One valid value per record of the business object, walked from the first; none without the
// object.
template <class Browser, class Entry>
void AddValidValues(IValidValues& values, Browser* browser, Entry entry) {
  // The combo sources may be null, because FormInitBusinessObjects goes on without one that could
  // not be made.
  if (!browser) return;
  // A result other than S_OK, from First or from Next, ends the walk without an error; the values
  // added up to then stay in the list.
  for (HRESULT hr = browser->First(); hr == S_OK && !browser->EoF(); hr = browser->Next()) {
    const ValidValue added = entry(*browser);
    values.Add(added.value, added.description);
  }
}

}  // namespace

// Runs the step and turns a _com_error into the scope's return value, after logging it. Without an
// exception the result is whatever the step itself put into the scope. Other exception types pass
// through to the caller.
long CFrmAssetClasses::GuardedPut(LongScope& scope, const std::function<void()>& step) {
  try {
    step();
  } catch (const _com_error& e) {
    scope.LogError("Exception caught: %d/%s!", e.Error(), e.Description());
    scope.SetReturnValue(e.Error());
  }
  return scope.GetReturnValue();
}

CFrmAssetClasses::CFrmAssetClasses(IKXFormServices* services) : TKXFormLife(services, kTexts) {}

CFrmAssetClasses::~CFrmAssetClasses() = default;

long CFrmAssetClasses::InitXMLMap() {
  // Ties the names of the form definition to the item numbers the class works with. An item whose
  // constant changes has to change here through the same constant, or the methods would address
  // another item than the one defined.
  AppendXmlMap({
      {"KX_FAC", kFormResource},
      {"KX_FAC_TITLE", 1101},
      {"KX_FAC_ST_CLASS", 1104},
      {"KX_FAC_ET_CLASS", kCode},
      {"KX_FAC_BT_CLASS", kChoose},
      {"KX_FAC_ST_NAME", 1102},
      {"KX_FAC_ET_NAME", kName},
      {"KX_FAC_ST_FNAME", 1107},
      {"KX_FAC_ET_FNAME", kForeignName},
      {"KX_FAC_ST_GROUP", 1109},
      {"KX_FAC_CO_GROUP", kGroup},
      {"KX_FAC_ST_TYPE", 1111},
      {"KX_FAC_CO_TYPE", kType},
      {"KX_FAC_ST_VALUE_LIMIT_FROM", 1148},
      {"KX_FAC_ET_VALUE_LIMIT_FROM", kLimitFrom},
      {"KX_FAC_ST_VALUE_LIMIT_TO", 1150},
      {"KX_FAC_ET_VALUE_LIMIT_TO", kLimitTo},
      {"KX_FAC_ST_RANGE", 1115},
      {"KX_FAC_CO_RANGE", kRange},
      {"KX_FAC_LB_CLASS", kRangeLink},
      {"KX_FAC_ST_FIELDDESC", 1117},
      {"KX_FAC_ST_FIELD01", 1118},
      {"KX_FAC_ET_FIELD01", kField1},
      {"KX_FAC_ST_FIELD02", 1120},
      {"KX_FAC_ET_FIELD02", kField2},
      {"KX_FAC_ST_FIELD03", 1127},
      {"KX_FAC_ET_FIELD03", kField3},
      {"KX_FAC_ST_FIELD04", 1129},
      {"KX_FAC_ET_FIELD04", kField4},
      {"KX_FAC_ST_DEFAULTV", 1126},
      {"KX_FAC_ST_TAXPUR", 1122},
      {"KX_FAC_CO_TAXPUR", kTaxPurchase},
      {"KX_FAC_ST_TAXSAL", 1124},
      {"KX_FAC_CO_TAXSAL", kTaxSales},
      {"KX_FAC_ST_DEPRAREA", 1131},
      {"KX_FAC_MX_AREAS", kAreas},
      {"KX_FAC_MX_COLAREA", kColArea},
      {"KX_FAC_MX_COLACTIVE", kColActive},
      {"KX_FAC_MX_COLACNTDERT", kColAcctDetn},
      {"KX_FAC_MX_COLDEPRTYPE", kColDeprType},
      {"KX_FAC_MX_COLUSRLIFE", kColUseLife},
      {"KX_FAC_MX_COLDEPRAREAID", kColAreaId},
      {"KX_FAC_TX_ACTIVE", 1142},
      {"KX_FAC_TX_INACTIVE", 1143},
  });
  return 0;
}

// --- small helpers -----------------------------------------------------------------------------

long CFrmAssetClasses::Language() const {
  return GetApplication() ? GetApplication()->Language() : 3;
}

void CFrmAssetClasses::EnableItem(long item, bool enable) { GetFormItem(item)->SetEnabled(enable); }

void CFrmAssetClasses::EnableMenu(long menu, bool enable) {
  GetForm()->EnableMenu(std::to_string(menu), enable);
}

CFrmAssetClasses::DataSourcePtr CFrmAssetClasses::Source(long item) const {
  return KXFormSource(*this, item);
}

std::string CFrmAssetClasses::Value(long item) const { return Source(item)->Value(); }

void CFrmAssetClasses::SetValue(long item, const std::string& value) {
  Source(item)->SetValue(value);
}

std::string CFrmAssetClasses::EditText(long item) const { return KXFormEditText(*this, item); }

std::shared_ptr<IMatrix> CFrmAssetClasses::Matrix() const {
  return GetFormItem(kAreas)->AsMatrix();
}

// --- opening -----------------------------------------------------------------------------------

long CFrmAssetClasses::OnInitForm() {
  LongScope scope("CFrmAssetClasses::OnInitForm", log_context_, false, 0);
  return Guarded(scope, [&] {
    // The order matters: this step sets country_, which FormInitItems reads, and makes the objects
    // from which FormInitCombos fills the lists. A negative result ends the opening before any
    // item is touched.
    if (scope.SetReturnValue(FormInitBusinessObjects()) < 0) return;
    FormInitItems();
    // The combos are filled only when clearing returned 0, and the first nonzero result of either
    // step is the one kept.
    if (scope.SetReturnValue(ClearForm()) == 0) scope.SetReturnValue(FormInitCombos());
    if (scope.GetReturnValue() < 0) return;
    // A start key that names no class (any more) opens the form in find mode on that code.
    if (!start_key_.empty() && GotoClass(start_key_) == S_OK) {
      // GotoClass in the condition has already made the class current, so FormShow only has to
      // read it.
      scope.SetReturnValue(FormShow(fm_OK_MODE, false));
    } else {
      // Also the path of an opening without a start key, which then leaves the code field empty.
      // The switch comes before the code is set, so the code field is already enabled and focused.
      FormSwitchMode(fm_FIND_MODE);
      if (!start_key_.empty()) SetValue(kCode, start_key_);
    }
  });
}

long CFrmAssetClasses::FormInitBusinessObjects() {
  LongScope scope("CFrmAssetClasses::FormInitBusinessObjects", log_context_, false, 0);
  // language_ is kept for the whole life of the form: the label rows are stored under it, and
  // OnRecreateItem builds its second object with it.
  language_ = CNQUtil::ISOLangIDFromHMXLanguage(Language());
  country_ = GetApplication()->Company().CountryCode;
  const CKXLanguage language(language_);
  const CKXCountry country(country_);
  // These three objects are required. An exception from their constructors leaves this method and
  // is met by the guard in OnInitForm, unlike the combo sources below.
  classes_ = std::make_unique<CKXAssetClasses>(GetCompany(), language, country);
  areas_ = std::make_unique<CKXDeprAreas>(GetCompany(), language, country, false);
  depr_types_ = std::make_unique<CKXDeprTypes>(GetCompany(), language, country);
  // The sources of the combos only: one that cannot be made leaves its list empty.
  const auto optional = [&](auto make) -> decltype(make()) {
    // The declared return type is the unique_ptr that make() yields, which lets the nullptr of the
    // failure path convert to it. Only a _com_error is turned into a missing list; anything else
    // still ends the opening.
    try {
      return make();
    } catch (const _com_error& e) {
      scope.LogError("Error: %s\n", e.Description());
      return nullptr;
    }
  };
  // The "I" codes serve the purchase combo and the "O" codes the sales combo, as FormInitCombos
  // hands them out.
  tax_purchase_ = optional(
      [&] { return std::make_unique<HmxUtilities::CHMXboTaxCodes>(GetCompany(), "I", country_); });
  tax_sales_ = optional(
      [&] { return std::make_unique<HmxUtilities::CHMXboTaxCodes>(GetCompany(), "O", country_); });
  groups_ =
      optional([&] { return std::make_unique<HmxUtilities::CHMXboItemGroups>(GetCompany()); });
  ranges_ =
      optional([&] { return std::make_unique<CKXNumberRanges>(GetCompany(), kxRangeMasterData); });
  types_ =
      optional([&] { return std::make_unique<CKXAssetType>(GetCompany(), language, country); });
  determinations_ = optional([&] {
    return std::make_unique<CKXAccountDetermination>(GetApplication(), GetCompany(), false);
  });
  return scope.GetReturnValue();
}

// A "CA" company keeps no tax groups on its classes: both combos stay disabled.
long CFrmAssetClasses::FormInitItems() {
  LongScope scope("CFrmAssetClasses::FormInitItems", log_context_, false, 0);
  // Every bound source and the matrix must exist: a missing one fails the opening here.
  for (long item : kHeader) Source(item);
  for (long column : kColumns) Source(column);
  Matrix();
  if (country_ == kCountryCanada) {
    EnableItem(kTaxPurchase, false);
    EnableItem(kTaxSales, false);
  }
  return scope.GetReturnValue();
}

long CFrmAssetClasses::FormInitCombos() {
  // Each list is filled only while the results before it are 0, and the first other result is
  // returned. A source that could not be made does not break the chain: its list stays empty and
  // the result stays 0.
  long result = FormIntitCmbItemGrp();
  if (result == 0) result = FormInitCmbAssetType();
  if (result == 0) result = FormInitCmbRange();
  if (result == 0) result = FormInitCmbTaxGrp(kTaxPurchase, tax_purchase_.get());
  if (result == 0) result = FormInitCmbTaxGrp(kTaxSales, tax_sales_.get());
  if (result == 0) result = FormInitMxCmbAcntDeterm();
  if (result == 0) result = FormInitMxCmbDeprType();
  return result;
}

long CFrmAssetClasses::FormIntitCmbItemGrp() {
  LongScope scope("CFrmAssetClasses::FormIntitCmbItemGrp", log_context_, false, 0);
  AddValidValues(GetFormItem(kGroup)->AsComboBox()->ValidValues(), groups_.get(),
                 [](const HmxUtilities::CHMXboItemGroups& group) {
                   return ValidValue{std::to_string(group.GetItmsGrpCod()), group.GetItmsGrpNam()};
                 });
  return scope.GetReturnValue();
}

long CFrmAssetClasses::FormInitCmbAssetType() {
  LongScope scope("CFrmAssetClasses::FormInitCmbAssetType", log_context_, false, 0);
  AddValidValues(GetFormItem(kType)->AsComboBox()->ValidValues(), types_.get(),
                 [](const CKXAssetType& type) {
                   return ValidValue{std::to_string(type.GetAsstTpID()), type.GetDesc()};
                 });
  return scope.GetReturnValue();
}

long CFrmAssetClasses::FormInitCmbRange() {
  LongScope scope("CFrmAssetClasses::FormInitCmbRange", log_context_, false, 0);
  AddValidValues(GetFormItem(kRange)->AsComboBox()->ValidValues(), ranges_.get(),
                 [](const CKXNumberRanges& ranges) {
                   // The number ranges hand out their current record through a container, where
                   // the other combo sources are asked directly.
                   CKXNumberRangesCntr range;
                   ranges.GetData(range);
                   return ValidValue{std::to_string(range.GetID()), range.GetName()};
                 });
  return scope.GetReturnValue();
}

long CFrmAssetClasses::FormInitCmbTaxGrp(long item, HmxUtilities::CHMXboTaxCodes* codes) {
  LongScope scope(item == kTaxPurchase ? "CFrmAssetClasses::FormInitCmbTaxGrpPur"
                                       : "CFrmAssetClasses::FormInitCmbTaxGrpSal",
                  log_context_, false, 0);
  AddValidValues(GetFormItem(item)->AsComboBox()->ValidValues(), codes,
                 [](const HmxUtilities::CHMXboTaxCodes& code) {
                   return ValidValue{code.GetCode(), code.GetName()};
                 });
  return scope.GetReturnValue();
}

// --- showing -----------------------------------------------------------------------------------

long CFrmAssetClasses::ClearForm() {
  LongScope scope("CFrmAssetClasses::ClearForm", log_context_, false, 0);
  return Guarded(scope, [&] {
    for (long item : kHeader) SetValue(item, "");
    Matrix()->Clear();
    // The active column is a yes/no flag, so its cleared value is "N"; the other columns become
    // blank.
    for (long column : kColumns) SetValue(column, column == kColActive ? "N" : "");
    GetForm()->Update();
  });
}

void CFrmAssetClasses::FormSwitchMode(int mode) {
  CLogBase<CReturnValue<void>> scope("CFrmAssetClasses::FormSwitchMode", log_context_, false);
  // Moves the focus to a field that no mode disables, so that the code field does not hold it when
  // a case below disables that field.
  SetItemFocus(kName);
  if (GetForm()->Mode() != mode) GetForm()->SetMode(mode);
  switch (mode) {
    case fm_FIND_MODE:
    case fm_ADD_MODE:
      EnableItem(kCode, true);
      SetItemFocus(kCode);
      // The choose button looks up an existing class, which makes sense while finding but not
      // while typing the code of a new one.
      EnableItem(kChoose, mode == fm_FIND_MODE);
      EnableMenu(kRemove, false);
      EnableMenu(kDuplicate, false);
      break;
    case fm_OK_MODE:
      // The code is the key of the shown class, so it cannot be edited once a class is loaded; the
      // same holds in update mode.
      EnableItem(kCode, false);
      EnableItem(kChoose, true);
      // Asks classes_ about its current class, so GotoClass or a record menu must have moved there
      // before this switch. A class with assigned assets cannot be removed from the menu.
      EnableMenu(kRemove, !classes_->hasAssignmentAssets());
      EnableMenu(kDuplicate, true);
      // Recreating is offered only while checkItemSubCount() returns false for the current class.
      EnableMenu(kRecreate, !classes_->checkItemSubCount());
      break;
    case fm_UPDATE_MODE:
      EnableItem(kCode, false);
      EnableItem(kChoose, true);
      // With changes pending, removing and duplicating wait until the form is back in OK mode,
      // since both work on the class in classes_ and not on the edited fields.
      EnableMenu(kRemove, false);
      EnableMenu(kDuplicate, false);
      break;
    default:
      break;
  }
}

long CFrmAssetClasses::FormShow(int mode, bool skipData) {
  LongScope scope("CFrmAssetClasses::FormShow", log_context_, false, 0);
  return scope.SetReturnValue(KXShowFrozen(*this, scope, [&] {
    // The form is filled in OK mode and takes the requested mode only afterwards, so the last
    // switch alone decides which fields and menus end up enabled.
    FormSwitchMode(fm_OK_MODE);
    ClearForm();
    long result = 0;
    // skipData leaves the form cleared: FormShow(fm_FIND_MODE, true) gives an empty form to search
    // in, while FormShow(fm_OK_MODE, false) shows the current class. A nonzero result skips the
    // remaining fill, but the requested mode is still set and the result returned.
    if (!skipData && (result = FormPrepareData()) == 0) result = FormPutData();
    FormSwitchMode(mode);
    return result;
  }));
}

// There is nothing to prepare for this form; the 0 lets FormShow go on to FormPutData.
long CFrmAssetClasses::FormPrepareData() { return 0; }

long CFrmAssetClasses::FormPutData() {
  LongScope scope("CFrmAssetClasses::FormPutData", log_context_, false, 0);
  return GuardedPut(scope, [&] {
    // Has to come first: the header, the limits and the tax groups below are all read from
    // record_.
    classes_->GetData(record_);
    PutHeaderData();
    EnableValueLimits(record_.GetTypID() == kLowValueAsset);
    PutUserFields();
    SetValue(kTaxPurchase, record_.GetVatGroupPu());
    SetValue(kTaxSales, record_.GetVatGourpSa());
    scope.SetReturnValue(PutMatrixData());
  });
}

void CFrmAssetClasses::PutHeaderData() {
  SetValue(kCode, record_.GetItemCode());
  SetValue(kName, record_.GetItemName());
  SetValue(kForeignName, record_.GetFrgnName());
  // The three numeric keys are written as plain decimal text, matching the values the combos were
  // filled with.
  SetValue(kGroup, std::to_string(record_.GetItmsGrpCod()));
  SetValue(kType, std::to_string(record_.GetTypID()));
  SetValue(kRange, std::to_string(record_.GetNumID()));
  // GetLVAFrom is the lower limit and GetLVA the upper one; PutDataToAssetClassContainer stores
  // them in the same pairing.
  SetValue(kLimitFrom, record_.GetLVAFrom().StringFromMoney(GetCompany(), kAmountPrecision));
  SetValue(kLimitTo, record_.GetLVA().StringFromMoney(GetCompany(), kAmountPrecision));
}

// The labels of the four fields; rows of other field ids are not shown.
void CFrmAssetClasses::PutUserFields() {
  CKXAssetClassesCntrUserFields row;
  // Rows are matched by field id, so their order does not matter. A field without a row keeps the
  // blank ClearForm left, and of two rows with one id the later wins.
  for (int index = 0; index < classes_->GetUserFieldsCount(); ++index) {
    if (!classes_->GetUserFieldAt(index, row)) continue;
    for (int field = 0; field < 4; ++field)
      if (row.GetFieldID() == kLabelFields[field]) SetValue(kLabelItems[field], row.GetDesc());
  }
}

long CFrmAssetClasses::FormPutDefaultUserFields() {
  LongScope scope("CFrmAssetClasses::FormPutDefaultUserFields", log_context_, false, 0);
  return GuardedPut(scope, [&] {
    // In the user's language: the labels are stored with the class and shown on its assets.
    for (int field = 0; field < 4; ++field) {
      CNQBSTR label;
      // The fields are counted from 0 but numbered from 1 in the text: field 0 gets number 1,
      // field 3 gets number 4.
      label.Format(GetApplication()->Language(), kxmsg::kUserFieldLabel, field + 1);
      SetValue(kLabelItems[field], label.str());
    }
  });
}

void CFrmAssetClasses::EnableValueLimits(bool enabled) {
  EnableItem(kLimitFrom, enabled);
  EnableItem(kLimitTo, enabled);
}

// --- saving ------------------------------------------------------------------------------------

// The checks run one after the other and stop at the first refusal.
long CFrmAssetClasses::FormValidate() {
  // Besides checking, this copies the form into the members (code_, name_, group_ and so on) from
  // which the container methods build the record. Those members are only as fresh as the last
  // call, and after a refusal they may be partly filled.
  LongScope scope("CFrmAssetClasses::FormValidate", log_context_, false, 0);
  // Shows the message and makes E_FAIL the result, so each check can refuse in a single return.
  const auto refuse = [&](long message) {
    Services().StatusBarError(GetApplication(), message);
    return scope.SetReturnValue(E_FAIL);
  };
  code_ = Value(kCode);
  name_ = Value(kName);
  group_ = Value(kGroup);
  type_ = Value(kType);
  range_ = Value(kRange);
  // Resetting first means a class of another type is saved with limits 0 and 0, whatever the
  // disabled limit fields still show.
  limit_from_ = CNQCurrency(0);
  limit_to_ = CNQCurrency(0);
  // The copy code is refused because copied rows are filed under it; a real class of that code
  // would collide with them.
  if (code_.empty() || code_ == kCopyCode) return refuse(kxmsg::kClassCodeEmptyOrInvalid);
  if (name_.empty()) return refuse(kxmsg::kClassNameEmpty);
  if (group_.empty()) return refuse(kxmsg::kItemGroupEmpty);
  if (type_.empty()) return refuse(kxmsg::kAssetTypeEmpty);
  // FormValidateLimits has already put its own message in the status bar, so refuse() is not used
  // here and would overwrite it. The useful-life check further down is treated the same way.
  if (TextToLong(type_) == kLowValueAsset && FormValidateLimits() < 0)
    return scope.SetReturnValue(E_FAIL);
  if (range_.empty()) return refuse(kxmsg::kNumberRangeEmpty);
  // For a "CA" company the groups are forced to empty and not demanded, in line with the two
  // combos FormInitItems disables.
  const bool canada = country_ == kCountryCanada;
  tax_purchase_group_ = canada ? std::string() : Value(kTaxPurchase);
  tax_sales_group_ = canada ? std::string() : Value(kTaxSales);
  if (!canada && tax_purchase_group_.empty()) return refuse(kxmsg::kPurchaseTaxGroupEmpty);
  if (!canada && tax_sales_group_.empty()) return refuse(kxmsg::kSalesTaxGroupEmpty);
  // Labels are taken as they stand; an empty one is no reason to refuse.
  for (int field = 0; field < 4; ++field) labels_[field] = Value(kLabelItems[field]);
  if (FormValidateUsefulLives() < 0) return scope.SetReturnValue(E_FAIL);
  return scope.GetReturnValue();
}

// The low-value limits: from and to not below 0, from below to. A text that is no amount is
// refused like a negative one.
long CFrmAssetClasses::FormValidateLimits() {
  const auto read = [&](long item, long message, CNQCurrency& limit) {
    const std::string text = EditText(item);
    limit = CNQCurrency(0);
    // An empty field counts as 0 and passes here. Whether 0 is acceptable is left to the
    // comparison of both limits below.
    if (text.empty()) return true;
    if (KXParseTypedAmount(*GetCompany(), text, kAmountPrecision, limit) &&
        !(limit < CNQCurrency(0)))
      return true;
    Services().StatusBarError(GetApplication(), message);
    return false;
  };
  // The upper limit is not read when the lower one is refused, so the user sees the message of the
  // first bad field.
  if (!read(kLimitFrom, kxmsg::kInvalidValueLimitFrom, limit_from_) ||
      !read(kLimitTo, kxmsg::kInvalidValueLimitTo, limit_to_))
    return E_FAIL;
  // Equal limits are refused as well. Blank and 500 become 0 and 500 and pass; 400 and 400 fail;
  // two blank fields become 0 and 0 and fail, so a low-value class always needs an upper limit
  // above 0.
  if (!(limit_from_ < limit_to_)) {
    Services().StatusBarError(GetApplication(), kxmsg::kValueLimitFromNotBelowTo);
    return E_FAIL;
  }
  return 0;
}

long CFrmAssetClasses::PutDataToAssetClassContainer() {
  LongScope scope("CFrmAssetClasses::PutDataToAssetClassContainer", log_context_, false, 0);
  // Starts from an empty record, so nothing of the class shown before is carried into this one.
  record_.Clear();
  record_.SetItemCode(code_);
  record_.SetItemName(name_);
  // Read straight from the source, since the foreign name has no check and therefore no member
  // filled by FormValidate.
  record_.SetFrgnName(Value(kForeignName));
  record_.SetItmsGrpCod(static_cast<int>(TextToLong(group_)));
  record_.SetTypID(AssetTypeFromInt(static_cast<int>(TextToLong(type_))));
  // Marks the item as an asset class; SearchSql lists only items whose U_KX_IsFA is 'Y'.
  record_.SetIsFA(true);
  record_.SetNumID(static_cast<int>(TextToLong(range_)));
  record_.SetVatGroupPu(tax_purchase_group_);
  record_.SetVatGourpSa(tax_sales_group_);
  record_.SetLVAFrom(limit_from_);
  record_.SetLVA(limit_to_);
  // Only this call hands the values to the business object; until then they exist in record_
  // alone.
  return scope.SetReturnValue(classes_->SetData(record_));
}

long CFrmAssetClasses::PutDataToUserFieldContainers() {
  LongScope scope("CFrmAssetClasses::PutDataToUserFieldContainers", log_context_, false, 0);
  // Writes one row for each of the four fields, empty labels included, under the class code and
  // the language the form was opened with.
  for (int field = 0; field < 4; ++field) {
    CKXAssetClassesCntrUserFields row;
    row.SetItemCode(code_);
    row.SetFieldID(kLabelFields[field]);
    row.SetDesc(labels_[field]);
    row.SetLang(language_);
    classes_->SetUserField(row);
  }
  return scope.GetReturnValue();
}

// A refused write leaves the form as the user typed it; the business object reads its rows
// again in every case, so that what it holds in memory is what is stored.
long CFrmAssetClasses::SaveItem(bool add) {
  LongScope scope(add ? "CFrmAssetClasses::OnAddItem" : "CFrmAssetClasses::OnUpdateItem",
                  log_context_, false, 0);
  // A refusal ends the save before the business object is touched, so neither the containers nor
  // the stored class change.
  if (scope.SetReturnValue(FormValidate()) != 0) return scope.GetReturnValue();
  Guarded(scope, [&] {
    record_.Clear();
    long result = PutDataToAssetClassContainer();
    // The header, label and parameter rows must all be in the business object before Add or Update
    // writes them. The first nonzero result skips the rest, so a container that fails means
    // nothing is written.
    if (result == 0) result = PutDataToUserFieldContainers();
    if (result == 0) result = PutDataToParametersContainers();
    if (result == 0) result = add ? classes_->Add() : classes_->Update();
    scope.SetReturnValue(result);
  });
  // The reason of the refusal is fetched here, before GotoClass refreshes the object that holds
  // it.
  if (scope.GetReturnValue() != 0)
    Services().StatusBarWriteErrorWithReason(
        GetApplication(), GetCompany(),
        add ? kxmsg::kFailedToAddAssetClass : kxmsg::kFailedToUpdateAssetClass,
        classes_->GetLastErrorMessage());
  // Makes the saved class current again for the record menus. The HRESULT of GotoClass is not put
  // into the scope, so a class that is not found after a refused add does not replace the result
  // of the write.
  Guarded(scope, [&] { GotoClass(code_); });
  return scope.GetReturnValue();
}

long CFrmAssetClasses::OnDeleteItem() {
  LongScope scope("CFrmAssetClasses::OnDeleteItem", log_context_, false, 0);
  // Deletes the class classes_ currently stands on, not the one whose code is in the field. An
  // exception counts as a failure like any nonzero result.
  if (Guarded(scope, [&] { scope.SetReturnValue(classes_->Delete()); }) != 0)
    Services().StatusBarError(GetApplication(), kxmsg::kAssetClassNotDeleted);
  return scope.GetReturnValue();
}

// The class is deleted and added again from the values a second business object reads for it;
// the form's values only pass the checks and give the code.
long CFrmAssetClasses::OnRecreateItem() {
  LongScope scope("CFrmAssetClasses::OnRecreateItem", log_context_, false, 0);
  std::unique_ptr<CKXAssetClasses> second;
  try {
    // Made before anything else, so that a failure here returns with the stored class and the form
    // unchanged.
    second = std::make_unique<CKXAssetClasses>(GetCompany(), CKXLanguage(language_),
                                               CKXCountry(country_));
  } catch (const _com_error&) {
    scope.LogError("Out of memory: CKXAssetClasses");
    return scope.SetReturnValue(E_OUTOFMEMORY);
  }
  // The checks run ahead of the transaction, so a refused form never reaches the delete.
  if (scope.SetReturnValue(FormValidate()) < 0) return scope.GetReturnValue();
  record_.Clear();
  if (scope.SetReturnValue(PutDataToAssetClassContainer()) < 0) return scope.GetReturnValue();
  // A local copy, so the steps below and the final GotoClass work with one code even if code_ is
  // set again.
  const std::string code = code_;
  KXTransactionFrame frame;
  frame.mapError = KXMapAnyError("Exception caught!");
  // Runs the delete and the add inside one transaction frame, and after a failed step the later
  // ones are skipped. The second object must read and copy the class before classes_ deletes it,
  // because Add writes from that copy. If Delete fails, for example, Add is not called and the
  // failure becomes the result.
  const HRESULT result = KXInTransaction(GetCompany(), scope, frame, [&]() -> HRESULT {
    HRESULT step = second->Goto(code);
    if (SUCCEEDED(step)) step = second->CreateCopy(false);
    if (SUCCEEDED(step)) step = classes_->Goto(code);
    if (SUCCEEDED(step)) step = classes_->Delete(CKXAssetClasses::LabelScope::kLoadedLanguage);
    if (SUCCEEDED(step)) step = second->Add();
    return step;
  });
  // On success the second object replaces classes_ and the previous one is destroyed, so a pointer
  // taken from Browser() earlier must not be used afterwards. On failure the old object stays, and
  // GotoClass below works on whichever is in place.
  if (SUCCEEDED(result)) classes_ = std::move(second);
  GotoClass(code);
  return scope.SetReturnValue(result);
}

// The class becomes the current one as it is stored now (rows written since the form opened
// included); the record menus move on from it by key.
HRESULT CFrmAssetClasses::GotoClass(const std::string& code) {
  classes_->Refresh();
  return classes_->Goto(code);
}

// --- finding -----------------------------------------------------------------------------------

std::string CFrmAssetClasses::SearchSql(const std::string& code, int serverType) {
  // The user's wildcard "*" becomes "%", and one more "%" is added at the end, so a typed text
  // also works as a prefix. "A*1" gives the pattern 'A%1%', and an empty text gives '%', which
  // matches every code.
  std::string filter = code;
  std::replace(filter.begin(), filter.end(), '*', '%');
  // Servers of this type need the mixed-case column names in double quotes; the others get them
  // bare.
  const bool quoted = serverType == QELtvbsCOM::kServerTypeQuoted;
  const std::string itemCode = quoted ? "\"ItemCode\"" : "ItemCode";
  const std::string itemName = quoted ? "\"ItemName\"" : "ItemName";
  const std::string isFA = quoted ? "\"U_KX_IsFA\"" : "U_KX_IsFA";
  return "SELECT " + itemCode + " AS Class, " + itemName + " AS Name FROM OITM WHERE " + isFA +
         " = 'Y' AND " + itemCode + " LIKE " + host::data::QuoteSqlText(filter + "%");
}

long CFrmAssetClasses::OnFindAssetClasses(const std::string& code) {
  LongScope scope("CFrmAssetClasses::OnFindAssetClasses", log_context_, false, 0);
  const std::string sql = SearchSql(code, GetCompany()->DbServerType());
  // Set before the list opens, because OnKeyChosen ignores a key unless key_item_ names the code
  // field.
  key_item_ = kCode;
  return scope.SetReturnValue(
      CNQChooseList::GetKey(KXFormText(kxmsg::kAssetClasses, Language()), Value(kCode), sql, false,
                            false, this, GetApplication(), GetCompany(), false, false, nullptr));
}

long CFrmAssetClasses::OnKeyChosen(const std::string& key) {
  // The && binds before the ?:, so the form is shown only when the key belongs to the code field
  // and its class was found. Otherwise the form keeps its contents and the result is 0.
  return key_item_ == kCode && GotoClass(key) == S_OK ? FormShow(fm_OK_MODE, false) : 0;
}

long CFrmAssetClasses::ShowAssetNumberRange() {
  LongScope scope("CFrmAssetClasses::ShowAssetNumberRange", log_context_, false, 0);
  // Without a chosen range there is nothing to open; the link then does nothing and returns 0.
  if (Value(kRange).empty()) return scope.GetReturnValue();
  auto ranges = std::make_shared<CFrmNumberRange>(&Services());
  if (scope.SetReturnValue(ranges->CreateForm(GetApplication(), GetCompany())) < 0) {
    scope.LogError("Failed to create FrmNumberRange form.");
    // The failure is logged and then thrown on with its code. OnFormItemEvent does not catch it,
    // so it reaches whoever called the event handler.
    throw _com_error(static_cast<HRESULT>(scope.GetReturnValue()),
                     "Failed to create FrmNumberRange form.");
  }
  return scope.GetReturnValue();
}

// --- events ------------------------------------------------------------------------------------

Persistence::CNQBusinessObjectBrowser* CFrmAssetClasses::Browser() { return classes_.get(); }

void CFrmAssetClasses::StartNewRecord() {
  // Add mode comes first, opening the code field for typing; the default labels and depreciation
  // areas are then put on the form.
  FormSwitchMode(fm_ADD_MODE);
  FormPutDefaultUserFields();
  FormPutDefaultDeprAreas();
}

void CFrmAssetClasses::OnOtherMenu(long menu) {
  if (menu != kRecreate) return;
  // The form is shown again whether or not the class was recreated, reading from the object
  // classes_ holds by then.
  OnRecreateItem();
  FormShow(fm_OK_MODE, false);
}

bool CFrmAssetClasses::CopyRecord() {
  // The copied rows lie under the code "?", which FormValidate refuses, so a duplicate cannot be
  // saved before the user gives it a code of its own.
  classes_->CreateCopy(false);
  return true;
}

// A removed class leaves the form in find mode; one that could not be removed is shown again.
void CFrmAssetClasses::RemoveRecord() {
  if (OnDeleteItem() == 0) {
    ClearForm();
    // The data is skipped because the class just deleted can no longer be read; the form stays
    // blank and waits for a search.
    FormShow(fm_FIND_MODE, true);
    return;
  }
  Services().StatusBarError(GetApplication(), kxmsg::kFailedToDeleteAssetClass);
  FormShow(fm_OK_MODE, false);
}

void CFrmAssetClasses::OnFormItemEvent(const IItemEvent& pVal, long item, bool before,
                                       bool* BubbleEvent) {
  // Presses are handled before the host acts, so they can still be stopped; combo choices and keys
  // are handled after it, when the new value can be read.
  switch (pVal.EventType()) {
    case et_ITEM_PRESSED:
      if (!before) break;
      if (item == 1) OnOkButton(BubbleEvent);
      // The event is stopped before the window opens, so the host does not process the press too,
      // even if opening throws. The choose button follows the same order.
      if (item == kRangeLink) {
        *BubbleEvent = false;
        ShowAssetNumberRange();
      }
      if (item == kChoose) {
        *BubbleEvent = false;
        OnFindAssetClasses(EditText(kCode));
      }
      break;
    case et_COMBO_SELECT:
      if (before) break;
      // For the matrix the item is the whole grid; the column id, converted from text, and the row
      // tell which cell was chosen.
      if (item == kAreas) OnMatrixComboSelect(TextToLong(pVal.ColUID()), pVal.Row());
      // The limit fields follow the type at once: choosing type 2 enables them, any other type
      // disables them.
      if (item == kType) EnableValueLimits(TextToLong(Value(kType)) == kLowValueAsset);
      break;
    case et_KEY_DOWN:
      // 13 is the carriage return of the Enter key. An empty field is ignored here, so Enter alone
      // does not open the list of all classes.
      if (!before && item == kCode && pVal.CharPressed() == 13 && !EditText(kCode).empty())
        OnFindAssetClasses(EditText(kCode));
      break;
    default:
      break;
  }
}

// Unlike the Enter key, this also searches with an empty field, and the list then offers every
// class.
void CFrmAssetClasses::FindTyped() { OnFindAssetClasses(EditText(kCode)); }

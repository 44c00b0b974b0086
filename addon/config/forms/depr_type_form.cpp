/*
 * Shows, finds, adds, changes, copies and removes depreciation types one at a time. One object,
 * types_, is both store and record browser: a menu, Goto, CreateCopy or SetData positions it, and
 * FormShow then loads record_ from it into the user data sources. A save runs the other way:
 * FormValidate checks the sources, PutDataToContainerGeneral rebuilds record_ and types_ writes
 * it. The chosen method decides which pane shows, which checks run and which fields are stored.
 * Selection lists answer later with a key, so key_item_ keeps which field asked.
 */
#include "addon/config/forms/depr_type_form.h"

#include <algorithm>

#include "addon/base/status_bar.h"
#include "addon/config/config_messages.h"
#include "addon/config/depr_type_record.h"
#include "addon/config/forms/depr_type_pool_form.h"
#include "addon/forms/config_form_support.h"
#include "framework/choose_list.h"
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

const CNQCurrency kHundred(100);
constexpr int kAmountPrecision = 1, kPercentPrecision = 4;

// The pane of the Calculation folder that shows a method's parameters.
int PaneOfMethod(int method) {
  // Methods 2 to 4 have the pane of their own number, but 6 opens pane 5 and 7 opens pane 6, so a
  // method number must not be used as a pane directly. Any other value opens pane 9.
  switch (method) {
    case 2:
      return 2;
    case 3:
      return 3;
    case 4:
      return 4;
    case 6:
      return 5;
    case 7:
      return 6;
    default:
      return 9;
  }
}

// The items a type used by an asset keeps read-only.
constexpr long kParameters[] = {
    CFrmDpTypes::kMethod,       CFrmDpTypes::kLimit,          CFrmDpTypes::kRounding,
    CFrmDpTypes::kAcquisition,  CFrmDpTypes::kSubAcquisition, CFrmDpTypes::kRetirement,
    CFrmDpTypes::kSBase,        CFrmDpTypes::kSPercent,       CFrmDpTypes::kDBase,
    CFrmDpTypes::kDPercent,     CFrmDpTypes::kFactor,         CFrmDpTypes::kAutoChange,
    CFrmDpTypes::kPool,         CFrmDpTypes::kSalvage,        CFrmDpTypes::kInclude,
    CFrmDpTypes::kReversed,     CFrmDpTypes::kValidFrom,      CFrmDpTypes::kValidTo,
    CFrmDpTypes::kAltType,      CFrmDpTypes::kNormalType,     CFrmDpTypes::kChooseAlt,
    CFrmDpTypes::kChooseNormal, CFrmDpTypes::kConcession,     CFrmDpTypes::kMaxPercent};

// The editable columns of the two level tables.
constexpr long kLevelColumns[] = {CFrmDpTypes::kMultiPercCol, CFrmDpTypes::kMultiYearsCol,
                                  CFrmDpTypes::kMultiBaseCol, CFrmDpTypes::kSpPercCol,
                                  CFrmDpTypes::kSpYearsCol};

// Every field the form binds to a user data source.
constexpr long kBound[] = {CFrmDpTypes::kCode,
                           CFrmDpTypes::kDescription,
                           CFrmDpTypes::kMethod,
                           CFrmDpTypes::kLimit,
                           CFrmDpTypes::kRounding,
                           CFrmDpTypes::kAcquisition,
                           CFrmDpTypes::kSubAcquisition,
                           CFrmDpTypes::kRetirement,
                           CFrmDpTypes::kValidFrom,
                           CFrmDpTypes::kValidTo,
                           CFrmDpTypes::kAcqPRType,
                           CFrmDpTypes::kSubPRType,
                           CFrmDpTypes::kRetPRType,
                           CFrmDpTypes::kReversed,
                           CFrmDpTypes::kSalvage,
                           CFrmDpTypes::kInclude,
                           CFrmDpTypes::kSBase,
                           CFrmDpTypes::kSPercent,
                           CFrmDpTypes::kDBase,
                           CFrmDpTypes::kDPercent,
                           CFrmDpTypes::kFactor,
                           CFrmDpTypes::kAutoChange,
                           CFrmDpTypes::kDecreasesBase,
                           CFrmDpTypes::kPool,
                           CFrmDpTypes::kSpMethod,
                           CFrmDpTypes::kConcession,
                           CFrmDpTypes::kMaxPercent,
                           CFrmDpTypes::kAltType,
                           CFrmDpTypes::kNormalType,
                           CFrmDpTypes::kMultiLevel,
                           CFrmDpTypes::kMultiBase,
                           CFrmDpTypes::kMultiYears,
                           CFrmDpTypes::kMultiPerc,
                           CFrmDpTypes::kSpLevel,
                           CFrmDpTypes::kSpYears,
                           CFrmDpTypes::kSpPerc,
                           18021,
                           18022};

std::string YesNo(bool value) { return value ? "Y" : "N"; }

// A figure of a message: rounded half away from zero to a whole number.
long WholeNumber(const CNQCurrency& value) {
  // The cast alone would cut 33.6 down to 33; rounding first gives 34.
  return static_cast<long>(value.Rounded(0).ToDouble());
}

constexpr KXConfigFormTexts kTexts = {
    "CFrmDpTypes", "Event suppressed - waiting for a child form.\n", "Exception caught: %s\n",
    "Error: %s\n", kxmsg::kDepreciationTypeChangesDeleteData,        kxmsg::kDepreciationTypeSaved};

}  // namespace

CFrmDpTypes::CFrmDpTypes(IKXFormServices* services) : TKXFormLife(services, kTexts) {}

CFrmDpTypes::~CFrmDpTypes() = default;

long CFrmDpTypes::InitXMLMap() {
  // AppendXmlMap puts OK, Cancel and the browser's menus in front of these entries, so only the
  // form's own symbols are listed. Some of the plain numbers are used again further down: 13149 is
  // the text that FormInitCountrySpecific compares with, and 18021 and 18022 also stand in kBound.
  AppendXmlMap({
      {"KX_FDT", kFormResource},
      {"KX_FDT_ST_CODE", 18010},
      {"KX_FDT_ET_CODE", kCode},
      {"KX_FDT_BT_CODE", kChoose},
      {"KX_FDT_ET_DEFCODE", 18085},
      {"KX_FDT_FO_DECL", 18021},
      {"KX_FDT_FO_MULTI", 18022},
      {"KX_FDT_RC_4", 18026},
      {"KX_FDT_CH_DP_MONTH", 18176},
      {"KX_FDT_ST_DESC", 18012},
      {"KX_FDT_ET_DESC", kDescription},
      {"KX_FDT_ST_METHOD", 18014},
      {"KX_FDT_CO_METHOD", kMethod},
      {"KX_FDT_FO_GENERAL", kGeneral},
      {"KX_FDT_FO_STRAIGHT", kCalculation},
      {"KX_FDT_ST_LIMIT", 18027},
      {"KX_FDT_ET_LIMIT", kLimit},
      {"KX_FDT_CH_ROUND", kRounding},
      {"KX_FDT_ST_PERIOD", 18031},
      {"KX_FDT_ST_ACQUISITION", 18032},
      {"KX_FDT_CO_ACQUISITION", kAcquisition},
      {"KX_FDT_ST_SUBACQUISITION", 18035},
      {"KX_FDT_CO_SUBACQUISITION", kSubAcquisition},
      {"KX_FDT_ST_RETIREMENT", 18037},
      {"KX_FDT_CO_RETIREMENT", kRetirement},
      {"KX_FDT_ST_VALID", 18039},
      {"KX_FDT_ST_VALIDFROM", 18040},
      {"KX_FDT_ET_VALIDFROM", kValidFrom},
      {"KX_FDT_ST_VALIDTO", 18042},
      {"KX_FDT_ET_VALIDTO", kValidTo},
      {"KX_FDT_ST_TEMP_TYPE", 18166},
      {"KX_FDT_CO_TEMP_TYPE", kAcqPRType},
      {"KX_FDT_ST_TEMP_SUB", 18180},
      {"KX_FDT_CO_TEMP_SUB", kSubPRType},
      {"KX_FDT_ST_TEMP_RETIRE", 18182},
      {"KX_FDT_CO_TEMP_RETIRE", kRetPRType},
      {"KX_FDT_ST_PERCENTAGE", 18177},
      {"KX_FDT_ET_PERCENTAGE", kReversed},
      {"KX_FDT_ST_SALVPERC", 18146},
      {"KX_FDT_ET_SALVPERC", kSalvage},
      {"KX_FDT_CH_INCLUDE", kInclude},
      {"KX_FDT_ST_CALCMETHOD", 18109},
      {"KX_FDT_CO_DEPBASE1", kSBase},
      {"KX_FDT_ST_PERC1", 18050},
      {"KX_FDT_ET_PERC1", kSPercent},
      {"KX_FDT_ST_DEPBASE2", 18052},
      {"KX_FDT_CO_DEPBASE2", kDBase},
      {"KX_FDT_ST_PERC2", 18054},
      {"KX_FDT_ET_PERC2", kDPercent},
      {"KX_FDT_ST_FACTOR", 18056},
      {"KX_FDT_ET_FACTOR", kFactor},
      {"KX_FDT_ST_AUTO", 18058},
      {"KX_FDT_CO_AUTO", kAutoChange},
      {"KX_FDT_ST_DECBAS", 18114},
      {"KX_FDT_CB_DECBAS", kDecreasesBase},
      {"KX_FDT_ST_POOL", 18140},
      {"KX_FDT_CO_POOL", kPool},
      {"KX_FDT_CO_ACQUISITION_VAL_PR", 18034},
      {"KX_FDT_CO_ACQUISITION_VAL_6M", 18144},
      {"KX_FDT_CO_ACQUISITION_VAL_FY", 18071},
      {"KX_FDT_CO_ACQUISITION_VAL_YR", 18072},
      {"KX_FDT_CO_ACQUISITION_VAL_HY", 18073},
      {"KX_FDT_CO_ACQUISITION_DSC_PR", 18081},
      {"KX_FDT_CO_ACQUISITION_DSC_6M", 18145},
      {"KX_FDT_CO_ACQUISITION_DSC_FY", 18082},
      {"KX_FDT_CO_ACQUISITION_DSC_YR", 18083},
      {"KX_FDT_CO_ACQUISITION_DSC_HY", 18084},
      {"KX_FDT_CO_RETIREMENT_VAL_EL", 13149},
      {"KX_FDT_CO_RETIREMENT_DSC_EL", 13150},
      {"KX_FDT_CO_TEMP_VAL_EDB", 18169},
      {"KX_FDT_CO_TEMP_VAL_CP", 18170},
      {"KX_FDT_CO_TEMP_VAL_NP", 18171},
      {"KX_FDT_CO_TEMP_VAL_LPP", 18184},
      {"KX_FDT_CO_TEMP_VAL_LCP", 18187},
      {"KX_FDT_CO_TEMP_DSC_EDB", 18173},
      {"KX_FDT_CO_TEMP_DSC_CP", 18174},
      {"KX_FDT_CO_TEMP_DSC_NP", 18175},
      {"KX_FDT_CO_TEMP_DSC_RET_PP", 18185},
      {"KX_FDT_CO_TEMP_DSC_RET_CP", 18186},
      {"KX_FDT_CO_DEPBASE_VAL_APC", 18046},
      {"KX_FDT_CO_DEPBASE_VAL_PRC", 18107},
      {"KX_FDT_CO_DEPBASE_VAL_NBV", 18075},
      {"KX_FDT_CO_DEPBASE_DSC_APC", 18079},
      {"KX_FDT_CO_DEPBASE_DSC_PRC", 18108},
      {"KX_FDT_CO_DEPBASE_DSC_NBV", 18080},
      {"KX_FDT_CO_DEPBASE_DSC_NBV1", 18111},
      {"KX_FDT_CO_DEPBASE_DSC_APC1", 18110},
      {"KX_FDT_ST_METH", 18116},
      {"KX_FDT_CO_METH", kSpMethod},
      {"KX_FDT_CO_METH_VAL_ADD", 18120},
      {"KX_FDT_CO_METH_VAL_ALT", 18121},
      {"KX_FDT_CO_METH_DSC_ADD", 18118},
      {"KX_FDT_CO_METH_DSC_ALT", 18119},
      {"KX_FDT_ST_YEARS", 18122},
      {"KX_FDT_ET_YEARS", kConcession},
      {"KX_FDT_ST_MAXPERC", 18124},
      {"KX_FDT_ET_MAXPERC", kMaxPercent},
      {"KX_FDT_ST_ALTDPR", 18126},
      {"KX_FDT_ET_ALTDPR", kAltType},
      {"KX_FDT_BT_CODE1", kChooseAlt},
      {"KX_FDT_ST_ADDDPR", 18128},
      {"KX_FDT_ET_ADDDPR", kNormalType},
      {"KX_FDT_BT_CODE2", kChooseNormal},
      {"KX_FDT_MX_MULTI", kMulti},
      {"KX_FDT_MXC_LEVEL", kMultiLevelCol},
      {"KX_FDT_UDS_LEVEL", kMultiLevel},
      {"KX_FDT_MXC_BASE", kMultiBaseCol},
      {"KX_FDT_UDS_BASE", kMultiBase},
      {"KX_FDT_MXC_YEARS", kMultiYearsCol},
      {"KX_FDT_UDS_YEARS", kMultiYears},
      {"KX_FDT_MXC_PERC", kMultiPercCol},
      {"KX_FDT_UDS_PERC", kMultiPerc},
      {"KX_FDT_MX_SPECIAL", kSpecial},
      {"KX_FDT_MXC_LEVEL_SP", kSpLevelCol},
      {"KX_FDT_MXC_YEARS_SP", kSpYearsCol},
      {"KX_FDT_MXC_PERC_SP", kSpPercCol},
      {"KX_FDT_UDS_LEVEL_SP", kSpLevel},
      {"KX_FDT_UDS_YEARS_SP", kSpYears},
      {"KX_FDT_UDS_PERC_SP", kSpPerc},
  });
  return 0;
}

// Without an application the language falls back to 3, so callers need no null check.
long CFrmDpTypes::Language() const { return GetApplication() ? GetApplication()->Language() : 3; }

void CFrmDpTypes::EnableItem(long item, bool enable) { GetFormItem(item)->SetEnabled(enable); }

CFrmDpTypes::DataSourcePtr CFrmDpTypes::Source(long item) const {
  return KXFormSource(*this, item);
}

std::string CFrmDpTypes::Value(long item) const { return Source(item)->Value(); }

void CFrmDpTypes::SetValue(long item, const std::string& value) { Source(item)->SetValue(value); }

// The counterpart of Value that goes through the field instead of its data source. A save takes
// the limit, the factor, the header's percentages and the dates this way, and the searches take
// their typed text from it.
std::string CFrmDpTypes::EditText(long item) const { return KXFormEditText(*this, item); }

// A typed number in the company's format of the precision or with a decimal point, as the
// fields take it; 0 when empty. Any other text throws.
CNQCurrency CFrmDpTypes::Number(const std::string& text, int precision) const {
  // The company's format is tried first, so a text that both readings accept gets the company's
  // meaning. Only when that parse fails does the currency constructor read the text, and it may
  // throw; SaveItem and FormValidatePercentage therefore reach this method inside a try block.
  if (text.empty()) return CNQCurrency(0);
  CNQCurrency value;
  if (KXParseTypedAmount(*GetCompany(), text, precision, value)) return value;
  return CNQCurrency(text);
}

// An entered percent as a fraction; 0 when empty.
CNQCurrency CFrmDpTypes::PercentField(long item) const {
  // A typed 12.5 becomes 0.125.
  return Number(EditText(item), kPercentPrecision) / kHundred;
}

long CFrmDpTypes::OnInitForm() {
  LongScope scope("CFrmDpTypes::OnInitForm", log_context_, false, 0);
  return Guarded(scope, [&] {
    GetForm()->SetPaneLevel(1);
    // pane_ is 1 while the General folder is open and a method's pane once Calculation was
    // pressed. OnDpMethodSelect relies on it to know whether a new method may switch the pane.
    pane_ = 1;
    // The business objects come first: the next step reads country_, and the combo boxes are
    // filled by walking methods_, types_ and pools_. Until types_ exists, Browser() returns null
    // and the frame lets events pass unhandled.
    if (scope.SetReturnValue(FormInitBusinessObjects()) < 0) return;
    FormInitCountrySpecific();
    ClearForm();
    FormInitCombos();
    FormSwitchMode(fm_FIND_MODE);
  });
}

long CFrmDpTypes::FormInitBusinessObjects() {
  // Language and country are set before the three objects, which are built with them.
  // PutDataToContainerGeneral later writes the same two values into the record of each save.
  language_ = CNQUtil::ISOLangIDFromHMXLanguage(Language());
  country_ = GetApplication()->Company().CountryCode;
  types_ =
      std::make_unique<CKXDeprTypes>(GetCompany(), CKXLanguage(language_), CKXCountry(country_));
  pools_ =
      std::make_unique<CKXDeprTypePool>(GetCompany(), CKXLanguage(language_), CKXCountry(country_));
  methods_ =
      std::make_unique<CKXDeprMethod>(GetCompany(), CKXLanguage(language_), CKXCountry(country_));
  return 0;
}

// Outside Germany the retirement control offers no "only after the end of useful life".
long CFrmDpTypes::FormInitCountrySpecific() {
  CLogBase<CReturnValue<long>> scope("CFrmDpTypes::FormInitCountrySpecific", log_context_, false,
                                     0);
  if (country_ == "DE") return scope.GetReturnValue();
  std::shared_ptr<IComboBox> combo;
  if (FAILED(GetFormItemSpecific(kRetirement, combo)) || !combo) return scope.GetReturnValue();
  const std::string el = KXFormText(13149, 0);
  IValidValues& values = combo->ValidValues();
  // Walked from the end because RemoveAt moves the later entries down by one; going forward would
  // skip the entry after a removed one.
  for (int index = values.Count() - 1; index >= 0; --index)
    if (values.Item(index)->Value == el) values.RemoveAt(index);
  return scope.GetReturnValue();
}

// The methods, the types to change to and the pools with "Define New" last.
long CFrmDpTypes::FormInitCombos() {
  CLogBase<CReturnValue<long>> scope("CFrmDpTypes::FormInitCombos", log_context_, false, 0);
  std::shared_ptr<IComboBox> method, autoChange;
  GetFormItemSpecific(kMethod, method);
  GetFormItemSpecific(kAutoChange, autoChange);
  // The combo's value is the method's number as text, which TextToLong turns back into a number
  // wherever the form branches on the method.
  for (HRESULT hr = methods_->First(); hr == S_OK; hr = methods_->Next())
    method->ValidValues().Add(std::to_string(methods_->GetDpMethID()), methods_->GetDesc());
  for (HRESULT hr = types_->First(); hr == S_OK; hr = types_->Next())
    autoChange->ValidValues().Add(types_->GetDprTypID(), types_->GetShortDesc());
  return scope.SetReturnValue(FormInitCmbPool());
}

// The pools with "Define New" last.
long CFrmDpTypes::FormInitCmbPool() {
  CLogBase<CReturnValue<long>> scope("CFrmDpTypes::FormInitCmbPool", log_context_, false, 0);
  std::shared_ptr<IComboBox> pool;
  GetFormItemSpecific(kPool, pool);
  // This runs again after the pool form closes, so the old entries go first or each pool would be
  // listed twice.
  pool->ValidValues().RemoveAll();
  for (HRESULT hr = pools_->First(); hr == S_OK; hr = pools_->Next())
    pool->ValidValues().Add(pools_->GetDeprTpID(), pools_->GetDesc());
  // The value of the "Define New" entry is kept because it is no pool: choosing it opens the pool
  // form, and both FormValidate and FormValidateSpecial refuse it on a save.
  new_pool_ = KXFormText(18142, 0);
  pool->ValidValues().Add(new_pool_, KXFormText(kxmsg::kDefineNew, Language()));
  return scope.GetReturnValue();
}

long CFrmDpTypes::FormDprTypePools() {
  CLogBase<CReturnValue<long>> scope("CFrmDpTypes::FormDprTypePools", log_context_, false, 0);
  try {
    auto pools = std::make_shared<CFrmDprTypePools>(&Services());
    if (scope.SetReturnValue(pools->CreateForm(GetApplication(), GetCompany())) < 0) {
      scope.LogError("Failed to create form FrmDprTypePools.");
      return scope.GetReturnValue();
    }
    // The owner is set only after the pool form was created, so a failed creation leaves no link
    // behind. shared_from_this requires that this form is already held by a shared_ptr, and the
    // cast is needed because it returns the pointer with a base type.
    pools->SetOwner(std::static_pointer_cast<CFrmDpTypes>(shared_from_this()));
  } catch (const _com_error& e) {
    scope.LogError("Failed to create a form (depreciation type pools): %s", e.Description());
    scope.SetReturnValue(e.Error());
  }
  return scope.GetReturnValue();
}

// The pools as they are now, the chosen one as the type's pool; outside add mode the stored
// type is shown again.
long CFrmDpTypes::OnDprTypePoolsClosed(const std::string& poolId) {
  LongScope scope("CFrmDpTypes::OnDprTypePoolsClosed", log_context_, false, 0);
  return Guarded(scope, [&] {
    // The order matters: the pools are read again, then the combo is rebuilt, and only then is the
    // chosen pool set, so that a pool just defined is already among the combo's values.
    pools_->Refresh();
    FormInitCmbPool();
    SetValue(kPool, poolId);
    // Add mode is left alone because FormShow clears the form, and the entries of a type not yet
    // saved would be lost.
    if (GetForm()->Mode() != fm_ADD_MODE) scope.SetReturnValue(FormShow(fm_OK_MODE, false));
  });
}

long CFrmDpTypes::ClearForm() {
  for (long item : kBound) SetValue(item, "");
  // These three are in kBound too, so their defaults have to follow the loop that blanks
  // everything.
  SetValue(kDecreasesBase, "Y");
  SetValue(kSpMethod, "1");
  SetValue(kPool, "1");
  Matrix(kMulti)->Clear();
  GetForm()->Update();
  return 0;
}

long CFrmDpTypes::FormPutData() {
  CLogBase<CReturnValue<long>> scope("CFrmDpTypes::FormPutData", log_context_, false, 0);
  // Reads whatever type types_ stands on, so a caller positions types_ before it shows data.
  types_->GetData(record_);
  const auto percent = [&](const CNQCurrency& value) {
    return value.StringFromMoney(GetCompany(), kPercentPrecision);
  };
  SetValue(kCode, record_.GetDprTypID());
  SetValue(kDescription, record_.GetDesc());
  SetValue(kMethod, std::to_string(record_.GetDpMethID()));
  SetValue(kLimit, record_.GetDeprTo().StringFromMoney(GetCompany(), kAmountPrecision));
  SetValue(kRounding, YesNo(record_.GetRounding()));
  SetValue(kInclude, YesNo(record_.GetInclude()));
  SetValue(kAcquisition, PeriodControlToText(record_.GetPerAcq1()));
  SetValue(kSubAcquisition, PeriodControlToText(record_.GetPerAcq2()));
  SetValue(kRetirement, PeriodControlToText(record_.GetPerRet()));
  SetValue(kAcqPRType, PeriodControlToText(record_.GetAcqPRTyp()));
  SetValue(kSubPRType, PeriodControlToText(record_.GetSubPRTyp()));
  SetValue(kRetPRType, PeriodControlToText(record_.GetRtPRTyp()));
  // These two are read as stored, the others as fractions.
  SetValue(kReversed, percent(record_.GetPerDpRev()));
  SetValue(kSalvage, percent(record_.GetSalvPerc()));
  SetValue(kValidFrom, StringFromDate(record_.GetValFrom()));
  SetValue(kValidTo, StringFromDate(record_.GetValTo()));
  SetValue(kSBase, DeprBaseToText(record_.GetsBase()));
  SetValue(kDBase, DeprBaseToText(record_.GetdBase()));
  // Stored as a fraction and shown as a percent: 0.125 becomes 12.5. PercentField divides by 100
  // again on the way back.
  SetValue(kSPercent, percent(record_.GetsPercent() * kHundred));
  SetValue(kDPercent, percent(record_.GetdPercent() * kHundred));
  SetValue(kFactor, record_.GetdFactor().StringFromMoney(GetCompany(), kAmountPrecision));
  SetValue(kAutoChange, record_.GetdAltDTyp());
  SetValue(kDecreasesBase, YesNo(record_.GetmaDecBa()));
  SetValue(kPool, record_.GetDeprTpID());
  SetValue(kSpMethod, SpecialMethodToText(record_.GetspMeth()));
  SetValue(kMaxPercent, percent(record_.GetspMaxPe() * kHundred));
  SetValue(kConcession, std::to_string(record_.GetspConcP()));
  SetValue(kAltType, record_.GetspAlDpr());
  SetValue(kNormalType, record_.GetspAdDpr());
  auto multi = Matrix(kMulti);
  auto special = Matrix(kSpecial);
  multi->Clear();
  special->Clear();
  // The multilevel and the special table are both filled from the same stored years and
  // percentages; only the multilevel table shows a base as well. Levels count from 0 in the record
  // and from 1 on screen.
  for (int level = 0; level < CKXDeprTypesCntr::kLevels; ++level) {
    const std::string number = std::to_string(level + 1);
    const std::string years = std::to_string(record_.GetMYear(level));
    const std::string perc = percent(record_.GetMPerc(level) * kHundred);
    SetValue(kMultiLevel, number);
    SetValue(kMultiBase, DeprBaseToText(record_.GetMBase(level)));
    SetValue(kMultiYears, years);
    SetValue(kMultiPerc, perc);
    // AddRow takes no cell values: the new row shows what the bound data sources hold at this
    // moment, so they are set before each call.
    multi->AddRow(1, -1);
    SetValue(kSpLevel, number);
    SetValue(kSpYears, years);
    SetValue(kSpPerc, perc);
    special->AddRow(1, -1);
  }
  // Has to come after the three period controls were set, since it reads them to decide which type
  // fields are visible.
  ResetSetPRTemporisType();
  OnDpMethodSelect(record_.GetDpMethID());
  return scope.GetReturnValue();
}

long CFrmDpTypes::FormShow(int mode, bool skipData) {
  CLogBase<CReturnValue<long>> scope("CFrmDpTypes::FormShow", log_context_, false, 0);
  // The mode is switched before the data is loaded, so FormPutData already finds the items enabled
  // or locked for that mode. With skipData the fields stay as ClearForm left them, which is how
  // the form enters find mode; otherwise the record that types_ stands on is shown.
  return scope.SetReturnValue(KXShowFrozen(*this, scope, [&] {
    FormSwitchMode(fm_OK_MODE);
    ClearForm();
    FormSwitchMode(mode);
    return skipData ? 0 : FormPutData();
  }));
}

void CFrmDpTypes::ResetSetPRTemporisType() {
  const bool general = GetForm()->PaneLevel() <= 1;
  const std::pair<long, long> rows[] = {
      {kAcquisition, kAcqPRType}, {kSubAcquisition, kSubPRType}, {kRetirement, kRetPRType}};
  for (const auto& [control, type] : rows) {
    // A type field belongs to its period control and shows only on the General pane while that
    // control holds "PR". With "PR" for acquisition alone, only the first of the three pairs is
    // visible.
    const bool visible = general && Value(control) == "PR";
    GetFormItem(type)->SetVisible(visible);
    // The item numbered one below the type field is shown and hidden together with it, so
    // renumbering either one in the form resource breaks the pair.
    GetFormItem(type - 1)->SetVisible(visible);
  }
}

void CFrmDpTypes::OnDpMethodSelect(int method) {
  // With the General folder open a new method must not pull the user to another pane; the right
  // pane is worked out when Calculation is pressed. pane_ is not updated below, which is enough
  // because it is only ever compared with 1 here.
  if (pane_ == 1) return;
  GetForm()->SetPaneLevel(PaneOfMethod(method));
}

void CFrmDpTypes::FormSwitchMode(int mode) {
  CLogBase<CReturnValue<void>> scope("CFrmDpTypes::FormSwitchMode", log_context_, false);
  ResetSetPRTemporisType();
  // The description is not among the items locked below, so the focus waits there while the code
  // and the parameters may be disabled. Find and add mode move it on to the code once that is
  // enabled.
  SetItemFocus(kDescription);
  if (GetForm()->Mode() != mode) GetForm()->SetMode(mode);
  auto enableMenu = [&](long menu, bool on) { GetForm()->EnableMenu(std::to_string(menu), on); };
  switch (mode) {
    case fm_FIND_MODE:
    case fm_ADD_MODE:
      EnableItem(kCode, true);
      // Unlocked again because the type shown before may have been in use by an asset, which locks
      // these items and columns.
      for (long item : kParameters) EnableItem(item, true);
      for (long column : kLevelColumns) SetColumnEditable(column, true);
      SetItemFocus(kCode);
      // In add mode the code is a new one to be typed, so there is nothing to choose from; in find
      // mode the button lists the existing types.
      EnableItem(kChoose, mode == fm_FIND_MODE);
      enableMenu(kRemove, false);
      enableMenu(kDuplicate, false);
      break;
    case fm_OK_MODE:
    case fm_UPDATE_MODE: {
      EnableItem(kCode, false);
      EnableItem(kChoose, true);
      // Asked of the type that types_ stands on, so types_ must already be on the type to be
      // shown. Once an asset uses it, the calculation parameters become read-only while the
      // description can still be changed.
      const bool usedByAsset = types_->hasAssignmentAssets();
      for (long item : kParameters) EnableItem(item, !usedByAsset);
      for (long column : kLevelColumns) SetColumnEditable(column, !usedByAsset);
      if (usedByAsset)
        for (long item : {kSpMethod, kAcqPRType, kSubPRType, kRetPRType}) EnableItem(item, false);
      const bool ok = mode == fm_OK_MODE;
      // Remove needs OK mode and a type that neither assets nor classes use, the same condition
      // that OnDeleteItem checks again before deleting. Update mode turns off both Remove and
      // Duplicate.
      enableMenu(kRemove, ok && !usedByAsset && !types_->hasAssigntmentClasses());
      enableMenu(kDuplicate, ok);
      break;
    }
    default:
      break;
  }
}

long CFrmDpTypes::FormValidateUserDS(long item, long messageId) {
  CLogBase<CReturnValue<long>> scope("CFrmDpTypes::FormValidateUserDS", log_context_, false, 0);
  const std::string text = Value(item);
  bool refused = text.empty();
  // The message number doubles as the switch for the range check: just the straight-line and the
  // declining percentage are also tested for 0 to 100. Both limits are allowed, so 0 and 100 pass
  // while 100.5 is refused; the other fields only have to be filled.
  if (!refused && (messageId == kxmsg::kStraightLineEnterPercentage ||
                   messageId == kxmsg::kDecliningEnterPercentage)) {
    const CNQCurrency value = Number(text, kPercentPrecision);
    refused = value < CNQCurrency(0) || value > kHundred;
  }
  if (refused) {
    Services().StatusBarError(GetApplication(), messageId);
    scope.SetReturnValue(E_FAIL);
  }
  return scope.GetReturnValue();
}

long CFrmDpTypes::FormValidateGeneral() {
  CLogBase<CReturnValue<long>> scope("CFrmDpTypes::FormValidateGeneral", log_context_, false, 0);
  const std::pair<long, long> required[] = {
      {kCode, kxmsg::kEnterDepreciationCode},
      {kDescription, kxmsg::kEnterDescription},
      {kMethod, kxmsg::kSelectDepreciationMethod},
      {kLimit, kxmsg::kEnterValueLimit},
      {kAcquisition, kxmsg::kSelectAcquisitionMethod},
      {kSubAcquisition, kxmsg::kSelectSubsequentAcquisitionMethod},
      {kRetirement, kxmsg::kSelectRetirementMethod},
      {kValidFrom, kxmsg::kEnterValidFrom},
      {kValidTo, kxmsg::kEnterValidTo}};
  // The array's order is the order in which the user is asked. The loop ends at the first empty
  // field, so one message appears at a time and the refusal stays in scope as the result.
  for (const auto& [item, message] : required)
    if (scope.SetReturnValue(FormValidateUserDS(item, message)) < 0) break;
  return scope.GetReturnValue();
}

// The checks run one after the other and stop at the first refusal.
long CFrmDpTypes::FormValidate() {
  CLogBase<CReturnValue<long>> scope("CFrmDpTypes::FormValidate", log_context_, false, 0);
  if (scope.SetReturnValue(FormValidateGeneral()) < 0) return scope.GetReturnValue();
  // Runs a method's checks in the given order and leaves the first refusal in scope, where the
  // return at the end picks it up.
  const auto chain = [&](std::initializer_list<std::pair<long, long>> checks) {
    for (const auto& [item, message] : checks)
      if (scope.SetReturnValue(FormValidateUserDS(item, message)) < 0) break;
  };
  switch (TextToLong(Value(kMethod))) {
    case 2:
      chain({{kSBase, kxmsg::kStraightLineEnterDivisor},
             {kSPercent, kxmsg::kStraightLineEnterPercentage}});
      break;
    case 3:
      chain({{kDPercent, kxmsg::kDecliningEnterPercentage},
             {kFactor, kxmsg::kDecliningEnterFactor},
             {kAutoChange, kxmsg::kDecliningEnterAutomaticChange}});
      break;
    case 4:
      scope.SetReturnValue(FormValidateMulti());
      break;
    case 6:
      scope.SetReturnValue(FormValidateSpecial());
      break;
    default:
      // The result 1 is no error code but still refuses the save, because SaveItem goes on only
      // with 0. Method 7 lands here too, as it has no case of its own.
      if (Value(kPool) == new_pool_) scope.SetReturnValue(1);
      break;
  }
  return scope.GetReturnValue();
}

std::shared_ptr<IMatrix> CFrmDpTypes::Matrix(long item) const {
  return GetFormItem(item)->AsMatrix();
}

void CFrmDpTypes::SetColumnEditable(long column, bool editable) {
  // The table is told from the column's number: numbers from kSpecial upward belong to the special
  // table, lower ones to the multilevel table. A new column has to keep to this split.
  const long matrix = column >= kSpecial ? kSpecial : kMulti;
  Matrix(matrix)->Columns().Item(std::to_string(column))->SetEditable(editable);
}

// The rows with a base, rebuilt without the gaps and numbered from 1.
long CFrmDpTypes::FormValidateMulti() {
  CLogBase<CReturnValue<long>> scope("CFrmDpTypes::FormValidateMulti", log_context_, false, 0);
  struct Level {
    std::string base, years, percent;
  };
  std::vector<Level> kept;
  auto matrix = Matrix(kMulti);
  for (int row = 1; row <= CKXDeprTypesCntr::kLevels && row <= matrix->RowCount(); ++row) {
    // Copies the row into the bound data sources; the Value calls below then read this row and not
    // the one before.
    matrix->GetLineData(row);
    // The base decides whether a row counts. Without one the row is dropped, even if years or a
    // percentage were typed in it.
    if (Value(kMultiBase).empty()) continue;
    if (Value(kMultiYears).empty() || Value(kMultiPerc).empty()) {
      Services().StatusBarError(GetApplication(), Value(kMultiYears).empty()
                                                      ? kxmsg::kMultilevelEnterYears
                                                      : kxmsg::kMultilevelEnterPercentage);
      return scope.SetReturnValue(E_FAIL);
    }
    kept.push_back({Value(kMultiBase), Value(kMultiYears), Value(kMultiPerc)});
  }
  if (kept.empty()) {
    Services().StatusBarError(GetApplication(), kxmsg::kMultilevelSelectBaseType);
    return scope.SetReturnValue(1);
  }
  // The rows are collected completely before the table is cleared, so a refusal above leaves the
  // entries as typed. With bases in rows 1 and 3 only, the table is rebuilt as levels 1 and 2.
  // PutLevels depends on this, since it derives the level from the row number.
  matrix->Clear();
  for (std::size_t index = 0; index < kept.size(); ++index) {
    SetValue(kMultiLevel, std::to_string(index + 1));
    SetValue(kMultiBase, kept[index].base);
    SetValue(kMultiYears, kept[index].years);
    SetValue(kMultiPerc, kept[index].percent);
    matrix->AddRow(1, -1);
  }
  return scope.GetReturnValue();
}

// Both types named, every level complete, the years within the concession period, the
// levels' percentages within the maximum and a pool chosen.
long CFrmDpTypes::FormValidateSpecial() {
  CLogBase<CReturnValue<long>> scope("CFrmDpTypes::FormValidateSpecial", log_context_, false, 0);
  // The loop does not stop at the first empty field; the check after it ends the validation if
  // either type is missing.
  for (long item : {kNormalType, kAltType}) {
    if (Value(item).empty()) {
      Services().StatusBarError(GetApplication(), kxmsg::kEnterDepreciationType);
      scope.SetReturnValue(E_FAIL);
    }
  }
  if (scope.GetReturnValue() < 0) return scope.GetReturnValue();
  auto matrix = Matrix(kSpecial);
  long years = 0;
  CNQCurrency percentages(0);
  int rows = 0;
  for (int row = 1; row <= CKXDeprTypesCntr::kLevels && row <= matrix->RowCount(); ++row, ++rows) {
    matrix->GetLineData(row);
    if (Value(kSpYears).empty() || Value(kSpPerc).empty()) {
      Services().StatusBarError(GetApplication(), Value(kSpYears).empty()
                                                      ? kxmsg::kMultilevelEnterYears
                                                      : kxmsg::kMultilevelEnterPercentage);
      return scope.SetReturnValue(E_FAIL);
    }
    const long levelYears = TextToLong(Value(kSpYears));
    years += levelYears;
    // Each level's percentage counts once per year. Five years at 10 and three years at 20 give 8
    // years and 50 + 60 = 110. A level with 0 years adds nothing to either sum.
    percentages += Number(Value(kSpPerc), kPercentPrecision) * CNQCurrency(levelYears);
  }
  const long concession = TextToLong(Value(kConcession));
  // Kept in percent like the sum above, not turned into a fraction, so the two can be compared
  // directly: a sum of 110 is refused against a maximum of 100.
  const CNQCurrency maximum = Number(Value(kMaxPercent), kPercentPrecision);
  if (rows == 0) {
    Services().StatusBarError(GetApplication(), kxmsg::kMultilevelSelectBaseType);
  } else if (concession < years) {
    Services().StatusBarError(GetApplication(), kxmsg::kAllocationBeyondConcession, concession,
                              years);
  } else if (percentages > maximum) {
    Services().StatusBarError(GetApplication(), kxmsg::kPercentagesAboveMaximum,
                              WholeNumber(percentages), WholeNumber(maximum));
  } else if (Value(kPool).empty() || Value(kPool) == new_pool_) {
    Services().StatusBarError(GetApplication(), kxmsg::kNoPoolForDepreciationType);
  } else {
    // The one way out for a valid entry. The branches that reported a message fall through to the
    // result 1 below, which SaveItem treats as a refusal.
    return scope.GetReturnValue();
  }
  return scope.SetReturnValue(1);
}

long CFrmDpTypes::FormValidatePercentage(long item) {
  CLogBase<CReturnValue<long>> scope("CFrmDpTypes::FormValidatePercentage", log_context_, false, 0);
  try {
    // Called for whichever field the cursor leaves, so fields other than these five are accepted
    // unchecked.
    if (item != kSPercent && item != kDPercent && item != kMaxPercent && item != kSalvage &&
        item != kReversed) {
      scope.LogDbg0("It is not a percentage, no need to check it!");
      return scope.GetReturnValue();
    }
    const CNQCurrency value = Number(EditText(item), kPercentPrecision);
    // 0 and 100 themselves pass, and so does an empty field, which Number reads as 0. A refusal
    // makes the event handler hold back the host's validation.
    if (value < CNQCurrency(0) || value > kHundred) {
      scope.LogWarning("The input percentage is not in the valid range (0 < x < 100)!");
      Services().StatusBarError(GetApplication(), kxmsg::kPercentageOutOfRange);
      scope.SetReturnValue(E_FAIL);
    }
  } catch (const _com_error& e) {
    scope.LogError("Failed to Validate Percentage Textbox: %s", e.Description());
    scope.SetReturnValue(E_FAIL);
  }
  return scope.GetReturnValue();
}

long CFrmDpTypes::PutDataToContainerGeneral() {
  CLogBase<CReturnValue<long>> scope("CFrmDpTypes::PutDataToContainerGeneral", log_context_, false,
                                     0);
  // Emptied first because the switch below writes only the fields of the chosen method. When a
  // type changes from method 2 to 3, its straight-line base and percent thereby fall back to their
  // defaults and are not stored along with the new method.
  record_.Clear();
  record_.SetLang(language_);
  record_.SetCountry(country_);
  record_.SetRounding(Value(kRounding) == "Y");
  record_.SetDprTypID(Value(kCode));
  record_.SetDesc(Value(kDescription));
  record_.SetDpMethID(DeprMethodFromInt(TextToLong(Value(kMethod))));
  record_.SetDeprTo(Number(EditText(kLimit), kAmountPrecision));
  record_.SetSalvPerc(PercentField(kSalvage));
  record_.SetInclude(Value(kInclude) == "Y");
  record_.SetPerAcq1(PeriodControlFromText(Value(kAcquisition)));
  record_.SetPerAcq2(PeriodControlFromText(Value(kSubAcquisition)));
  record_.SetPerRet(PeriodControlFromText(Value(kRetirement)));
  record_.SetAcqPRTyp(PeriodControlFromText(Value(kAcqPRType)));
  record_.SetSubPRTyp(PeriodControlFromText(Value(kSubPRType)));
  record_.SetRtPRTyp(PeriodControlFromText(Value(kRetPRType)));
  record_.SetPerDpRev(PercentField(kReversed));
  const auto date = [&](long item) {
    CNQDateTime day;
    const std::string text = EditText(item);
    // An empty field leaves the date as constructed. On a save this does not arise for these two,
    // since FormValidateGeneral requires both.
    if (!text.empty()) day.SetDate(text, GetCompany());
    return day;
  };
  record_.SetValFrom(date(kValidFrom));
  record_.SetValTo(date(kValidTo));
  // Relies on FormValidate having run before: for method 4 it has closed the gaps in the table,
  // for method 6 it has checked that the levels are complete.
  switch (record_.GetDpMethID()) {
    case 2:
      record_.SetsBase(DeprBaseFromText(Value(kSBase)));
      record_.SetsPercent(PercentField(kSPercent));
      break;
    case 3: {
      record_.SetdBase(DeprBaseFromText(Value(kDBase)));
      record_.SetdPercent(PercentField(kDPercent));
      record_.SetdFactor(Number(EditText(kFactor), kAmountPrecision));
      record_.SetdAltDTyp(Value(kAutoChange));
      break;
    }
    case 4:
      PutLevels(kMulti, true);
      break;
    case 6:
      PutDataToContainerSpecial();
      break;
    case 7:
      record_.SetmaDecBa(Value(kDecreasesBase) == "Y");
      record_.SetDeprTpID(Value(kPool));
      break;
    default:
      break;
  }
  return scope.GetReturnValue();
}

void CFrmDpTypes::PutDataToContainerSpecial() {
  record_.SetspMeth(SpecialMethodFromText(Value(kSpMethod)));
  record_.SetspMaxPe(PercentField(kMaxPercent));
  record_.SetspAdDpr(Value(kNormalType));
  record_.SetspAlDpr(Value(kAltType));
  // Pools are stored for this method and for method 7; with the others the record keeps the pool
  // that Clear gave it.
  record_.SetDeprTpID(Value(kPool));
  record_.SetspConcP(TextToLong(Value(kConcession)));
  PutLevels(kSpecial, false);
}

// The levels of the rows that carry a base (multilevel) or years (special); the others keep
// their defaults.
void CFrmDpTypes::PutLevels(long item, bool withBase) {
  auto matrix = Matrix(item);
  // The marker is the field that decides whether a row holds a level: the base in the multilevel
  // table, the years in the special one.
  const long marker = withBase ? kMultiBase : kSpYears;
  const long years = withBase ? kMultiYears : kSpYears;
  const long percentColumn = withBase ? kMultiPercCol : kSpPercCol;
  for (int row = 1; row <= CKXDeprTypesCntr::kLevels && row <= matrix->RowCount(); ++row) {
    matrix->GetLineData(row);
    if (Value(marker).empty()) continue;
    // Row 1 is level 0. A skipped row keeps its level free, so later rows do not move up here.
    const int level = row - 1;
    if (withBase) record_.SetMBase(level, DeprBaseFromText(Value(kMultiBase)));
    record_.SetMYear(level, TextToLong(Value(years)));
    // The percentage is read from the cell by its column, the other values from the data sources
    // that GetLineData filled. A cell of 25 is stored as 0.25.
    record_.SetMPerc(
        level, Number(matrix->CellValue(std::to_string(percentColumn), row), kPercentPrecision) /
                   kHundred);
  }
}

long CFrmDpTypes::SaveItem(bool add) {
  CLogBase<CReturnValue<long>> scope(add ? "CFrmDpTypes::OnAddItem" : "CFrmDpTypes::OnUpdateItem",
                                     log_context_, false, 0);
  try {
    // Compared with 0 and not with "below 0", because several checks refuse with the positive
    // result 1.
    if (scope.SetReturnValue(FormValidate()) != 0) return scope.GetReturnValue();
    PutDataToContainerGeneral();
    HRESULT hr = types_->SetData(record_);
    if (SUCCEEDED(hr)) hr = add ? types_->Add() : types_->Update();
    // A failure can arrive in two ways. A failed result is reported with the reason that types_
    // gives; a thrown host error is logged and reported by the general message alone. Both end as
    // this method's result, so the form stays in its mode.
    if (FAILED(hr))
      Services().StatusBarWriteErrorWithReason(
          GetApplication(), GetCompany(),
          add ? kxmsg::kFailedToAddDepreciationType : kxmsg::kFailedToUpdateDepreciationType,
          types_->GetLastErrorMessage());
    scope.SetReturnValue(hr);
  } catch (const _com_error& e) {
    scope.LogError("Error: %s\n", e.Description());
    Services().StatusBarWriteError(
        GetApplication(), GetCompany(),
        add ? kxmsg::kFailedToAddDepreciationType : kxmsg::kFailedToUpdateDepreciationType);
    scope.SetReturnValue(e.Error());
  }
  return scope.GetReturnValue();
}

long CFrmDpTypes::OnDeleteItem() {
  LongScope scope("CFrmDpTypes::OnDeleteItem", log_context_, false, 0);
  return Guarded(scope, [&] {
    // Set before the check and cleared only once the deletion goes ahead. After a return, a key
    // left in here therefore means that the type was not deleted because it is in use, and
    // RemoveRecord tells the cases apart by it. The result alone would not do, as it is 0 for a
    // type in use too.
    deleted_type_ = types_->GetDprTypID();
    if (types_->hasAssigntmentClasses() || types_->hasAssignmentAssets()) {
      Services().StatusBarError(GetApplication(), kxmsg::kDepreciationTypeAssigned);
      return;
    }
    deleted_type_.clear();
    if (scope.SetReturnValue(types_->Delete()) < 0)
      Services().StatusBarError(GetApplication(), kxmsg::kFailedToDeleteDepreciationType);
  });
}

std::string CFrmDpTypes::SearchSql(const std::string& filter, int serverType,
                                   const std::string& language, bool byDescription) {
  // Two server types take the table names without brackets, and one of these also needs the column
  // names in double quotes. The remaining types get bracketed tables and plain columns.
  const bool bare = serverType == QELtvbsCOM::kServerTypeFetchFirst ||
                    serverType == QELtvbsCOM::kServerTypeQuoted;
  const bool quoted = serverType == QELtvbsCOM::kServerTypeQuoted;
  const std::string types = bare ? "@KX_CDPT" : "[@KX_CDPT]";
  const std::string texts = bare ? "@KX_CDPT1" : "[@KX_CDPT1]";
  const std::string id = quoted ? "\"U_DprTypID\"" : "U_DprTypID";
  const std::string desc = quoted ? "\"U_Desc\"" : "U_Desc";
  const std::string lang = quoted ? "\"U_Lang\"" : "U_Lang";
  // The left join keeps a type without a text in the user's language when searching by code; its
  // description is then null. A search by description compares with that text, so such a type is
  // not found there. A code is matched by its beginning, AB becoming AB%, whereas a description
  // has to match the pattern as given.
  return "SELECT A." + id + " AS Code, B." + desc + " AS Description FROM " + types +
         " A LEFT JOIN " + texts + " B ON A." + id + " = B." + id + " AND B." + lang + " = " +
         host::data::QuoteSqlText(language) + " WHERE " +
         (byDescription ? "B." + desc + " LIKE " + host::data::QuoteSqlText(filter)
                        : "A." + id + " LIKE " + host::data::QuoteSqlText(filter + "%"));
}

long CFrmDpTypes::OnFindDeprTypeByCode(const std::string& text, long target) {
  CLogBase<CReturnValue<long>> scope("CFrmDpTypes::OnFindDeprTypeByCode", log_context_, false, 0);
  // An empty text opens no list and counts as success. Callers that want the whole list pass "*",
  // which turns into "%" below.
  if (text.empty()) return scope.GetReturnValue();
  std::string filter = text;
  std::replace(filter.begin(), filter.end(), '*', '%');
  // The list hands back only a key, so the field that asked is noted before it opens; OnKeyChosen
  // reads it to decide what the key is for.
  key_item_ = target;
  const std::string sql = SearchSql(filter, GetCompany()->DbServerType(), language_);
  return scope.SetReturnValue(CNQChooseList::GetKey("Code", Value(kCode), sql, false, false, this,
                                                    GetApplication(), GetCompany(), false, false,
                                                    nullptr));
}

// The types whose description in the user's language matches the text as typed ("*" any
// characters).
long CFrmDpTypes::OnFindDeprTypeByDesc(const std::string& text) {
  CLogBase<CReturnValue<long>> scope("CFrmDpTypes::OnFindDeprTypeByDesc", log_context_, false, 0);
  if (text.empty()) return scope.GetReturnValue();
  std::string filter = text;
  std::replace(filter.begin(), filter.end(), '*', '%');
  // Any item other than the alternative and the normal type makes OnKeyChosen go to the chosen
  // record, so the description serves as the marker here.
  key_item_ = kDescription;
  const std::string sql = SearchSql(filter, GetCompany()->DbServerType(), language_, true);
  return scope.SetReturnValue(CNQChooseList::GetKey("Description", Value(kDescription), sql, false,
                                                    false, this, GetApplication(), GetCompany(),
                                                    false, false, nullptr));
}

long CFrmDpTypes::OnKeyChosen(const std::string& key) {
  // A key chosen for one of these two fields is only entered there. The type being edited stays
  // current, and its other entries are kept.
  if (key_item_ == kAltType || key_item_ == kNormalType) {
    SetValue(key_item_, key);
    GetForm()->Update();
    return 0;
  }
  // A key that cannot be found leaves the form as it is and is not reported as an error.
  return GotoType(key) == S_OK ? FormShow(fm_OK_MODE, false) : 0;
}

// The type becomes the current one; the navigation menus move on from it by key.
HRESULT CFrmDpTypes::GotoType(const std::string& key) { return types_->Goto(key); }

// The paging menus move the same object that FormPutData reads, so after a move the frame only has
// to call FormShow.
Persistence::CNQBusinessObjectBrowser* CFrmDpTypes::Browser() { return types_.get(); }

void CFrmDpTypes::StartNewRecord() {
  record_.Clear();
  // FormShow loads from types_, so the empty record has to be put there first; otherwise the type
  // shown last would come back as the new one.
  types_->SetData(record_);
  FormShow(fm_ADD_MODE, false);
}

// A type in use stays and is shown again; a removed one leaves the form in find mode.
void CFrmDpTypes::RemoveRecord() {
  const long result = OnDeleteItem();
  // A key still in deleted_type_ means the deletion was refused because the type is in use, so the
  // type is looked up and shown again. If the deletion itself failed, neither branch runs and the
  // form stays as it was with the error on the bar.
  if (!deleted_type_.empty()) {
    GotoType(deleted_type_);
    FormShow(fm_OK_MODE, false);
  } else if (result >= 0) {
    FormShow(fm_FIND_MODE, true);
  }
}

bool CFrmDpTypes::CopyRecord() {
  // The copy is made inside types_, from where the frame's FormShow in add mode loads it into the
  // fields.
  types_->CreateCopy();
  return true;
}

void CFrmDpTypes::OnFormItemEvent(const IItemEvent& pVal, long item, bool before,
                                  bool* BubbleEvent) {
  switch (pVal.EventType()) {
    case et_ITEM_PRESSED:
      // Item 1 is the OK button, as the frame's map enters it. It is handled in the before phase
      // because only there can BubbleEvent still stop the host's own action.
      if (before && item == 1) {
        *BubbleEvent = true;
        OnOkButton(BubbleEvent);
      }
      if (!before && (item == kChoose || item == kChooseAlt || item == kChooseNormal)) {
        // Each button searches for the field beside it. An empty field is searched with "*", so
        // the button then lists all types.
        const long target = item == kChoose ? kCode : item == kChooseAlt ? kAltType : kNormalType;
        const std::string text = EditText(target);
        OnFindDeprTypeByCode(text.empty() ? "*" : text, target);
      }
      if (!before && (item == kGeneral || item == kCalculation)) {
        // The method is read at the press, so a method changed while General was open opens its
        // own pane now.
        pane_ = item == kGeneral ? 1 : PaneOfMethod(TextToLong(Value(kMethod)));
        GetForm()->SetPaneLevel(pane_);
        // Follows SetPaneLevel because it reads the form's pane to decide whether the type fields
        // show.
        ResetSetPRTemporisType();
        // Goes back to the mode noted at the click before the press, so turning to another folder
        // does not count as a change of the record.
        FormSwitchMode(saved_mode_);
      }
      break;
    case et_CLICK:
      if (before && (item == kGeneral || item == kCalculation)) saved_mode_ = GetForm()->Mode();
      break;
    case et_KEY_DOWN:
      // 9 is the Tab key. Before it takes effect the list opens for the typed text, and a result
      // other than 0 keeps the cursor in the field. Afterwards a field that is still empty is
      // given a fixed type.
      if ((item == kAltType || item == kNormalType) && pVal.CharPressed() == 9) {
        const std::string text = EditText(item);
        if (before && OnFindDeprTypeByCode(text.empty() ? "*" : text, item) != 0)
          *BubbleEvent = false;
        if (!before && text.empty()) SetValue(item, "LINP");
      }
      // 13 is the Enter key. In update mode it saves like OK, in the before phase so that the host
      // can be stopped; in find mode it searches by the field the cursor is in, after the key was
      // handled.
      if (pVal.CharPressed() != 13) break;
      if (before && GetForm()->Mode() == fm_UPDATE_MODE) {
        *BubbleEvent = true;
        OnOkButton(BubbleEvent);
      }
      if (!before && GetForm()->Mode() == fm_FIND_MODE) {
        if (item == kCode) OnFindDeprTypeByCode(EditText(kCode), kCode);
        if (item == kDescription) OnFindDeprTypeByDesc(EditText(kDescription));
      }
      break;
    case et_COMBO_SELECT:
      if (before) break;
      // Values are read in the after phase, when the data source already holds the new choice.
      if (item == kMethod) OnDpMethodSelect(DeprMethodFromInt(TextToLong(Value(kMethod))));
      if (item == kAcquisition || item == kSubAcquisition || item == kRetirement)
        ResetSetPRTemporisType();
      if (item == kPool && Value(kPool) == new_pool_) FormDprTypePools();
      break;
    case et_VALIDATE:
      // Holding back the event keeps a percentage outside 0 to 100 from being accepted as the
      // cursor leaves the field.
      if (before && FormValidatePercentage(item) < 0) *BubbleEvent = false;
      break;
    default:
      break;
  }
}

// Stricter than the frame's default, which takes any result from 0 upward as saved. The validation
// here also refuses with 1, and the default would report such a refusal as a success and show the
// stored record over the entries.
bool CFrmDpTypes::SaveRecord(bool add) { return SaveItem(add) == 0; }

// By the code where one is typed, else by the description.
void CFrmDpTypes::FindTyped() {
  // With both fields empty the description search returns at once, and the form stays in find
  // mode.
  const std::string code = EditText(kCode);
  if (!code.empty())
    OnFindDeprTypeByCode(code, kCode);
  else
    OnFindDeprTypeByDesc(EditText(kDescription));
}

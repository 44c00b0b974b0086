/*
 * Lets the user pick a fiscal year and starts the job that changes it over to the next one, with
 * closing if wanted. ValidateFisYearFrom sets from_year_ and to_year_ as a pair, and FormShow
 * writes the members to the screen. OK passes through OnOkPressed, FormValidate with its question
 * and ExecuteFiscalYearChange, which hands a block of values to job_. OnEndOfYearChange then
 * brings the year lists up to date. The methods share one position in years_, which YearText and
 * the filling of the combo boxes both move.
 */
#include "addon/run/forms/fiscal_year_change_form.h"

#include "addon/base/common.h"
#include "addon/base/messages.h"
#include "addon/base/status_bar.h"
#include "addon/forms/event_descriptions.h"
#include "addon/forms/form_sources.h"
#include "addon/hostdata/addon_fiscal_years.h"
#include "addon/run/depr_run_engine.h"
#include "addon/run/run_messages.h"
#include "framework/event_sink.h"
#include "framework/util.h"
#include "host/ui/application.h"
#include "host/ui/combo_box.h"
#include "host/ui/data_sources.h"
#include "host/ui/events.h"
#include "host/ui/form.h"
#include "host/ui/item_kinds.h"
#include "platform/com_error.h"
#include "platform/variant.h"

namespace {

// OnItemEvent compares these numbers with the item UID. For the combo boxes and the check box they
// also select the user source in Value and Put.
enum : long {
  kBtOk = 1,
  kCbYearFrom = 1301,
  kStYearFromText = 1303,
  kCbYearTo = 1304,
  kStYearToText = 1306,
  kChCloseYear = 1307,
  kCbSpecialPeriod = 1311,
};

}  // namespace


CFrmFiscalYearChange::CFrmFiscalYearChange(IKXFormServices* services)
    : TKXFormLife(services), today_(CNQDateTime::Today()) {}

CFrmFiscalYearChange::~CFrmFiscalYearChange() = default;

long CFrmFiscalYearChange::InitXMLMap() {
  static const XMLMAP kEntries[] = {
      {"KX_FY2", kFormResource, ""},
      {"KX_ITM_BT_OK", kBtOk, ""},
      {"KX_ITM_BT_CANCEL", 2, ""},
      {"MEN_FIND_ITEM", 1281, ""},
      {"MEN_ADD_ITEM", 1282, ""},
      {"KX_FY2_CB_YEARFROM", kCbYearFrom, ""},
      {"KX_FY2_ST_YEARFROM", 1302, ""},
      {"KX_FY2_ST_YEARFROM_DESC", kStYearFromText, ""},
      {"KX_FY2_CB_YEARTO", kCbYearTo, ""},
      {"KX_FY2_ST_YEARTO", 1305, ""},
      {"KX_FY2_ST_YEARTO_DESC", kStYearToText, ""},
      {"KX_FY2_CB_SPECPRD", kCbSpecialPeriod, ""},
      {"KX_FY2_ST_SPECPRD", 1312, ""},
      {"KX_FY2_CH_CLOSEYEAR", kChCloseYear, ""},
      {"KX_FY2_RC_FRAME1", 1310, ""},
  };
  for (const XMLMAP& entry : kEntries) m_XMLMap.push_back(entry);
  m_XMLMap.push_back(XmlMapEnd());
  return 0;
}

std::string CFrmFiscalYearChange::Value(long source) const {
  return KXUserSource(*this, source)->Value();
}

void CFrmFiscalYearChange::Put(long source, const std::string& value) const {
  KXUserSource(*this, source)->SetValue(value);
}

long CFrmFiscalYearChange::OnInitForm() {
  CLogBase<CReturnValue<long>> scope("CFrmFiscalYearChange::OnInitForm", GetLogContext(), false, 0);
  return Guarded(scope, [&] {
    years_ = std::make_unique<CKXFiscalYears>(GetCompany());
    close_year_ = preset_close_;
    from_year_ = preset_year_;
    // A preset year takes precedence over today's. If GetNextYear then finds no successor, both
    // years are blanked: the form opens without a choice, and OK is refused until the user picks a
    // year.
    if (from_year_.empty()) years_->FindYearByDate(today_, from_year_);
    if (FAILED(years_->GetNextYear(from_year_, to_year_))) {
      from_year_.clear();
      to_year_.clear();
    }
    special_period_ = 0;
    // The combo boxes receive their entries before FormShow selects among them through the
    // sources.
    FormInitComboBoxFisYears();
    FormInitComboBoxSpecPeriod();
    FormShow(QELtvuiCOM::fm_UPDATE_MODE);
  });
}

// "<first day> - <last day>" of the year in the company's date format; empty for no year.
std::string CFrmFiscalYearChange::YearText(const std::string& fisYear) {
  // Goto moves years_, and the dates below are read from the new position. A result other than
  // S_OK gives the empty text.
  if (fisYear.empty() || years_->Goto(fisYear) != S_OK) return "";
  return StringFromDate(years_->GetDateFrom()) + " - " + StringFromDate(years_->GetDateTo());
}

void CFrmFiscalYearChange::FormInitComboBoxFisYears() {
  auto from = GetFormItem(kCbYearFrom)->AsComboBox();
  auto to = GetFormItem(kCbYearTo)->AsComboBox();
  // The old entries have to go first, because OnEndOfYearChange fills the lists again on the same
  // form.
  CNQUtil::ValidValuesRemoveAll(from->ValidValues());
  CNQUtil::ValidValuesRemoveAll(to->ValidValues());
  for (HRESULT at = years_->First(); SUCCEEDED(at) && !years_->EoF(); at = years_->Next()) {
    // Closed years are left out of both lists, so a year closed by the job disappears from them at
    // the next filling.
    if (!years_->IsOpen()) continue;
    // The text is built from the current position. Calling YearText here would move years_ under
    // the running loop.
    const std::string text =
        StringFromDate(years_->GetDateFrom()) + " - " + StringFromDate(years_->GetDateTo());
    from->ValidValues().Add(years_->GetFisYear(), text);
    to->ValidValues().Add(years_->GetFisYear(), text);
  }
}

void CFrmFiscalYearChange::FormInitComboBoxSpecPeriod() {
  auto combo = GetFormItem(kCbSpecialPeriod)->AsComboBox();
  CNQUtil::ValidValuesRemoveAll(combo->ValidValues());
  // The single entry matches the 0 that OnInitForm gives special_period_, so FormPutData finds its
  // value in the list.
  combo->ValidValues().Add("0", KXRunText(kxmsg::kAllPeriods));
}

long CFrmFiscalYearChange::FormShow(long mode) {
  CLogBase<CReturnValue<long>> scope("CFrmFiscalYearChange::FormShow", GetLogContext(), false, 0);
  CKXFrozenForm frozen(*this);
  try {
    FormPrepareData();
    scope.SetReturnValue(FormPutData());
    KXSwitchFormMode(*this, mode);
  } catch (const _com_error& e) {
    scope.SetReturnValue(Services().ShowFailure(GetApplication(), scope, e));
  }
  return scope.GetReturnValue();
}

// Runs before FormPutData so that the two captions belong to the current year pair.
void CFrmFiscalYearChange::FormPrepareData() {
  from_text_ = YearText(from_year_);
  to_text_ = YearText(to_year_);
}

long CFrmFiscalYearChange::FormPutData() {
  Put(kChCloseYear, BoolToYesNo(close_year_));
  Put(kCbYearFrom, from_year_);
  Put(kCbYearTo, to_year_);
  Put(kCbSpecialPeriod, std::to_string(special_period_));
  GetFormItem(kStYearFromText)->AsStaticText()->SetCaption(from_text_);
  GetFormItem(kStYearToText)->AsStaticText()->SetCaption(to_text_);
  return 0;
}

long CFrmFiscalYearChange::OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) {
  CLogBase<CReturnValue<long>> scope("CFrmFiscalYearChange::OnItemEvent", GetLogContext(), false,
                                     0);
  if (BubbleEvent) *BubbleEvent = true;
  scope.LogDbg2("%s\n", DescribeItemEvent(pVal.FormUID(), pVal.ItemUID(), pVal.EventType(),
                                          pVal.BeforeAction(), pVal.FormMode(), pVal.Row(),
                                          pVal.ColUID(), pVal.InnerEvent()));
  const long item = TextToLong(pVal.ItemUID());
  return Guarded(scope, [&] {
    long result = 0;
    switch (pVal.EventType()) {
      case QELtvuiCOM::et_ITEM_PRESSED:
        if (item == kBtOk) OnOkPressed(pVal, result);
        break;
      case QELtvuiCOM::et_COMBO_SELECT:
        if (pVal.BeforeAction()) break;
        // The validation runs for the from-year combo box alone; when it succeeds, the next branch
        // redraws the form with the new following year. After a refusal from_year_ and to_year_
        // still hold the former pair, which FormShow puts back on the screen.
        if (item == kCbYearFrom && ValidateFisYearFrom() < 0) {
          // The refused year goes; the form shows the years it keeps.
          if (BubbleEvent) *BubbleEvent = false;
          FormShow(QELtvuiCOM::fm_UPDATE_MODE);
          result = E_FAIL;
        } else if (item == kCbYearFrom || item == kCbSpecialPeriod) {
          // The choice is read before FormShow, because FormPutData writes special_period_ back
          // into the same source.
          special_period_ = TextToLong(Value(kCbSpecialPeriod));
          result = FormShow(QELtvuiCOM::fm_UPDATE_MODE);
        }
        break;
      case QELtvuiCOM::et_FORM_ACTIVATE:
        if (pVal.BeforeAction()) break;
        // The end of the job is noticed when the user comes back to the form, and its cleanup runs
        // on that event.
        if (JobEndedOnActivation(job_.GetBlock())) job_.ThreadYearChangeCleanup();
        break;
      default:
        break;
    }
    scope.SetReturnValue(result);
  });
}

// The before event notes whether the press was made in update mode (the host is in OK mode by
// the after event); the after event of such a press starts the change once. A refused start
// leaves the form in update mode, so that OK does not close it.
void CFrmFiscalYearChange::OnOkPressed(const QELtvuiCOM::IItemEvent& pVal, long& result) {
  if (pVal.BeforeAction()) {
    ok_pressed_in_update_ = pVal.FormMode() == QELtvuiCOM::fm_UPDATE_MODE;
    return;
  }
  if (!ok_pressed_in_update_) return;
  // The flag is cleared before the question appears, so an after event arriving in the meantime
  // returns at the test above and cannot start a second change.
  ok_pressed_in_update_ = false;
  result = FormValidate();
  if (result >= 0) result = ExecuteFiscalYearChange();
  // A failed check, a No to the question and a job that could not be started reach this line
  // alike, as negative results.
  if (result < 0 && IsFormOpen()) KXSwitchFormMode(*this, QELtvuiCOM::fm_UPDATE_MODE);
}

long CFrmFiscalYearChange::OnMenuEvent(const QELtvuiCOM::IMenuEvent&, bool*) { return 0; }

// The from year is settled first because the question names it. The check box then selects the
// question, with closing or without. A No gives E_FAIL, the same as a failed check, and that keeps
// OnOkPressed from starting the job.
long CFrmFiscalYearChange::FormValidate() {
  CLogBase<CReturnValue<long>> scope("CFrmFiscalYearChange::FormValidate", GetLogContext(), false,
                                     0);
  try {
    scope.SetReturnValue(ValidateFisYearFrom());
    if (scope.GetReturnValue() >= 0) {
      close_year_ = IsYes(Value(kChCloseYear));
      special_period_ = TextToLong(Value(kCbSpecialPeriod));
      const long question =
          close_year_ ? kxmsg::kStartYearChangeAndClosing : kxmsg::kStartYearChange;
      if (!KXAskUser(*this, KXFormText(question, from_year_))) scope.SetReturnValue(E_FAIL);
    }
  } catch (const _com_error&) {
    scope.LogError("Exception caught!");
    Services().StatusBarError(GetApplication(), kxmsg::kUnknownError);
    scope.SetReturnValue(E_FAIL);
  }
  return scope.GetReturnValue();
}

long CFrmFiscalYearChange::ValidateFisYearFrom() {
  CLogBase<CReturnValue<long>> scope("CFrmFiscalYearChange::ValidateFisYearFrom", GetLogContext(),
                                     false, 0);
  const std::string chosen = Value(kCbYearFrom);
  std::string next;
  // An empty choice is refused like a year without a successor. The members are assigned after the
  // lookup, so a refusal keeps the former pair. If 2024 is the last year, choosing 2023 gives the
  // pair 2023 and 2024, while choosing 2024 shows the message and changes neither.
  if (chosen.empty() || FAILED(years_->GetNextYear(chosen, next))) {
    scope.LogError("No subsequent year for %s!", chosen);
    Services().StatusBarError(GetApplication(), kxmsg::kNoSubsequentFiscalYear, chosen);
    return scope.SetReturnValue(E_FAIL);
  }
  from_year_ = chosen;
  to_year_ = next;
  return scope.GetReturnValue();
}

// Collects what the job needs from the members that FormValidate has just set, so it must not run
// before it. The cast restores the form's own type from shared_from_this, which requires that a
// shared_ptr already owns the form.
long CFrmFiscalYearChange::ExecuteFiscalYearChange() {
  CKXThreadYearChangeParams frame;
  frame.company = GetCompany();
  frame.fromYear = from_year_;
  frame.closeYear = close_year_;
  frame.formLeft = GetForm()->Left();
  frame.formTop = GetForm()->Top();
  frame.application = GetApplication();
  frame.form = std::dynamic_pointer_cast<CFrmFiscalYearChange>(shared_from_this());
  frame.services = &Services();
  return job_.ThreadYearChangeStart(frame, Services().JobWindow());
}

void CFrmFiscalYearChange::OnEndOfYearChange(const CKXThreadYearChangeParams& block) {
  CLogBase<CReturnValue<long>> scope("CFrmFiscalYearChange::OnEndOfYearChange", GetLogContext(),
                                     false, 0);
  try {
    // The reload comes first because the combo boxes are filled from years_. The user may have
    // closed the form in the meantime, so IsFormOpen is tested before its items are touched.
    years_->Refresh();
    if (IsFormOpen()) FormInitComboBoxFisYears();
    // A declined change leaves the form as it was before OK, ready to start it again.
    if (block.result == S_FALSE && IsFormOpen()) {
      KXSwitchFormMode(*this, QELtvuiCOM::fm_UPDATE_MODE);
    }
  } catch (const _com_error&) {
    scope.LogError("Exception caught.\n");
  }
}

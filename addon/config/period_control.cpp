/*
 * Turns a key date and a period-control code into the due date, with one set of rules for
 * acquisitions and another for retirements. getDueDate picks the set by transaction type, and each
 * set is a switch over the code that takes its period dates from the fiscal year passed in.
 * Acquisition rules lead to the start of a month, period or year, or keep the key date; retirement
 * rules mostly lead to an end. A due date outside the fiscal year is logged but returned
 * unchanged.
 */
#include "addon/config/period_control.h"

#include "addon/base/common.h"
#include "addon/config/depr_type_record.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/hostdata/host_posting_periods.h"
#include "framework/log.h"

using HmxUtilities::CboFisYear;
using HmxUtilities::CboOFPR;

namespace {

constexpr int kAcquisition = 110;
constexpr int kTotalRetirementSale = 210;
constexpr int kTotalScrapping = 220;

// An exact comparison: "mb" counts as day-based.
bool IsMonthBased(const std::string& calculationMode) { return calculationMode == "MB"; }

// The period at index n / 2 of the year's n periods; false when the year has none.
bool HalfPeriod(const CboFisYear& fiscalYear, CboOFPR& period) {
  // Integer division: 12 and 13 periods both give index 6, a single period gives index 0.
  return fiscalYear.GetPeriodAt(fiscalYear.GetPeriodCount() / 2, period);
}

// Later-than of two dates: false when either is not valid.
bool IsLater(const CNQDateTime& date, const CNQDateTime& than) {
  // Equal dates are not later, so a key date on the first day of the half period already belongs
  // to the second half.
  return date.IsValid() && than.IsValid() && date > than;
}

CNQDateTime FirstOfMonth(CNQDateTime date) {
  date.SetDay(1);
  return date;
}

CNQDateTime LastOfMonth(const CNQDateTime& date) {
  // Going to day 1 first keeps the month step independent of month lengths: 10 Feb 2024 becomes 1
  // Feb, 1 Mar, then 29 Feb.
  CNQDateTime last = FirstOfMonth(date);
  last.AddMonths(1);
  last.AddDays(-1);
  return last;
}

CNQDateTime DayBefore(CNQDateTime date) { return date.AddDays(-1); }

std::string Iso(const CNQDateTime& date) { return date.GetDateAsBSTR_ISO8601(); }

// The period of the key date; without one the error is logged in the routine's scope.
bool KeyPeriod(const CLogScope& scope, const CboFisYear& fiscalYear, const CNQDateTime& keyDate,
               CboOFPR& period) {
  if (fiscalYear.GetPeriodByDate(keyDate, period)) return true;
  scope.LogError("Fail to get the period from Fiscal year");
  return false;
}

void LogProRataUsedDirectly(const CLogScope& scope, const CNQDateTime& keyDate) {
  scope.LogDbg0("Don't use PR directly, change it into SDB,EDB,CP,NP! (DueDate=%s, KeyDate=%s)",
                Iso(CNQDateTime()), Iso(keyDate));
}

}  // namespace

CNQDateTime CKXPeriodControl::getDueDate(const CNQDateTime& keyDate, const CboFisYear& fiscalYear,
                                         int periodControl, int transactionType,
                                         const std::string& calculationMode) const {
  switch (transactionType) {
    case kAcquisition:
      return getDueDateAcquisition(keyDate, fiscalYear, periodControl, calculationMode);
    case kTotalRetirementSale:
    case kTotalScrapping:
      return getDueDateRetirement(keyDate, fiscalYear, periodControl, calculationMode);
    default:
      return CNQDateTime();
  }
}

CNQDateTime CKXPeriodControl::getDueDateAcquisition(const CNQDateTime& keyDate,
                                                    const CboFisYear& fiscalYear, int periodControl,
                                                    const std::string& calculationMode) const {
  CLogBase<CReturnValue<void>> scope("CKXPeriodControl::getDueDateAcquisition", GetLogContext(),
                                     false);
  // The key date goes back as it came, so a null or invalid one stays so.
  if (keyDate.IsNull() || !keyDate.IsValid() || !fiscalYear.IsLoaded()) {
    scope.LogDbg0("Invalid keydate or fiscalyear!");
    return keyDate;
  }
  CNQDateTime due;
  CboOFPR period;
  // Set only by the rules that start from the key date, whose result may leave the year. HY, FY
  // and 6M take their dates from the year itself and skip the check below.
  const char* outsideYear = nullptr;
  switch (periodControl) {
    case kxPeriodPR:
      LogProRataUsedDirectly(scope, keyDate);
      [[fallthrough]];
    case kxPeriodSDB:
    case kxPeriodEDB:
      // 17 March gives 1 March when month-based and stays 17 March when day-based.
      due = IsMonthBased(calculationMode) ? FirstOfMonth(keyDate) : keyDate;
      outsideYear = "Exact daily base! (DueDate=%s, KeyDate=%s)";
      break;
    case kxPeriodHY:
      if (HalfPeriod(fiscalYear, period)) {
        // With a half period starting 1 July, a key date of 30 June gives the start of the year
        // and 1 July gives 1 July.
        due = IsLater(period.GetFRefDate(), keyDate) ? fiscalYear.GetStartDate()
                                                     : period.GetFRefDate();
      }
      break;
    case kxPeriodFY:
      due = fiscalYear.GetStartDate();
      break;
    case kxPeriod6M:
      // Unlike HY, this ignores the key date; a year without periods leaves the date empty.
      if (HalfPeriod(fiscalYear, period)) due = period.GetFRefDate();
      break;
    case kxPeriodFCP:
      due = KeyPeriod(scope, fiscalYear, keyDate, period) ? period.GetFRefDate()
                                                          : FirstOfMonth(keyDate);
      outsideYear = "Start from the first date of the period! (DueDate=%s, KeyDate=%s)";
      break;
    case kxPeriodFNP:
      if (KeyPeriod(scope, fiscalYear, keyDate, period)) {
        // The day after the period's last day: a period ending 31 March gives 1 April.
        due = period.GetTRefDate().AddDays(1);
      } else {
        due = keyDate;
        due.AddMonths(1);
        due.SetDay(1);
      }
      outsideYear = "From 1st of next period (DueDate=%s, KeyDate=%s)";
      break;
    default:  // YR, LPP, LCP, EL and unknown codes have no acquisition rule
      break;
  }
  if (outsideYear && !fiscalYear.ContainsDate(due)) {
    scope.LogDbg0(outsideYear, Iso(due), Iso(keyDate));
  }
  return due;
}

CNQDateTime CKXPeriodControl::getDueDateRetirement(const CNQDateTime& keyDate,
                                                   const CboFisYear& fiscalYear, int periodControl,
                                                   const std::string& calculationMode) const {
  CLogBase<CReturnValue<void>> scope("CKXPeriodControl::getDueDateRetirement", GetLogContext(),
                                     false);
  CNQDateTime due;
  CboOFPR period;
  switch (periodControl) {
    case kxPeriodPR:
      LogProRataUsedDirectly(scope, keyDate);
      [[fallthrough]];
    case kxPeriodSDB:
    case kxPeriodEDB:
      due = keyDate;
      if (IsMonthBased(calculationMode)) {
        // The 15th decides: 14 March goes back to the last day of February, 15 March forward to 31
        // March.
        due = keyDate.GetDay() < 15 ? DayBefore(FirstOfMonth(keyDate)) : LastOfMonth(keyDate);
      }
      break;
    case kxPeriodLPP:
      // Without a key period the calendar month stands in for it, as for acquisitions.
      due = KeyPeriod(scope, fiscalYear, keyDate, period) ? DayBefore(period.GetFRefDate())
                                                          : DayBefore(FirstOfMonth(keyDate));
      break;
    case kxPeriodLCP:
      due = KeyPeriod(scope, fiscalYear, keyDate, period) ? period.GetTRefDate()
                                                          : LastOfMonth(keyDate);
      break;
    case kxPeriodHY:
      if (HalfPeriod(fiscalYear, period)) {
        // The counterpart of the acquisition rule: with a half period starting 1 July, 30 June
        // gives 30 June, and 1 July gives the year's end.
        due = IsLater(period.GetFRefDate(), keyDate) ? DayBefore(period.GetFRefDate())
                                                     : fiscalYear.GetEndDate();
      }
      return due;
    default:  // FY, YR, 6M, FCP, FNP, EL and unknown codes have no retirement rule
      // Marks the date invalid so callers can tell a code without a rule from the empty date that
      // HY leaves for a year without periods.
      due.SetStatus(CNQDateTime::invalid);
      scope.LogError("Invalid period control: %d", periodControl);
      return due;
  }
  // Possible when the month-based rule steps back: in a year starting 1 April, 5 April gives 31
  // March.
  if (!fiscalYear.ContainsDate(due)) {
    scope.LogDbg0("Fiscal year starts within a month! (DueDate=%s, KeyDate=%s)", Iso(due),
                  Iso(keyDate));
  }
  return due;
}

/*
 * Turns one stored plan row into a slice of a value set, deriving the period and day counts from
 * the row's dates.
 */
#include "addon/depreciation/stored_slice.h"

#include "addon/depreciation/depr_value_set.h"
#include "addon/hostdata/host_fiscal_years.h"

void KXAddStoredSlice(const KXStoredSlice& stored, const HmxUtilities::CboFisYear& year,
                      CKXDeprValueSet& set) {
  DeprValueSetItem s;
  s.TakeFiscalYear(year);
  s.AsstNum = stored.asstNum;
  s.FisYear = stored.fisYear;
  s.DprArID = stored.dprArID;
  s.From = stored.refFrom.DateOnly();
  s.To = stored.refTo.DateOnly();
  s.PrftCntr = stored.prftCntr;
  s.Project = stored.project;
  // Both counts read the From and To set above, already without time, so they must follow them.
  s.Periods = year.CountPeriodsInRange(s.From, s.To);
  s.Days = s.To.GetDayCountFrom(s.From);
  s.DprPlan = stored.ordPlan;
  s.SpDpKey = stored.spDpKey;
  s.SpecCurrentAuto.SetByKey(s.SpDpKey, stored.spDpPlan);
  set.AddItem(s, false);
}

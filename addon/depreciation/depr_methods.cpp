/*
 * Computes what one slice depreciates under one type. The dispatch finds the floor, lets the
 * type's method propose an amount from the slice's book value or cost, then caps it by what manual
 * and special depreciation leave and rounds it. A declining type also runs the straight-line
 * method for its alternative; a special type first plans its pool into the slice, then may call
 * the dispatch again with its normal type. The slice is the shared state: the cap reads the pool
 * amounts a method has written, so the order of steps matters.
 */
#include "addon/depreciation/depr_methods.h"

#include <algorithm>

#include "platform/com_error.h"

namespace {

enum : int {
  kMethodStraightLine = 2,
  kMethodDecliningBalance = 3,
  kMethodMultilevel = 4,
  kMethodImmediateWriteoff = 5,
  kMethodSpecial = 6,
};

}  // namespace

// With RL_Days at 0 a slice of any non-negative length counts as the last, so the dispatch takes
// the whole rest instead of dividing by the remaining life.
bool CKXDeprMethods::isLastSlice(const DeprValueSetItem& s) {
  return s.To.GetDayCountFrom(s.From) >= s.RL_Days;
}

CKXDeprMethods::Salvage CKXDeprMethods::SalvageOf(const DeprValueSetItem& s,
                                                  const CKXDeprTypesCntr& t) const {
  const CKXDeprTypesCntr* own = s.DprTypID.empty() ? nullptr : SecondType(s.DprTypID);
  const CKXDeprTypesCntr& rules = own != nullptr ? *own : t;
  return {!rules.GetSalvPerc().IsZero(), !rules.GetInclude()};
}

// The three floors differ by case. With a salvage value of 100 and U_DeprTo 1, salvage kept in the
// basis gives 100 here, 0 in MethodFloor and 1 in SpecialFloor; left out of the basis it gives 100
// in all three; without a salvage percentage they are 1, 0 and 1.
CNQCurrency CKXDeprMethods::DispatchFloor(const DeprValueSetItem& s,
                                          const CKXDeprTypesCntr& t) const {
  return SalvageOf(s, t).Floor ? context_.SalvageValue : t.GetDeprTo();
}

CNQCurrency CKXDeprMethods::MethodFloor(const DeprValueSetItem& s,
                                        const CKXDeprTypesCntr& t) const {
  const Salvage salvage = SalvageOf(s, t);
  return salvage.Floor && salvage.OutOfBasis ? context_.SalvageValue : CNQCurrency();
}

CNQCurrency CKXDeprMethods::SpecialFloor(const DeprValueSetItem& s,
                                         const CKXDeprTypesCntr& t) const {
  const Salvage salvage = SalvageOf(s, t);
  return salvage.Floor && salvage.OutOfBasis ? context_.SalvageValue : t.GetDeprTo();
}

CNQCurrency CKXDeprMethods::Divisor(long value, const char* name) const {
  if (value == 0) {
    CLogBase<CReturnValue<void>> scope("CKXDeprCalculator::calcOrdDepr", context_.LogContext,
                                       false);
    scope.LogError("Asset=%s; %s is 0, no depreciation can be computed!\n", context_.AsstNum, name);
    throw _com_error(NQ_E_DIVBYZERO, "depreciation divisor is 0");
  }
  return CNQCurrency(value);
}

// Multiplying before dividing keeps precision: 1000000 for 1 of 3 periods gives 333333.333333,
// where a third rounded to six decimals first would give 333333.
CNQCurrency CKXDeprMethods::ShareOfYear(const CNQCurrency& basis, const DeprValueSetItem& s) const {
  if (context_.MonthBased)
    return basis * CNQCurrency(s.Periods) / Divisor(s.YearPeriods, "YearPeriods");
  return basis * CNQCurrency(s.Days) / Divisor(s.YearDays, "YearDays");
}

const CKXDeprTypesCntr* CKXDeprMethods::SecondType(const std::string& id) const {
  return context_.SecondType ? context_.SecondType(id) : nullptr;
}

bool CKXDeprMethods::LeavesAnythingToPlan(const DeprValueSetItem& s,
                                          const CKXDeprTypesCntr& t) const {
  return s.NBVEnd > DispatchFloor(s, t);
}

CNQCurrency CKXDeprMethods::calcOrdDepr(DeprValueSetItem& s, const CKXDeprTypesCntr& t) const {
  const CNQCurrency floor = DispatchFloor(s, t);
  CNQCurrency d;
  // The start is compared with the slice's first day, so a slice in the middle of which
  // depreciation starts plans 0.
  const bool started = !s.Start.IsNull() && s.Start.IsValid() && s.Start <= s.From;
  if (started && !LeavesAnythingToPlan(s, t)) return GiveBackBeyondMaximum(s, t);
  if (started) {
    switch (t.GetDpMethID()) {
      // The last slice takes all that is left above the floor, so rounding differences of earlier
      // slices end here.
      case kMethodStraightLine:
        d = isLastSlice(s) ? s.NBVEnd - floor : calcOrdDepr_SL(s, t);
        break;
      case kMethodDecliningBalance:
        d = isLastSlice(s) ? s.NBVEnd - floor : calcOrdDepr_DC(s, t);
        break;
      case kMethodMultilevel:
        d = isLastSlice(s) ? s.NBVEnd - floor : calcOrdDepr_ML(s, t);
        break;
      case kMethodImmediateWriteoff:
        d = calcOrdDepr_IW(s, t);
        break;
      case kMethodSpecial:
        d = calcOrdDepr_SP(s, t);
        break;
      default:
        break;
    }
  }
  if (!t.GetRounding()) d.Round(2);
  // Must follow the method, since calcOrdDepr_SP has by now written the slice's special amount.
  // Book value 1000, manual 50, current special 200, manual special 50 and floor 100 leave a cap
  // of 600.
  CNQCurrency cap =
      s.NBVEnd - s.DprManOrd - s.DprManUnp - (s.SpecCurrentAuto.GetTotal() + s.DprManSpc) - floor;
  if (cap < CNQCurrency()) cap = CNQCurrency();
  if (d > cap) return cap;
  if (t.GetRounding()) d = RoundWholeUnits(d, s.NBVEnd, floor);
  // Rounding to whole units can raise the amount past the cap: with book value 1000.40 and cap
  // 100.20, 100.15 becomes 100.40 and is cut back to 100.20.
  if (d > cap) d = cap;
  return d;
}

// The book value after the slice becomes a whole number. Nothing planned stays nothing, and a
// book value that rounding would carry below the floor stops on the floor.
CNQCurrency CKXDeprMethods::RoundWholeUnits(const CNQCurrency& d, const CNQCurrency& nbvEnd,
                                            const CNQCurrency& floor) const {
  if (d.IsZero()) return d;
  // Book value 1000.40 less 100.15 is 900.25, which rounds to 900, so 100.40 is planned. A rest of
  // 10.40 on a floor of 10.40 would round to 10, so the floor decides instead.
  CNQCurrency rest = (nbvEnd - d).Rounded(0);
  if (rest < CNQCurrency()) rest = CNQCurrency();
  if (rest < floor) return nbvEnd - floor;
  return nbvEnd - rest;
}

CNQCurrency CKXDeprMethods::calcOrdDepr_SL(const DeprValueSetItem& s,
                                           const CKXDeprTypesCntr& t) const {
  const CNQCurrency fm = MethodFloor(s, t);
  const bool months = context_.MonthBased;
  switch (t.GetsBase()) {
    case kxBaseAPC: {
      if (!months) return (s.APCTotal - fm) * CNQCurrency(s.Days) / Divisor(s.TUL_Days, "TUL_Days");
      // A positive UseLifeC replaces TUL, both in months: 12000 for 1 of 12 periods is 1000, and
      // times 12 over a life of 60 it is 200.
      const long life = s.UseLifeC > 0 ? s.UseLifeC : s.TUL;
      return ShareOfYear(s.APCTotal - fm, s) * CNQCurrency(12) / Divisor(life, "useful life");
    }
    case kxBaseNBV:
      if (months) {
        return ShareOfYear(s.NBVEnd - fm, s) * CNQCurrency(12) / Divisor(s.RL, "remaining life");
      }
      if (s.RL_Days == 0) return {};
      return (s.NBVEnd - fm) * CNQCurrency(s.Days) / CNQCurrency(s.RL_Days);
    case kxBasePRC:
      return ShareOfYear(s.APCTotal - fm, s) * t.GetsPercent();
    default:
      return {};
  }
}

CNQCurrency CKXDeprMethods::calcOrdDepr_DC(DeprValueSetItem& s, const CKXDeprTypesCntr& t) const {
  CLogBase<CReturnValue<void>> scope("CKXDeprCalculator::calcOrdDepr_DC", context_.LogContext,
                                     false);
  const CKXDeprTypesCntr* alternative = SecondType(t.GetdAltDTyp());
  // A missing or unsuitable alternative is logged but not thrown: the method gives 0 and leaves
  // DprTypCa as it was.
  if (alternative == nullptr || alternative->GetDpMethID() != kMethodStraightLine) {
    scope.LogError("Asset=%s; Alternative depreciation type %s is not straight-line!\n",
                   context_.AsstNum, t.GetdAltDTyp());
    return {};
  }
  const CNQCurrency fm = MethodFloor(s, t);
  const CNQCurrency base = s.NBVEnd + s.DprPlanPrv;
  CNQCurrency d = ShareOfYear(base - fm, s) * t.GetdPercent();
  // Factor 2 and a life of 60 months give 2 x 1200 / 60 = 40 percent a year, so a book value of
  // 10000 allows 4000 for a full year.
  const CNQCurrency rate = t.GetdFactor() * CNQCurrency(1200) / Divisor(s.TUL, "useful life");
  const CNQCurrency limit = ShareOfYear(s.NBVEnd - fm, s) * rate / CNQCurrency(100);
  const CNQCurrency straight = calcOrdDepr_SL(s, *alternative);
  if (d >= limit) {
    d = limit;
    s.DprTypCa = t.GetDprTypID();
    scope.LogDbg2(
        "Depr Value = NBV * Perc is larger than the up-limit depreciation,\n then use the "
        "up-limit depr,Depreciation Calculation ID = %s",
        s.DprTypCa);
  }
  // Compared after the limit, so the limit cannot hold the amount below straight-line; a tie goes
  // to the alternative. With DprPlanPrv 0, a full year at 0.3 on book value 4000 gives 1200, while
  // straight-line on book value over 24 remaining months gives 2000, so 2000 is taken.
  if (d <= straight) {
    d = straight;
    s.DprTypCa = alternative->GetDprTypID();
    scope.LogDbg2(
        "Depr Value of DeclineBalance is less than the alternative Straight Line Method, "
        "Depreciation Calculation ID = %s",
        s.DprTypCa);
  } else {
    s.DprTypCa = t.GetDprTypID();
  }
  return d;
}

CNQCurrency CKXDeprMethods::calcOrdDepr_ML(const DeprValueSetItem& s,
                                           const CKXDeprTypesCntr& t) const {
  const int level = t.GetLevelForYear(static_cast<int>(s.UY));
  if (level < 0) return {};
  const CNQCurrency fm = MethodFloor(s, t);
  switch (t.GetMBase(level)) {
    case kxBaseAPC:
      return ShareOfYear(s.APCTotal - fm, s) * t.GetMPerc(level);
    case kxBaseNBV:
      return ShareOfYear(s.NBVEnd - fm, s) * t.GetMPerc(level);
    default:
      return {};
  }
}

// Ignores the slice's length and relies on the dispatch cap for U_DeprTo: without salvage, book
// value 1000 and U_DeprTo 1 give 1000 here and 999 after the cap.
CNQCurrency CKXDeprMethods::calcOrdDepr_IW(const DeprValueSetItem& s,
                                           const CKXDeprTypesCntr& t) const {
  return s.NBVEnd - MethodFloor(s, t);
}

CNQCurrency CKXDeprMethods::calcOrdDepr_SP(DeprValueSetItem& s, const CKXDeprTypesCntr& t) const {
  CLogBase<CReturnValue<void>> scope("CKXDeprCalculator::calcOrdDepr_SP", context_.LogContext,
                                     false);
  const std::string key = t.GetDeprTpID();
  s.SpDpKey = key;
  const CKXDeprTypesCntr* found = SecondType(t.GetspAdDpr());
  if (found == nullptr) {
    scope.LogError("Asset=%s; Normal depreciation type %s of special type %s not found!\n",
                   context_.AsstNum, t.GetspAdDpr(), t.GetDprTypID());
    return {};
  }
  CKXDeprTypesCntr normal = *found;
  const CNQCurrency floor = SpecialFloor(s, t);
  if (s.UY > t.GetspConcP()) {
    // After the concession period a cost-based normal type is switched to the remaining book value
    // over the remaining life, on the local copy only.
    if (normal.GetspMeth() == kxSpecialAlternative &&
        (normal.GetsBase() == kxBaseAPC || normal.GetsBase() == kxBasePRC)) {
      scope.LogInfo("Changed base of straight-line depr to NBV/RL.");
      normal.SetsBase(kxBaseNBV);
    }
    return isLastSlice(s) ? s.NBVEnd - floor : calcOrdDepr(s, normal);
  }
  PlanSpecial(s, t);
  // The ordinary depreciation of the concession period sees the book value without the special
  // depreciation the asset holds, what a transfer brought in as well: the received pieces plan
  // as those that stayed.
  const CNQCurrency withheld = KeptSpecial(s, key).whole;
  // Raised only for this computation: book value 700 with 300 withheld is planned as 1000. It is
  // lowered again before returning because the calling dispatch caps by the real book value.
  s.NBVEnd += withheld;
  const CNQCurrency d = isLastSlice(s) ? s.NBVEnd - floor : calcOrdDepr(s, normal);
  s.NBVEnd -= withheld;
  return d;
}

// The key's special depreciation the asset keeps before the slice: of the year's start and of
// the year's earlier slices, each less what the year's retirements and transfers took of it.
CKXDeprMethods::KeptSpecialDepr CKXDeprMethods::KeptSpecial(const DeprValueSetItem& s,
                                                            const std::string& key) {
  const CNQCurrency accumulated = s.SpecAccumulated.GetByKey(key);
  const CNQCurrency previous = s.SpecPreviousAuto.GetByKey(key);
  const CNQCurrency whole = accumulated + previous;
  // What retirements and transfers moved of this key (rows stored without a key count here).
  const CNQCurrency moved = s.SpcMoved.WithUnkeyedUnder(key).Of(key);
  // Moved amounts are signed and added: 600 accumulated, 200 from earlier slices and -100 moved
  // leave 700 in all; with -50 moved of the year, 150 remain of the year.
  return {whole + moved, previous + s.SpcMovedOfYear.Of(key)};
}

bool CKXDeprMethods::PlansPool(const DeprValueSetItem& s, const CKXDeprTypesCntr& t,
                               const std::string& key) {
  return t.GetDpMethID() == kMethodSpecial && t.GetDeprTpID() == key && !(s.UY > t.GetspConcP());
}

CNQCurrency CKXDeprMethods::PlanSpecial(DeprValueSetItem& s, const CKXDeprTypesCntr& t) const {
  if (t.GetDpMethID() != kMethodSpecial) return {};
  const std::string key = t.GetDeprTpID();
  s.SpDpKey = key;
  if (s.UY > t.GetspConcP()) return {};
  const int level = t.GetLevelForYear(static_cast<int>(s.UY));
  const CNQCurrency percent = level < 0 ? CNQCurrency() : t.GetMPerc(level);
  const CNQCurrency fm = MethodFloor(s, t);
  const CNQCurrency base = SpecialBasis(s, t);
  const KeptSpecialDepr kept = KeptSpecial(s, key);
  // The level's percentage is for the whole year, so what earlier slices kept comes off: 0.2 of
  // 10000 is 2000, less 500 leaves 1500. A year without a level counts as 0 percent.
  CNQCurrency special = (base * percent).Rounded(2) - kept.ofYear;
  const CNQCurrency maximum = SpecialMaximum(s, t);
  // With 4000 kept and a maximum of 5000, 1500 is cut to 1000. A pool already above its maximum
  // makes the amount negative, which takes the excess back.
  if (special + kept.whole > maximum) special = maximum - kept.whole;
  // No more than the book value after the year's manual depreciation leaves above the floor
  // (nothing where that is at the floor or below it).
  const CNQCurrency book = s.NBVEnd - s.DprManOrd - s.DprManUnp;
  // Book value 900, method floor 0 and special floor 1 cut 1000 to 899. The inner maximum stops a
  // low book value from producing a negative amount, but one that is already negative passes
  // through.
  if (special + fm > book) {
    special = std::min(special, std::max(CNQCurrency(), book - SpecialFloor(s, t)));
  }
  SetSpecial(s, key, special);
  return special;
}

CNQCurrency CKXDeprMethods::SpecialBasis(const DeprValueSetItem& s,
                                         const CKXDeprTypesCntr& t) const {
  return s.APCTotal + s.DprManSpcDec - MethodFloor(s, t);
}

CNQCurrency CKXDeprMethods::SpecialMaximum(const DeprValueSetItem& s,
                                           const CKXDeprTypesCntr& t) const {
  return (SpecialBasis(s, t) * t.GetspMaxPe()).Rounded(2);
}

void CKXDeprMethods::SetSpecial(DeprValueSetItem& s, const std::string& key,
                                const CNQCurrency& special) {
  s.SpDpKey = key;
  s.SpecAccumulated.AddByKey(key, CNQCurrency());
  s.SpecPreviousAuto.AddByKey(key, CNQCurrency());
  s.SpecCurrentAuto.SetByKey(key, special);
}

// A retirement can lower the basis without taking the pool's share (the type was changed to this
// one after it): where the book value then leaves nothing to plan, the pool above its maximum on
// the slice's basis goes back to ordinary depreciation, the book value kept.
CNQCurrency CKXDeprMethods::GiveBackBeyondMaximum(DeprValueSetItem& s,
                                                  const CKXDeprTypesCntr& t) const {
  const std::string key = t.GetDeprTpID();
  if (!PlansPool(s, t, key)) return {};
  const CNQCurrency excess = KeptSpecial(s, key).whole - SpecialMaximum(s, t);
  if (!(excess > CNQCurrency())) return {};
  // With 600 kept against a maximum of 500, the special amount becomes -100 and 100 is returned as
  // ordinary, so the two cancel out in the book value.
  SetSpecial(s, key, -excess);
  return excess;
}

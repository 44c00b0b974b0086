/*
 * Cuts an asset's fiscal year into slices and books the year's line items on them. DeprValuesInit
 * fills the first slice with the opening values, works out its remaining life and splits the year
 * where the life ends. ProcessItems then passes the line items of the year and area to ApplyItem,
 * which picks a handler by their effect on values. Acquisitions, transfers and retirements split
 * the year at their date, while manual depreciation and parameter changes reach all slices
 * present. The set must already hold a slice before items are processed. Remaining life and end of
 * life are each remembered for the last question, in members that const methods change, so one
 * object must not serve two threads at once.
 */
#include "addon/depreciation/depr_slices.h"

#include <optional>

#include "addon/assets/asset_documents.h"
#include "addon/assets/asset_parameters.h"
#include "addon/assets/asset_year_values.h"
#include "addon/assets/transaction_line_items.h"
#include "addon/depreciation/value_date.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/hostdata/host_posting_periods.h"

using HmxUtilities::CboFisYear;

namespace {

// A date can be set and still not be valid, so both are asked before it is calculated with.
bool IsDate(const CNQDateTime& date) { return !date.IsNull() && date.IsValid(); }

// The date comes in by value, here and in AddedDays, so the caller's date is not moved.
CNQDateTime AddedMonths(CNQDateTime date, long months) {
  date.AddMonths(static_cast<int>(months));
  return date;
}

CNQDateTime AddedDays(CNQDateTime date, int days) {
  date.AddDays(days);
  return date;
}

// A credit memo counts as an acquisition: its amount goes into APCNew like the others, with the
// sign it carries.
bool IsAcquisition(long type) {
  return type == kxTrnsAcquisition || type == kxTrnsSubsequentAcquisition ||
         type == kxTrnsCreditMemo;
}
bool IsTransfer(long type) { return type == kxTrnsTransfer || type == kxTrnsPartialTransfer; }
bool IsManual(long type) {
  return type == kxManualOrdinary || type == kxManualUnplanned || type == kxManualSpecial;
}
bool IsParameterChange(long type) {
  return type == kxChangeDeprType || type == kxChangeUseLife || type == kxChangeDprDate;
}

}  // namespace

// The months are added by calendar before days are counted, so month lengths and leap years are in
// the result. With `from` equal to `start` it gives the whole life in days.
long CKXDeprSlices::DaysToMonthsLater(const CNQDateTime& from, const CNQDateTime& start,
                                      long months) {
  return AddedMonths(start, months).GetDateSpanInDays(from);
}

long CKXDeprSlices::DeprValuesInit(CKXDeprValueSet& set, const CKXFixedAssetsCntrParams* params,
                                   const CKXFixedAssetsCntrValuesEx* values) const {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::DeprValuesInit", context_.LogContext,
                                     false);
  if (set.GetCount() == 0) return scope.SetReturnValue(E_FAIL);
  // Only the first slice is set up, and the splits further down come after all its values are in
  // place.
  DeprValueSetItem& s = set.GetItem(set.GetFirstIndex());
  s.AsstNum = context_.AsstNum;
  s.Desc = context_.Desc;
  s.CapDate = context_.CapDate;
  // Missing parameters or values are allowed: the slice then keeps what it holds, and the steps
  // below work with its existing Start and TUL.
  if (params != nullptr) {
    s.Start = params->GetDprDate();
    s.DprTypID = params->GetDprTypID();
    s.DprTypCa = params->GetDprTypCa();
    s.TUL = params->GetUseLife();
    s.UseLifeC = params->GetUseLifeC();
  }
  if (IsDate(s.Start)) s.TUL_Days = EndOfLife(s.Start, s.TUL).GetDateSpanInDays(s.Start);
  if (values != nullptr) {
    s.APCAcc = values->GetAPC();
    // Ordinary and unplanned depreciation are taken as one sum, 300 and 50 as 350. Special
    // depreciation stays apart, under its keys.
    s.DprAcc = values->GetOrDpAcc() + values->GetUnDpAcc();
    s.SpDpKey = values->GetSpDpKey();
    s.SpecAccumulated.SetByKey(values->GetSpDpKey1(), values->GetSpDpAcc1());
    s.SpecAccumulated.SetByKey(values->GetSpDpKey2(), values->GetSpDpAcc2());
    s.SpecAccumulated.SetByKey(values->GetSpDpKey3(), values->GetSpDpAcc3());
  }
  // This needs Start and TUL from above and yields the RL and RL_Days that the split below depends
  // on.
  long result = calcRemainingLife(s);
  // A split is considered only when fewer days of life remain than the year has; otherwise the
  // life does not end in this year.
  if (s.RL_Days < s.YearDays && IsDate(s.Start)) {
    // The dates are copied because splitting changes the set that `s` refers into.
    const CNQDateTime start = s.Start;
    const CNQDateTime to = s.To;
    if (s.From <= start && start <= to) {
      // The life begins within this slice, so all of it is still left in RL. A start on 1 Mar with
      // 6 months ends on 1 Sep and cuts a calendar year there; an end beyond the slice makes no
      // cut.
      const CNQDateTime end = AddedMonths(start, s.RL);
      if (end < to) set.SplitAt(end);
    } else if (start < s.From) {
      // The life began before this slice, so its end is counted from the start with the total
      // life: 48 months from 1 Apr 2020 cut the year 2024 at 1 Apr.
      set.SplitAt(EndOfLife(start, s.TUL));
    }
  }
  // The first slice is fetched anew, since the set may have been split since `s` was taken.
  if (set.GetItem(set.GetFirstIndex()).Start.IsNull()) {
    scope.LogWarning("No depreciation start date specified. Asset=%s, DeprArea=%d.",
                     context_.AsstNum, set.GetItem(set.GetFirstIndex()).DprArID);
    // A missing start date is no failure: the slice stays set up, and the 1 tells the caller that
    // the warning was given.
    result = 1;
  }
  return scope.SetReturnValue(result);
}

const CNQDateTime& CKXDeprSlices::FirstYearDate(const DeprValueSetItem& s) {
  // YearsFrom counts only when it is earlier than Start; without a Start the null date is
  // returned. The result refers into the slice and lives no longer than it does.
  return IsDate(s.YearsFrom) && !s.Start.IsNull() && s.YearsFrom < s.Start ? s.YearsFrom : s.Start;
}

long CKXDeprSlices::calcUsedYears(const DeprValueSetItem& s) {
  // For the year 2024, a first date of 1 Jul 2024 gives 1, one of 1 Feb 2025 gives 0 because the
  // year ends before it, and one of 1 Jul 2023 gives 2.
  const CNQDateTime& first = FirstYearDate(s);
  if (first.IsNull()) return 0;
  if (first == s.YearFrom) return 1;
  if (first < s.YearFrom)
    return UsedYearsBefore(first, s.YearFrom, s.YearFrom.GetDateSpanInMonths(first));
  return first <= s.YearTo ? 1 : 0;
}

// `m` must be the completed months from `first` to `yearFrom`. It is passed in so that
// RemainingLifeOf can hand over the months it has already counted.
long CKXDeprSlices::UsedYearsBefore(const CNQDateTime& first, const CNQDateTime& yearFrom,
                                    long m) {
  // A started month counts: whole months, plus one for a part month; a start on 15 Dec 2022
  // makes 2024 (from 1 Jan) the third year, not the second.
  const bool partMonth = AddedMonths(first, m) != yearFrom;
  // From 15 Dec 2022 to 1 Jan 2024, m is 12: 12 / 12 is 1, the part month adds 1 and the year
  // itself 1, which makes 3. From 1 Jan 2022, m is 24 with no part month, and 2 + 0 + 1 is 3 as
  // well.
  return m / 12 + (m % 12 > 0 || partMonth ? 1 : 0) + 1;
}

CNQDateTime CKXDeprSlices::SourceYearsStart(
    const std::vector<const CKXTransactionLineItemCntr*>& received, long area,
    const CNQDateTime& start) {
  // Without a valid start no transfer can be matched, and the empty date leaves the years to be
  // counted from Start.
  if (!IsDate(start)) return {};
  for (const CKXTransactionLineItemCntr* item : received) {
    if (item == nullptr || item->GetCanceled() || item->GetDprArID() != area) continue;
    // The transfer that brought the asset in is known by its date: it must fall on the day on
    // which depreciation starts here, whatever the time of day.
    if (!IsTransfer(item->GetTrnsID()) || item->GetRetirDat().DateOnly() != start.DateOnly())
      continue;
    // Only an earlier start of the source is of use; otherwise the search goes on, and the first
    // item that fits wins.
    const CNQDateTime source = item->GetDprDate();
    if (IsDate(source) && source < start) return source;
  }
  return {};
}

void CKXDeprSlices::TakeSourceYears(const std::vector<const CKXTransactionLineItemCntr*>& received,
                                    long area, CKXDeprValueSet& set) {
  if (set.GetCount() == 0) return;
  const CNQDateTime from =
      SourceYearsStart(received, area, set.GetItem(set.GetFirstIndex()).Start);
  // All slices get the same date, and an empty one clears what they held. The search uses the
  // Start of the first slice, so that must be set before; calcRemainingLife compares YearsFrom and
  // counts the years anew after a change.
  for (int i = 0; i < set.GetCount(); ++i) set.GetItem(i).YearsFrom = from;
}

CNQDateTime CKXDeprSlices::EndOfLife(const CNQDateTime& start, long months) const {
  // One remembered answer is enough for setting up a slice, where the same start and life are
  // asked for several times. The date is returned by value, so a later question does not change it
  // in the caller's hands.
  EndOfLifeMemo& last = end_of_life_;
  if (!last.Valid || last.Start != start || last.Months != months)
    last = {.Valid = true, .Start = start, .Months = months, .End = AddedMonths(start, months)};
  return last.End;
}

long CKXDeprSlices::calcRemainingLife(DeprValueSetItem& s) const {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::calcRemainingLife", context_.LogContext,
                                     false);
  // A year asks for its first slice twice (its values set up, then planned): the second is
  // answered from the first.
  RemainingLife& last = remaining_life_;
  // The comparison covers each field that RemainingLifeOf and calcUsedYears read. A new input
  // there must be added here too, or an outdated answer would be given.
  if (!last.Valid || last.From != s.From || last.Start != s.Start ||
      last.YearsFrom != s.YearsFrom || last.TUL != s.TUL || last.YearFrom != s.YearFrom ||
      last.YearTo != s.YearTo) {
    last = RemainingLifeOf(s);
  }
  // The message is logged here and not where the life is calculated, so it also appears when the
  // answer is remembered.
  if (last.UsedUp) scope.LogInfo("Remaining Lif is 0");
  s.RL = last.RL;
  s.UY = last.UY;
  // Without a start date there is no end to count days to, and RL_Days keeps its value unless no
  // months are left.
  if (!s.Start.IsNull()) s.RL_Days = last.RL_Days;
  if (s.RL == 0) s.RL_Days = 0;
  return scope.SetReturnValue(S_OK);
}

CKXDeprSlices::RemainingLife CKXDeprSlices::RemainingLifeOf(const DeprValueSetItem& s) const {
  // The inputs are stored beside the result, because calcRemainingLife compares them on the next
  // call.
  RemainingLife life{.Valid = true,
                     .From = s.From,
                     .Start = s.Start,
                     .YearsFrom = s.YearsFrom,
                     .TUL = s.TUL,
                     .YearFrom = s.YearFrom,
                     .YearTo = s.YearTo};
  CNQDateTime reference = s.From;
  if (s.Start.IsNull()) {
    // Without a start date nothing can have been used, so the whole life remains and no days are
    // worked out.
    life.RL = s.TUL;
  } else if (s.From < s.Start) {
    life.RL = s.TUL;
    // Before the start nothing is used up, and the days are counted from the start instead of the
    // slice's first day.
    reference = s.Start;
  } else {
    // Completed months only: a started month is not used up.
    const long m = s.From.GetDateSpanInMonths(s.Start);
    // With a life of 36 months, m = 15 leaves 21. At m = 36 nothing is left, but the life is not
    // yet marked as used up; m = 37 marks it, and RL is held at 0 instead of -1.
    life.UsedUp = m > s.TUL;
    life.RL = life.UsedUp ? 0 : s.TUL - m;
    // From the year's first day the months to it are those just counted.
    life.UY = s.From == s.YearFrom && FirstYearDate(s) == s.Start && s.Start < s.YearFrom
                  ? UsedYearsBefore(s.Start, s.YearFrom, m)
                  : calcUsedYears(s);
  }
  // For a used-up life the reference lies past the end, and calcRemainingLife puts 0 in place of
  // this figure.
  if (!s.Start.IsNull()) life.RL_Days = EndOfLife(s.Start, s.TUL).GetDateSpanInDays(reference);
  return life;
}

long CKXDeprSlices::ProcessItems(Pass pass,
                                 const std::vector<const CKXTransactionLineItemCntr*>& items,
                                 const CKXDeprTypesCntr& type, const CboFisYear& year, long area,
                                 CKXDeprValueSet& set) const {
  // Items are applied in the order of the list. The result of a single item is not passed on: its
  // handler logs the problem, the next item follows, and the call returns S_OK.
  for (const CKXTransactionLineItemCntr* item : items) {
    if (item == nullptr || item->GetCanceled()) continue;
    if (item->GetFisYear() != year.GetCategory() || item->GetDprArID() != area) continue;
    ApplyItem(pass, *item, type, year, set);
  }
  return S_OK;
}

HRESULT CKXDeprSlices::ApplyItem(Pass pass, const CKXTransactionLineItemCntr& item,
                                 const CKXDeprTypesCntr& type, const CboFisYear& year,
                                 CKXDeprValueSet& set) const {
  const long id = item.GetTrnsID();
  const std::optional<KXTransactionType> trns = KXTransactionTypeOf(id);
  // This pass takes transfers only and books them through the acquisition handler, as the
  // receiving side. In the other passes a transfer goes to DeprValuesProcessTransfer, the giving
  // side.
  if (pass == Pass::kTransfers) {
    const bool transfer = trns && KXValueEffectOf(*trns) == KXValueEffect::kTransfer;
    return transfer ? DeprValuesProcessAcquisition(item, type, year, set) : S_OK;
  }
  if (trns) {
    switch (KXValueEffectOf(*trns)) {
      case KXValueEffect::kAcquisition:
        return DeprValuesProcessAcquisition(item, type, year, set);
      case KXValueEffect::kRetirement:
        return DeprValuesProcessRetirement(item, year, set);
      case KXValueEffect::kTransfer:
        return DeprValuesProcessTransfer(item, year, set);
      case KXValueEffect::kManualOrdinary:
      case KXValueEffect::kManualUnplanned:
      case KXValueEffect::kManualSpecial:
        return DeprValuesProcessManualDepr(item, set);
      case KXValueEffect::kParameterChange:
        // Parameter changes are applied in the posted pass alone; in another pass they end in the
        // debug message below.
        if (pass == Pass::kPosted) return DeprValuesProcessChngParams(item, set);
        break;
      case KXValueEffect::kWriteUpAPC:
      case KXValueEffect::kNone:
        break;
    }
  }
  // Only items that no handler took come this far. Nothing is booked for them, and they do not
  // count as a failure.
  CLogBase<CReturnValue<void>> scope("CKXDeprCalculator::ProcessItems", context_.LogContext, false);
  if (trns) {
    scope.LogDbg0("Uncovered transaction type: %s", std::to_string(id));
  } else {
    KXTransactionTypeOf(id, scope);
  }
  return S_OK;
}

int CKXDeprSlices::SplitOrLog(CKXDeprValueSet& set, const CNQDateTime& date,
                              const CLogScope& scope) const {
  // The index returned is that of the slice to book on; a negative one means that the date could
  // not be split at, and callers turn it into E_FAIL.
  const int i = set.SplitAt(date);
  if (i < 0) {
    scope.LogError("Split of fiscal year failed! DueDate=%s.", date.GetDateAsBSTR_ISO8601());
  }
  return i;
}

HRESULT CKXDeprSlices::DeprValuesProcessAcquisition(const CKXTransactionLineItemCntr& item,
                                                    const CKXDeprTypesCntr& type,
                                                    const CboFisYear& year,
                                                    CKXDeprValueSet& set) const {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::DeprValuesProcessAcquisition",
                                     context_.LogContext, false);
  const long trns = item.GetTrnsID();
  // Transfers are accepted beside acquisitions because the receiving side of a transfer is booked
  // here.
  if (!IsAcquisition(trns) && !IsTransfer(trns)) {
    scope.LogDbg0("Invalid transaction type!");
    return scope.SetReturnValue(E_FAIL);
  }
  // This refers into the set and is used only before the split, which changes the set.
  const DeprValueSetItem& first = set.GetItem(set.GetFirstIndex());
  CNQDateTime due =
      KXAcquisitionDueDate(item, type, year, {first.Start, context_.CapDate, context_.DeprCalc});
  if (due.IsNull()) {
    scope.LogError("Invalid due date! Document No: %s", item.GetDocNum());
    return scope.SetReturnValue(E_FAIL);
  }
  // The warning itself changes nothing; the date that counts comes from KXCountedValueDate, which
  // is given the start date as well.
  if (due < first.Start) {
    scope.LogWarning(
        "Due date %s is before depreciation start date %s. Due date has been overwritten.",
        due.GetDateAsBSTR_ISO8601(), first.Start.GetDateAsBSTR_ISO8601());
  }
  due = KXCountedValueDate(due, item, year, first.Start);
  const int i = SplitOrLog(set, due, scope);
  if (i < 0) return scope.SetReturnValue(E_FAIL);
  DeprValueSetItem& s = set.GetItem(i);
  if (IsTransfer(trns)) {
    // The signs are turned for the receiving side: a line item with an APC of -1000 adds 1000 here
    // and -1000 in DeprValuesProcessTransfer, so one side gains what the other gives up.
    s.APCAccTrns += -item.GetAPC();
    s.DprAccTrns += -item.GetOrDp();
    s.DprUnpTrns += -item.GetUnDp();
    s.SpcMoved.Add(CKXSpecialDepreciation::OfLineItem(item).Negated());
  } else {
    s.APCNew += item.GetAPC();
  }
  return scope.SetReturnValue(S_OK);
}

HRESULT CKXDeprSlices::DeprValuesProcessRetirement(const CKXTransactionLineItemCntr& item,
                                                   const CboFisYear& year,
                                                   CKXDeprValueSet& set) const {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::DeprValuesProcessRetirement",
                                     context_.LogContext, false);
  // The asset depreciates up to the retirement date and leaves from the next day on.
  const CNQDateTime due = AddedDays(item.GetRetirDat(), 1);
  // Retirements that do not touch this year are passed over without failure. In a year from 1 Jan
  // 2024, one of 31 Dec 2023 still counts, since it takes effect on 1 Jan, while one of 30 Dec
  // does not.
  if (due < year.GetStartDate() || item.GetRetirDat() > year.GetEndDate()) {
    return scope.SetReturnValue(S_OK);
  }
  // This becomes the slice that holds the retirement date, the last one in which the asset still
  // depreciates; -1 means that the set has none.
  int before = -1;
  if (due > year.GetEndDate()) {
    // On the year's last day: no slice of the year starts the next day, so the slice that ends
    // the year retires it at its end.
    before = set.FindContaining(item.GetRetirDat());
    if (before < 0) {
      scope.LogError("No slice of the year holds the retirement date %s.",
                     item.GetRetirDat().GetDateAsBSTR_ISO8601());
      return scope.SetReturnValue(E_FAIL);
    }
    DeprValueSetItem& s = set.GetItem(before);
    s.APCEndRetm += item.GetAPC();
    s.DprEndRetm += item.GetOrDp();
    s.DprUnpEndRetm += item.GetUnDp();
    s.SpcEndRetm.Add(CKXSpecialDepreciation::OfLineItem(item));
  } else {
    // A retirement on 30 Jun splits at 1 Jul: the slice from 1 Jul carries the amounts that leave,
    // and the one up to 30 Jun is marked below.
    const int i = SplitOrLog(set, due, scope);
    if (i < 0) return scope.SetReturnValue(E_FAIL);
    DeprValueSetItem& s = set.GetItem(i);
    s.APCAccRetm += item.GetAPC();
    s.DprAccRetm += item.GetOrDp();
    s.DprUnpRetm += item.GetUnDp();
    s.SpcMoved.Add(CKXSpecialDepreciation::OfLineItem(item));
    // At index 0 the asset leaves with the first slice, and no earlier slice is there to mark.
    // Otherwise the slice is looked up again by date, after the split.
    if (i > 0) before = set.FindContaining(item.GetRetirDat());
  }
  if (before >= 0) MarkRetired(item, set.GetItem(before));
  return scope.SetReturnValue(S_OK);
}

// A total retirement plans the slice down to what all retirements of its date take, a partial
// one among them included.
void CKXDeprSlices::MarkRetired(const CKXTransactionLineItemCntr& item, DeprValueSetItem& before) {
  // The net book value that leaves, from amounts that carry the sign of a removal: an APC of -1000
  // and an OrDp of -400 give 1000 - 400 = 600.
  const CNQCurrency retired = CNQCurrency() - item.GetAPC() + item.GetOrDp() + item.GetUnDp() +
                              CKXSpecialDepreciation::OfLineItem(item).Total();
  const long trns = item.GetTrnsID();
  if (trns == kxTrnsRetirementSale || trns == kxTrnsScrapping) {
    before.RetmTotal = true;
    before.RetmTotalNBV = retired;
  } else {
    before.RetmPart = true;
    // Partial retirements of the same slice add up, 200 and 300 to 500, and are kept apart from
    // the value of a total one.
    before.RetmPartNBV += retired;
  }
}

HRESULT CKXDeprSlices::DeprValuesProcessTransfer(const CKXTransactionLineItemCntr& item,
                                                 const CboFisYear& year,
                                                 CKXDeprValueSet& set) const {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::DeprValuesProcessTransfer",
                                     context_.LogContext, false);
  // A transfer takes effect on its date itself, not on the day after as a retirement does. One
  // outside the year is passed over without failure.
  const CNQDateTime due = item.GetRetirDat();
  if (!year.ContainsDate(due)) return scope.SetReturnValue(S_OK);
  const int i = SplitOrLog(set, due, scope);
  if (i < 0) return scope.SetReturnValue(E_FAIL);
  DeprValueSetItem& s = set.GetItem(i);
  s.APCAccTrns += item.GetAPC();
  s.DprAccTrns += item.GetOrDp();
  s.DprUnpTrns += item.GetUnDp();
  s.SpcMoved.Add(CKXSpecialDepreciation::OfLineItem(item));
  return scope.SetReturnValue(S_OK);
}

HRESULT CKXDeprSlices::DeprValuesProcessManualDepr(const CKXTransactionLineItemCntr& item,
                                                   CKXDeprValueSet& set) const {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::DeprValuesProcessManualDepr",
                                     context_.LogContext, false);
  const long trns = item.GetTrnsID();
  if (!IsManual(trns)) {
    scope.LogError("Unknown transaction type %d!", trns);
    return scope.SetReturnValue(S_OK);
  }
  bool decreasesBasis = false;
  if (trns == kxManualSpecial) {
    // SecondType may be unset or find no type; the special amount then counts as one that does not
    // reduce the basis and goes to DprManSpc.
    const CKXDeprTypesCntr* type =
        context_.SecondType ? context_.SecondType(item.GetDprTypID()) : nullptr;
    decreasesBasis = type != nullptr && type->GetmaDecBa();
  }
  // Each slice present gets the full amount, not a share: 100 on a year of two slices puts 100 on
  // both, so adding them up over the slices would count it twice.
  for (int i = 0; i < set.GetCount(); ++i) {
    DeprValueSetItem& s = set.GetItem(i);
    if (trns == kxManualOrdinary) {
      s.DprManOrd += item.GetOrDp();
    } else if (trns == kxManualUnplanned) {
      s.DprManUnp += item.GetUnDp();
    } else {
      (decreasesBasis ? s.DprManSpcDec : s.DprManSpc) += item.GetSpDp();
      s.SpecCurrentManual.AddByKey(item.GetSpDpKey(), item.GetSpDp());
      // The zero changes no total; it hands the key to SpecAccumulated too, next to the current
      // amount.
      s.SpecAccumulated.AddByKey(item.GetSpDpKey(), CNQCurrency());
    }
  }
  return scope.SetReturnValue(S_OK);
}

HRESULT CKXDeprSlices::DeprValuesProcessChngParams(const CKXTransactionLineItemCntr& item,
                                                   CKXDeprValueSet& set) const {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::DeprValuesProcessChngParams",
                                     context_.LogContext, false);
  const long trns = item.GetTrnsID();
  if (!IsParameterChange(trns)) {
    scope.LogError("Unknown transaction type %d!", trns);
    return scope.SetReturnValue(S_OK);
  }
  // A change applies to all slices present, without a split at a date.
  for (int i = 0; i < set.GetCount(); ++i) {
    DeprValueSetItem& s = set.GetItem(i);
    if (trns == kxChangeDeprType) {
      s.DprTypID = item.GetDprTypID();
      s.DprTypCa = item.GetDprTypID();
    } else if (trns == kxChangeUseLife) {
      s.TULNew = item.GetUseLife();
      // A changed useful life moves the one in use only where one is in use.
      if (s.UseLifeC > 0) s.UseLifeC += s.TULNew - s.TUL;
      // TUL is replaced only after UseLifeC has been moved by the difference. With TUL 60,
      // UseLifeC 48 and a new life of 72, UseLifeC becomes 60; in the other order the difference
      // would be 0.
      s.TUL = item.GetUseLife();
      s.TUL_Days = IsDate(s.Start) ? DaysToMonthsLater(s.Start, s.Start, s.TUL) : 0;
      // The remaining life belonged to the old useful life and is dropped. The next
      // calcRemainingLife sees the new TUL and works it out again.
      s.RL = 0;
      s.RL_Days = 0;
    } else {
      s.Start = item.GetDprDate();
    }
  }
  return scope.SetReturnValue(S_OK);
}

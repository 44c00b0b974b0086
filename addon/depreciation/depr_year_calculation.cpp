#include "addon/depreciation/depr_year_calculation.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "framework/log.h"
#include "platform/hresult.h"

CKXDeprYearCalculation::CKXDeprYearCalculation(const CKXDeprMethods& methods,
                                               const CKXDeprSlices& slices,
                                               KXDeprYearContext context)
    : methods_(methods), slices_(slices), context_(std::move(context)) {}

long CKXDeprYearCalculation::calcDepreciation(CKXDeprValueSet& set) {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::calcDepreciation",
                                     methods_.GetContext().LogContext, false);
  Running running;
  long result = S_OK;
  const SliceAmounts kept = KeptForLaterItems(set);
  const SliceMoves taken = TakenByLaterItems(set);
  for (int i = set.GetFirstIndex(); i >= 0; i = set.GetNextIndex(i)) {
    DeprValueSetItem& s = set.GetItem(i);
    matrix_.Reset();
    TakeOfYear(s, running);
    TakeRunning(s, running);
    const CKXDeprTypesCntr* type = TypeOf(s);
    if (type == nullptr) {
      scope.LogError("Asset=%s; Depreciation type %s not found!\n", s.AsstNum,
                     s.DprTypCa.empty() ? s.DprTypID : s.DprTypCa);
      return scope.SetReturnValue(E_FAIL);
    }
    // The calculator keeps its types in place while it lives: the methods' look-ups of
    // other types leave this one as it is.
    const CKXDeprTypesCntr& current = *type;
    CheckValidity(s, current);
    if (s.TULNew != 0) {
      s.TUL = s.TULNew;
      s.TUL_Days = CKXDeprSlices::DaysToMonthsLater(s.Start, s.Start, s.TUL);
    }
    result = slices_.calcRemainingLife(s);
    LoadMatrix(s);
    PlanSlice(s, current, kept[i], taken[i]);
    RetireAtEnd(s);
    KeepRunning(s, running);
  }
  return scope.SetReturnValue(result);
}

void CKXDeprYearCalculation::TakeOfYear(DeprValueSetItem& s, Running& running) {
  s.SpcMovedOfYear = CKXSpecialDepreciation();
  for (const CKXSpecialDepreciation::Entry& planned : running.Special.Entries()) {
    const std::string& key = planned.key;
    const CNQCurrency own = s.SpcMoved.WithUnkeyedUnder(key).Of(key);
    const CNQCurrency ofYear = planned.amount + running.SpecialTakenOfYear.Of(key);
    const CNQCurrency pool = s.SpecAccumulated.GetByKey(key) + planned.amount +
                             running.SpcMoved.WithUnkeyedUnder(key).Of(key);
    if (own < CNQCurrency() && ofYear > CNQCurrency() && pool > CNQCurrency()) {
      const CNQCurrency taken = std::max(own, CNQCurrency() - pool);
      running.SpecialTakenOfYear.Add(key, CNQCurrency::MulDiv(taken, ofYear, pool, 2));
    }
    s.SpcMovedOfYear.Add(key, running.SpecialTakenOfYear.Of(key));
  }
}

void CKXDeprYearCalculation::TakeRunning(DeprValueSetItem& s, const Running& running) {
  if (!running.Start.IsNull() && running.Start.IsValid()) s.Start = running.Start;
  s.APCNew += running.APCNew;
  s.APCAccRetm += running.APCAccRetm;
  s.DprAccRetm += running.DprAccRetm;
  s.DprUnpRetm += running.DprUnpRetm;
  s.SpcMoved.Add(running.SpcMoved);
  s.APCAccTrns += running.APCAccTrns;
  s.DprAccTrns += running.DprAccTrns;
  s.DprUnpTrns += running.DprUnpTrns;
  s.DprPlanPrv = running.Plan;
  for (const CKXSpecialDepreciation::Entry& entry : running.Special.Entries())
    s.SpecPreviousAuto.AddByKey(entry.key, entry.amount);
}

void CKXDeprYearCalculation::KeepRunning(const DeprValueSetItem& s, Running& running) {
  running.Start = s.Start;
  running.APCNew = s.APCNew;
  running.APCAccRetm = s.APCAccRetm;
  running.DprAccRetm = s.DprAccRetm;
  running.DprUnpRetm = s.DprUnpRetm;
  running.SpcMoved = s.SpcMoved;
  running.APCAccTrns = s.APCAccTrns;
  running.DprAccTrns = s.DprAccTrns;
  running.DprUnpTrns = s.DprUnpTrns;
  running.Plan += s.DprPlan;
  // Each pool the slice planned, and its key where it planned nothing (its book value at the
  // floor).
  if (!s.SpDpKey.empty()) running.Special.Add(s.SpDpKey, CNQCurrency());
  for (int n = 1; n <= CKXSpecialDepreciation::kStoredSlots; ++n) {
    const std::string& key = s.SpecCurrentAuto.GetKey(n);
    if (!key.empty()) running.Special.Add(key, s.SpecCurrentAuto.GetByKey(key));
  }
}

const CKXDeprTypesCntr* CKXDeprYearCalculation::TypeOf(const DeprValueSetItem& s) const {
  if (!context_.DeprType) return nullptr;
  if (s.DprTypCa.empty()) return context_.DeprType(s.DprTypID, std::string());
  return context_.DeprType(s.DprTypCa, s.DprTypID);
}

void CKXDeprYearCalculation::CheckValidity(const DeprValueSetItem& s,
                                           const CKXDeprTypesCntr& type) const {
  if (type.IsValidFor(s.From, s.To)) return;
  CLogBase<CReturnValue<void>> scope("CKXDeprCalculator::calcDepreciation",
                                     methods_.GetContext().LogContext, false);
  scope.LogError("Asset=%s; DeprType %s is not valid for period %s - %s!\n", s.AsstNum,
                 type.GetDprTypID(), s.From.GetDateAsBSTR_ISO8601(), s.To.GetDateAsBSTR_ISO8601());
  if (context_.InvalidType) context_.InvalidType(type.GetDprTypID(), s.From, s.To);
}

void CKXDeprYearCalculation::LoadMatrix(DeprValueSetItem& s) {
  matrix_.SetAPCBeginOfYear(s.APCAcc);
  matrix_.SetAPCOnAcquisition(s.APCNew);
  matrix_.SetAPCOnRetirement(s.APCAccRetm + s.APCNewRetm);
  matrix_.SetAPCOnTransfer(s.APCAccTrns + s.APCNewTrns);
  matrix_.SetOrdDeprAccBegin(s.DprAcc);
  matrix_.SetSpecDeprAccBegin(s.SpecAccumulated.GetTotal());
  matrix_.SetOrdDeprOnRetirement(s.DprAccRetm + s.DprNewRetm);
  matrix_.SetUnpDeprOnRetirement(s.DprUnpRetm);
  matrix_.SetOrdDeprOnTransfer(s.DprAccTrns + s.DprNewTrns);
  matrix_.SetUnpDeprOnTransfer(s.DprUnpTrns);
  matrix_.SetSpecDeprOfYear(s.DprManSpc + s.SpecPreviousAuto.GetTotal() + s.SpcMoved.Total());
  matrix_.SetOrdDeprOfYear(s.DprPlanPrv);
  matrix_.ComputeBookValues();
  s.NBVBegin = matrix_.GetNBVBeginOfYear();
  ReadMatrix(s);
}

void CKXDeprYearCalculation::ReadMatrix(DeprValueSetItem& s) const {
  s.NBVEnd = matrix_.GetNBVEndOfYear();
  s.APCTotal = matrix_.GetAPCEndOfYear();
}

namespace {

// What the slice's own line items change of the book value at its start: acquisitions add,
// retirements and transfers out take (the values as posted), transfers in add.
CNQCurrency OwnBookValueChange(const DeprValueSetItem& s) {
  return s.APCNew + s.APCAccRetm - s.DprAccRetm - s.DprUnpRetm - s.SpcMoved.Total() +
         s.APCAccTrns - s.DprAccTrns - s.DprUnpTrns;
}

// What a retirement on the year's last day takes of the book value at the slice's end.
CNQCurrency EndBookValueChange(const DeprValueSetItem& s) {
  return s.APCEndRetm - s.DprEndRetm - s.DprUnpEndRetm - s.SpcEndRetm.Total();
}

// The book value the asset keeps at the slice's end after the manual depreciation, when the
// line items after it take `later` (at least the retirements of the next day).
CNQCurrency KeptBookValue(const DeprValueSetItem& s, const CNQCurrency& later) {
  const CNQCurrency nextDay = s.RetmTotalNBV + s.RetmPartNBV;
  return s.NBVEnd - std::max(nextDay, later) - s.DprManOrd - s.DprManUnp;
}

}  // namespace

// The set's slice indexes in the order of their dates; how many.
std::size_t CKXDeprYearCalculation::SliceOrder(const CKXDeprValueSet& set,
                                               TKXFewOrMany<int>& order) {
  const auto count = static_cast<std::size_t>(set.GetCount());
  std::size_t ordered = 0;
  for (int i = set.GetFirstIndex(); i >= 0 && ordered < count; i = set.GetNextIndex(i))
    order[ordered++] = i;
  return ordered;
}

// Walked back from the year's end: what slice i's end must keep is the deepest the items of the
// following slices take the book value below it, each slice's own change counted at its start
// (a later acquisition pays for a retirement after it), a retirement on the year's last day at
// the end of the slice that ends the year. None of the year's items may find less
// than it takes.
CKXDeprYearCalculation::SliceAmounts CKXDeprYearCalculation::KeptForLaterItems(
    const CKXDeprValueSet& set) {
  const auto count = static_cast<std::size_t>(set.GetCount());
  TKXFewOrMany<int> order(count);
  std::size_t ordered = SliceOrder(set, order);
  SliceAmounts kept(count);
  CNQCurrency needed;
  while (ordered > 0) {
    const int at = order[--ordered];
    needed = std::max(CNQCurrency(), needed - EndBookValueChange(set.GetItem(at)));
    kept[static_cast<std::size_t>(at)] = needed;
    // The first slice's own change concerns no slice before it.
    if (ordered > 0) needed = std::max(CNQCurrency(), needed - OwnBookValueChange(set.GetItem(at)));
  }
  return kept;
}

// A total retirement plans the book value down to what the retirements of its date take (a
// partial one of that date included); any other slice plans no more than leaves what the
// year's later line items take (the retirements of the next day at least); the plan enters the
// range once, with every other plan, below.
void CKXDeprYearCalculation::PlanSlice(DeprValueSetItem& s, const CKXDeprTypesCntr& type,
                                       const CNQCurrency& later,
                                       const CKXSpecialDepreciation& taken) {
  const bool started = !s.Start.IsNull() && s.Start.IsValid() && !(s.Start > s.To);
  // Whether the method saw the acquisitions lowered by a special depreciation.
  bool lowered = false;
  if (!started || s.APCTotal.IsZero()) {
    s.DprPlan = CNQCurrency();
    // A retired asset's book value counts the manual special depreciation that lowered its
    // basis, as the retirement took it.
    if (started) lowered = LowerBasis(s);
  } else if (s.RetmTotal) {
    // The special depreciation the retirement took is planned beside the ordinary (none where
    // the book value left the method nothing to plan, as before the retirement); the manual
    // special depreciation that lowers the basis is in what the retirement took already.
    lowered = LowerBasis(s);
    if (methods_.LeavesAnythingToPlan(s, type)) methods_.PlanSpecial(s, type);
    KeepMovedSpecial(s, type, taken);
    // The special depreciation takes no more than the book value the retirements leave, so that
    // the ordinary beside it is not planned below nothing to make room for it.
    const CNQCurrency kept = KeptBookValue(s, CNQCurrency());
    KeepFromSpecial(s, kept);
    s.DprPlan = kept - s.SpecCurrentAuto.GetTotal();
  } else {
    lowered = LowerBasis(s);
    s.Days = s.To.GetDayCountFrom(s.From);
    s.DprPlan = methods_.calcOrdDepr(s, type);
    KeepMovedSpecial(s, type, taken);
    if (s.RetmPart || later > CNQCurrency()) {
      // What is kept is kept from the slice's special depreciation first, then beside it.
      const CNQCurrency kept = KeptBookValue(s, later);
      KeepFromSpecial(s, kept);
      s.DprPlan =
          std::max(CNQCurrency(), std::min(s.DprPlan, kept - s.SpecCurrentAuto.GetTotal()));
    }
  }
  const CNQCurrency unplanned = s.DprManOrd + s.DprManUnp;
  const CNQCurrency special = s.SpecCurrentAuto.GetTotal();
  if (!lowered) {
    // The matrix holds the values of its inputs (the unplanned depreciation of the range is 0
    // still): the plan and the rest of the range's depreciation are added to them.
    matrix_.AddDeprOfRange(s.DprPlan, unplanned, special);
  } else {
    matrix_.SetAPCOnAcquisition(matrix_.GetAPCOnAcquisition() + s.DprManSpcDec);
    matrix_.AddOrdDeprOfYear(s.DprPlan);
    matrix_.SetUnpDeprOfYear(unplanned);
    matrix_.SetSpecDeprOfYear(matrix_.GetSpecDeprOfYear() + s.DprManSpcDec + special);
    matrix_.ComputeBookValues();
  }
  ReadMatrix(s);
}

bool CKXDeprYearCalculation::LowerBasis(DeprValueSetItem& s) {
  if (s.DprManSpcDec.IsZero()) return false;
  matrix_.SetAPCOnAcquisition(matrix_.GetAPCOnAcquisition() - s.DprManSpcDec);
  matrix_.ComputeBookValues();
  ReadMatrix(s);
  return true;
}

// The slice's special depreciation takes no more than the book value it must keep leaves.
void CKXDeprYearCalculation::KeepFromSpecial(DeprValueSetItem& s, const CNQCurrency& kept) {
  if (s.SpDpKey.empty()) return;
  const CNQCurrency most = std::max(CNQCurrency(), kept);
  if (s.SpecCurrentAuto.GetByKey(s.SpDpKey) > most) s.SpecCurrentAuto.SetByKey(s.SpDpKey, most);
}

// Of each pool, the deepest the year's retirements and transfers have taken it by the end of a
// slice (a retirement on the year's last day at the end of its slice), less what the pieces
// kept hold of the pool's start of the year: by slice index, the deepest of the slice and of
// every later one. A pool kept at that depth gives back at most what the kept pieces hold of
// the year.
CKXDeprYearCalculation::SliceMoves CKXDeprYearCalculation::TakenByLaterItems(
    const CKXDeprValueSet& set) {
  const auto count = static_cast<std::size_t>(set.GetCount());
  TKXFewOrMany<int> order(count);
  std::size_t ordered = SliceOrder(set, order);
  SliceMoves taken(count);
  if (ordered == 0) return taken;
  CKXSpecialDepreciation byNow;
  KeptShare share{set.GetItem(order[0]).APCAcc};
  for (std::size_t n = 0; n < ordered; ++n) {
    const DeprValueSetItem& s = set.GetItem(order[n]);
    byNow.Add(s.SpcMoved);
    byNow.Add(s.SpcEndRetm);
    share.Take(s);
    CKXSpecialDepreciation& at = taken[static_cast<std::size_t>(order[n])];
    at = byNow;
    if (share.Whole()) continue;
    for (const CKXSpecialDepreciation::Entry& moved : byNow.Entries()) {
      at.Add(moved.key, CNQCurrency() - share.Of(s.SpecAccumulated.GetByKey(moved.key)));
    }
  }
  CKXSpecialDepreciation deepest;
  while (ordered > 0) {
    CKXSpecialDepreciation& at = taken[static_cast<std::size_t>(order[--ordered])];
    for (const CKXSpecialDepreciation::Entry& entry : at.Entries()) {
      const CNQCurrency further = std::min(CNQCurrency(), entry.amount) - deepest.Of(entry.key);
      if (further < CNQCurrency()) deepest.Add(entry.key, further);
    }
    at = deepest;
  }
  return taken;
}

// The slice's own acquisitions and incoming transfers come before its retirements and outgoing
// transfers; a retirement on the year's last day comes at its end.
void CKXDeprYearCalculation::KeptShare::Take(const DeprValueSetItem& s) {
  const CNQCurrency transfers = s.APCAccTrns + s.APCNewTrns;
  const CNQCurrency in = s.APCNew + std::max(CNQCurrency(), transfers);
  const CNQCurrency out = s.APCAccRetm + s.APCNewRetm + std::min(CNQCurrency(), transfers);
  Leave(in, out);
  Leave(CNQCurrency(), s.APCEndRetm);
}

void CKXDeprYearCalculation::KeptShare::Leave(const CNQCurrency& in, const CNQCurrency& out) {
  apc_ += in;
  if (out < CNQCurrency() && apc_ > CNQCurrency())
    steps_.push_back({std::max(CNQCurrency(), apc_ + out), apc_});
  apc_ += out;
}

// Rounded down to the cent: no more than the kept pieces' share, which a retirement's own share
// (rounded to the cent) leaves at least.
CNQCurrency CKXDeprYearCalculation::KeptShare::Of(const CNQCurrency& pool) const {
  CNQCurrency exact = pool;
  for (const auto& [left, before] : steps_) exact = CNQCurrency::MulDiv(exact, left, before, 6);
  CNQCurrency rounded = exact.Rounded(2);
  if (rounded > exact) rounded -= CNQCurrency("0.01");
  return rounded;
}

// What the year's retirements and transfers take of a pool stays planned by the time they take it
// when the slice's type plans no special depreciation of it (its type changed after a
// retirement): the pool ends no slice below what the kept pieces hold of its start of the year,
// rather than giving back the share that left with the retired part. A type that plans the pool
// plans it in its own time (a later slice's plan counts for a retirement in that slice), also
// where the slice's book value leaves it nothing to plan. A slice stores the plan of one pool
// only: the moved pool's where it plans none of its own.
void CKXDeprYearCalculation::KeepMovedSpecial(DeprValueSetItem& s, const CKXDeprTypesCntr& type,
                                              const CKXSpecialDepreciation& taken) {
  for (const CKXSpecialDepreciation::Entry& moved : taken.Entries()) {
    if (moved.key.empty() || CKXDeprMethods::PlansPool(s, type, moved.key)) continue;
    const bool ownPool = s.SpDpKey.empty() || s.SpDpKey == moved.key ||
                         (s.SpecCurrentAuto.GetByKey(s.SpDpKey).IsZero() &&
                          !CKXDeprMethods::PlansPool(s, type, s.SpDpKey));
    if (!ownPool) continue;
    const CNQCurrency pool = s.SpecAccumulated.GetByKey(moved.key) +
                             s.SpecPreviousAuto.GetByKey(moved.key) +
                             s.SpecCurrentManual.GetByKey(moved.key) +
                             s.SpecCurrentAuto.GetByKey(moved.key) + moved.amount;
    if (!(pool < CNQCurrency())) continue;
    s.SpDpKey = moved.key;
    s.SpecCurrentAuto.SetByKey(moved.key, s.SpecCurrentAuto.GetByKey(moved.key) - pool);
  }
}

void CKXDeprYearCalculation::RetireAtEnd(DeprValueSetItem& s) {
  if (s.APCEndRetm.IsZero() && s.DprEndRetm.IsZero() && s.DprUnpEndRetm.IsZero() &&
      s.SpcEndRetm.IsZero()) {
    return;
  }
  // From here on the slice's retirement amounts hold it with the others (the next year's
  // opening values are taken from them).
  s.APCAccRetm += std::exchange(s.APCEndRetm, CNQCurrency());
  s.DprAccRetm += std::exchange(s.DprEndRetm, CNQCurrency());
  s.DprUnpRetm += std::exchange(s.DprUnpEndRetm, CNQCurrency());
  const CNQCurrency special = s.SpcEndRetm.Total();
  s.SpcMoved.Add(std::exchange(s.SpcEndRetm, CKXSpecialDepreciation()));
  matrix_.SetSpecDeprOfYear(matrix_.GetSpecDeprOfYear() + special);
  matrix_.SetAPCOnRetirement(s.APCAccRetm + s.APCNewRetm);
  matrix_.SetOrdDeprOnRetirement(s.DprAccRetm + s.DprNewRetm);
  matrix_.SetUnpDeprOnRetirement(s.DprUnpRetm);
  matrix_.ComputeBookValues();
  ReadMatrix(s);
}

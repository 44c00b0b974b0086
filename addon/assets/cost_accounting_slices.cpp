/*
 * Cuts a date range into slices by the project and rule that apply, and spreads amounts over them
 * by days. KXCostAccountingSlices starts from one slice with the default codes and lays the
 * assignments over it, projects first, through InsertAssignmentIntoPairArray, which cuts slices at
 * an assignment's bounds. SplitAndAppend then fills in the amounts, and AccumulateInto sums them
 * per pair of codes. The overlay must be finished before amounts are set, because a slice cut off
 * here takes over dates and codes but no amounts.
 */
#include "addon/assets/cost_accounting_slices.h"

#include <new>

#include "platform/com_error.h"

namespace {

CNQDateTime Day(const CNQDateTime& date) { return date.DateOnly(); }

CNQDateTime DayBefore(const CNQDateTime& date) {
  CNQDateTime day = Day(date);
  return day.AddDays(-1);
}

CNQDateTime DayAfter(const CNQDateTime& date) {
  CNQDateTime day = Day(date);
  return day.AddDays(1);
}

// When neither slice has a second amount, the second codes are not compared and the merged slice
// keeps those of the earlier one. The zero tests need amounts, so Split must have run on the new
// slice first.
bool Mergeable(const CostAccountingPair& last, const CostAccountingPair& next) {
  if (last.PrjCode != next.PrjCode || last.OCRCode != next.OCRCode) return false;
  if (last.Amount2.IsZero() && next.Amount2.IsZero()) return true;
  return last.PrjCode2 == next.PrjCode2 && last.OCRCode2 == next.OCRCode2;
}

// The assignment's codes, applied to a slice.
struct Assignment {
  const std::optional<std::string>& project;
  const std::optional<std::string>& rule;

  void ApplyTo(CostAccountingPair& pair) const {
    if (project) pair.PrjCode = pair.PrjCode2 = *project;
    if (rule) pair.OCRCode = pair.OCRCode2 = *rule;
  }
};

// Splits slice `index` so that a new slice starting at `from` follows it; returns its index.
long SplitBefore(CostAccountingPairArray& list, long index, const CNQDateTime& from) {
  // The tail is built while the slice still has its old end. Splitting 1 January to 31 December at
  // 1 April gives 1 January to 31 March and 1 April to 31 December, both with the old codes.
  CostAccountingPair tail(from, list[index].ToDate, list[index].PrjCode, list[index].OCRCode,
                          list[index].PrjCode2, list[index].OCRCode2);
  list[index].ToDate = DayBefore(from);
  list.InsertAt(index + 1, tail);
  return index + 1;
}

// The end of the assignment falls into slice `index`: apply up to `to`.
void ApplyUpTo(CostAccountingPairArray& list, long index, const CNQDateTime& to,
               const Assignment& assignment) {
  CostAccountingPair& slice = list[index];
  if (Day(to) == Day(slice.ToDate)) {
    assignment.ApplyTo(slice);
    return;
  }
  CostAccountingPair head(slice.FrmDate, Day(to), slice.PrjCode, slice.OCRCode, slice.PrjCode2,
                          slice.OCRCode2);
  assignment.ApplyTo(head);
  // The rest keeps its old codes. This must precede the insertion, which may move the elements and
  // leave the reference to the slice invalid.
  slice.FrmDate = DayAfter(to);
  list.InsertAt(index, head);
}

// The first slice that holds the day, or -1.
long SliceHolding(const CostAccountingPairArray& list, const CNQDateTime& day) {
  for (long i = 0; i < list.GetCount(); ++i) {
    if (Day(list[i].FrmDate) <= day && day <= Day(list[i].ToDate)) return i;
  }
  return -1;
}

}  // namespace

void CostAccountingPairArray::InsertAt(long index, const CostAccountingPair& pair) {
  try {
    pairs_.insert(pairs_.begin() + index, pair);
  } catch (const std::bad_alloc&) {
    throw _com_error(E_OUTOFMEMORY);
  }
}

void CostAccountingPairArray::Split(const CNQCurrency& amount, const CNQCurrency& amount2) {
  // The total below spans the first start to the last end, so the slices must be contiguous and in
  // order of time.
  const long count = GetCount();
  if (count == 0) return;
  // Each share is amount x days / total days, rounded once to cents; the last slice takes the
  // remainder.
  const CNQCurrency total(pairs_.back().ToDate.GetDayCountFrom(pairs_.front().FrmDate));
  CNQCurrency sum;
  CNQCurrency sum2;
  // With day counts 1 and 2 of 3, 100.00 gives 33.33 here and 66.67 to the last slice. A single
  // slice skips the loop and takes the whole amount.
  for (long i = 0; i + 1 < count; ++i) {
    CostAccountingPair& pair = (*this)[i];
    const CNQCurrency days(pair.ToDate.GetDayCountFrom(pair.FrmDate));
    pair.Amount = CNQCurrency::MulDiv(amount, days, total, 2);
    sum += pair.Amount;
    pair.Amount2 = CNQCurrency::MulDiv(amount2, days, total, 2);
    sum2 += pair.Amount2;
  }
  pairs_.back().Amount = amount - sum;
  pairs_.back().Amount2 = amount2 - sum2;
}

int CostAccountingPairArray::SplitAndAppend(const CNQCurrency& amount, const CNQCurrency& amount2,
                                            CostAccountingPairArray& source) {
  source.Split(amount, amount2);
  if (source.GetCount() == 0) return 1;
  long next = 0;
  // Only the first new slice can join the existing last one. The dates are not compared, so the
  // source has to follow on this list's end.
  if (!pairs_.empty() && Mergeable(pairs_.back(), source[0])) {
    pairs_.back().ToDate = source[0].ToDate;
    pairs_.back().Amount += source[0].Amount;
    pairs_.back().Amount2 += source[0].Amount2;
    next = 1;
  }
  for (; next < source.GetCount(); ++next) Add(source[next]);
  return 0;
}

int CostAccountingPairArray::CopyTo(CostAccountingPairArray* target) const {
  if (target == nullptr) return 1;
  target->Copy(*this);
  return 0;
}

int CostAccountingPairArray::AccumulateInto(CostAccountingPairArray& target, bool firstSide) const {
  target.RemoveAll();
  for (const CostAccountingPair& pair : pairs_) {
    const std::string& project = firstSide ? pair.PrjCode : pair.PrjCode2;
    const std::string& rule = firstSide ? pair.OCRCode : pair.OCRCode2;
    bool merged = false;
    for (long i = 0; i < target.GetCount() && !merged; ++i) {
      CostAccountingPair& sum = target[i];
      if ((firstSide ? sum.PrjCode : sum.PrjCode2) != project ||
          (firstSide ? sum.OCRCode : sum.OCRCode2) != rule) {
        continue;
      }
      (firstSide ? sum.Amount : sum.Amount2) += firstSide ? pair.Amount : pair.Amount2;
      merged = true;
    }
    // The copied slice brings its dates and the other side's codes and amount along; later matches
    // add to the chosen side alone. Amounts 10 for A, 5 for B and 7 for A end as A 17 and B 5.
    if (!merged) target.Add(pair);
  }
  return 0;
}

void InsertAssignmentIntoPairArray(CostAccountingPairArray& list, CNQDateTime from,
                                   const CNQDateTime& to, const std::optional<std::string>& project,
                                   const std::optional<std::string>& rule) {
  if (list.GetCount() == 0) return;
  const Assignment assignment{project, rule};
  from = Day(from);
  const CNQDateTime last = Day(to);
  if (from < Day(list[0].FrmDate)) from = Day(list[0].FrmDate);
  if (last < from) return;
  long index = SliceHolding(list, from);
  if (index < 0) return;
  // The start: split off the part before the assignment.
  if (from != Day(list[index].FrmDate)) index = SplitBefore(list, index, from);
  // Example: one slice for the year and an assignment from 1 March to 30 June. The split above
  // leaves January to February, and ApplyUpTo cuts the rest into March to June with the new codes
  // and July to December with the old ones.
  if (last < Day(list[index].ToDate)) {
    ApplyUpTo(list, index, last, assignment);
    return;
  }
  assignment.ApplyTo(list[index]);
  // Whole slices up to the one that holds the end.
  for (++index; index < list.GetCount(); ++index) {
    // Reached when the assignment ended on the last day of the slice before.
    if (last < Day(list[index].FrmDate)) return;
    if (last <= Day(list[index].ToDate)) {
      ApplyUpTo(list, index, last, assignment);
      return;
    }
    assignment.ApplyTo(list[index]);
  }
}

void KXCostAccountingSlices(const CNQDateTime& from, const CNQDateTime& to,
                            const KXCostAccountingDefaults& defaults,
                            const std::vector<KXCostAccountingAssignment>* projects,
                            const std::vector<KXCostAccountingAssignment>* rules,
                            CostAccountingPairArray& list) {
  const auto overlaps = [&](const KXCostAccountingAssignment& row) {
    return row.from.DateOnly() <= to.DateOnly() && row.to.DateOnly() >= from.DateOnly();
  };
  list.RemoveAll();
  list.Add(CostAccountingPair(from, to, defaults.project, defaults.rule, defaults.project2,
                              defaults.rule2));
  if (projects) {
    for (const KXCostAccountingAssignment& row : *projects) {
      if (!overlaps(row) || (row.code == defaults.project && row.code == defaults.project2)) {
        continue;
      }
      // Rows are laid on in list order, so where two overlap the later one wins. The empty
      // optional leaves the rule codes untouched.
      InsertAssignmentIntoPairArray(list, row.from, row.to, row.code, std::nullopt);
    }
  }
  if (rules) {
    for (const KXCostAccountingAssignment& row : *rules) {
      if (!overlaps(row) || (row.code == defaults.rule && row.code == defaults.rule2)) continue;
      InsertAssignmentIntoPairArray(list, row.from, row.to, std::nullopt, row.code);
    }
  }
}

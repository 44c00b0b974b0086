/*
 * Hands out numbers from ranges held in memory and stores the ranges afterwards: Next shows a
 * number without using it up, Take uses it up, and Write saves the ranges taken from.
 */
#include "addon/config/number_range_draws.h"

#include "addon/base/common.h"
#include "framework/log.h"

CKXNumberRangeDraws::CKXNumberRangeDraws(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                         long rangeType)
    : ranges_(company, rangeType) {}

CKXNumberRangeDraws::~CKXNumberRangeDraws() = default;

const CKXNumberRangesCntr* CKXNumberRangeDraws::Range(long id) {
  auto found = held_.find(id);
  if (found == held_.end()) {
    std::unique_ptr<Held> held;
    if (ranges_.Goto(id) == S_OK) {
      held = std::make_unique<Held>();
      ranges_.GetData(held->range);
    }
    // A missing range is held as null, so it is not searched for again.
    found = held_.emplace(id, std::move(held)).first;
  }
  return found->second ? &found->second->range : nullptr;
}

std::string CKXNumberRangeDraws::Next(long id) {
  const CKXNumberRangesCntr* range = Range(id);
  if (range == nullptr || !CKXNumberRanges::HasNumber(*range)) return {};
  return CKXNumberRanges::NextNumberText(*range);
}

// Does nothing unless Range or Next has loaded the range. From 100, two calls leave 102 as the
// next number.
void CKXNumberRangeDraws::Take(long id) {
  const auto found = held_.find(id);
  if (found == held_.end() || !found->second) return;
  CKXNumberRangesCntr& range = found->second->range;
  range.SetNext(range.GetNext() + 1);
  range.SetReadOnly(true);
  found->second->taken = true;
}

HRESULT CKXNumberRangeDraws::Write() {
  CLogBase<CReturnValue<long>> scope("CKXNumberRangeDraws::Write", GetLogContext(), false, S_OK);
  for (const auto& [id, held] : held_) {
    if (!held || !held->taken) continue;
    ranges_.SetData(held->range);
    const HRESULT written = ranges_.Update();
    if (FAILED(written)) {
      scope.LogError("The number range %d cannot be written.", id);
      return scope.SetReturnValue(written);
    }
    // Cleared only after a successful update, so a repeated Write skips this range but retries a
    // failed one.
    held->taken = false;
  }
  return scope.GetReturnValue();
}

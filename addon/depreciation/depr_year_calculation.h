// The planned depreciation of every slice of one fiscal year's value set.
//
// The slices are walked in date order; the year's running totals (start date, acquisitions,
// retirements, transfers, planned and special depreciation so far) are carried from one slice
// into the next, each slice's values from the first day of the year to its end are derived in
// the value matrix, and the slice's type decides its method (CKXDeprMethods).
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "addon/config/depr_type_record.h"
#include "addon/depreciation/asset_value_matrix.h"
#include "addon/depreciation/depr_methods.h"
#include "addon/depreciation/depr_slices.h"
#include "addon/depreciation/depr_value_set.h"

// Values by slice index: in place for a year of few slices (the most), on the heap beyond.
template <class T>
class TKXFewOrMany {
 public:
  explicit TKXFewOrMany(std::size_t count) : count_(count) {
    if (count_ > kFew) many_.resize(count_);
  }
  T& operator[](std::size_t i) { return count_ > kFew ? many_[i] : few_[i]; }
  const T& operator[](std::size_t i) const { return count_ > kFew ? many_[i] : few_[i]; }

 private:
  static constexpr std::size_t kFew = 4;
  std::size_t count_;
  std::array<T, kFew> few_{};
  std::vector<T> many_;
};

struct KXDeprYearContext {
  // GetDeprType(type id, period-rules type id): the method from the first, the period rules
  // from the second (empty: the type's own); null when the type does not exist. The type
  // found stays valid and unchanged while the calculation runs.
  std::function<const CKXDeprTypesCntr*(const std::string&, const std::string&)> DeprType;
  // Reports a type that is not valid for the whole slice (the calculator's last error 23004).
  std::function<void(const std::string& typeId, const CNQDateTime& from, const CNQDateTime& to)>
      InvalidType;
};

class CKXDeprYearCalculation {
 public:
  CKXDeprYearCalculation(const CKXDeprMethods& methods, const CKXDeprSlices& slices,
                         KXDeprYearContext context);

  // Computes DprPlan and SpecCurrentAuto of every slice; the result of the last step, negative
  // when a slice's type cannot be found.
  long calcDepreciation(CKXDeprValueSet& set);

 private:
  struct Running {
    CNQDateTime Start;
    CNQCurrency APCNew, APCAccRetm, DprAccRetm, DprUnpRetm, APCAccTrns, DprAccTrns, DprUnpTrns,
        Plan;
    CKXSpecialDepreciation SpcMoved;
    // The automatic special depreciation the slices planned so far, by pool.
    CKXSpecialDepreciation Special;
    // Of Special, what the retirements and transfers so far took, by pool (negative).
    CKXSpecialDepreciation SpecialTakenOfYear;
  };

  // The share of the year's starting pieces an asset keeps after its retirements and outgoing
  // transfers so far, by the cost they take of the cost it held then.
  class KeptShare {
   public:
    explicit KeptShare(const CNQCurrency& apcAtStart) : apc_(apcAtStart) {}
    // The slice's own acquisitions, retirements and transfers.
    void Take(const DeprValueSetItem& s);
    bool Whole() const { return steps_.empty(); }
    // The kept share of the amount, rounded down to the cent.
    CNQCurrency Of(const CNQCurrency& pool) const;

   private:
    void Leave(const CNQCurrency& in, const CNQCurrency& out);
    CNQCurrency apc_;
    // Each retirement's or outgoing transfer's cost left and cost before it.
    std::vector<std::pair<CNQCurrency, CNQCurrency>> steps_;
  };

  // What the slice's own retirements and transfers take of the year's special depreciation
  // planned before it (each its share of the pool it finds), with what earlier ones took, into
  // the slice's SpcMovedOfYear: before the running values are taken.
  static void TakeOfYear(DeprValueSetItem& s, Running& running);

  static void TakeRunning(DeprValueSetItem& s, const Running& running);
  static void KeepFromSpecial(DeprValueSetItem& s, const CNQCurrency& kept);
  // By slice index: of each pool, the deepest the year's retirements and transfers take it
  // (below what the kept pieces hold of its start of the year) by the slice's end or a later
  // one's.
  using SliceMoves = TKXFewOrMany<CKXSpecialDepreciation>;
  static SliceMoves TakenByLaterItems(const CKXDeprValueSet& set);
  static void KeepMovedSpecial(DeprValueSetItem& s, const CKXDeprTypesCntr& type,
                               const CKXSpecialDepreciation& taken);
  static void KeepRunning(const DeprValueSetItem& s, Running& running);
  const CKXDeprTypesCntr* TypeOf(const DeprValueSetItem& s) const;
  void CheckValidity(const DeprValueSetItem& s, const CKXDeprTypesCntr& type) const;
  // The matrix from the first day of the year to the slice's end, before its own plan.
  void LoadMatrix(DeprValueSetItem& s);
  // By slice index: the book value the slice's end must keep for the year's later line items.
  static std::size_t SliceOrder(const CKXDeprValueSet& set, TKXFewOrMany<int>& order);
  using SliceAmounts = TKXFewOrMany<CNQCurrency>;
  static SliceAmounts KeptForLaterItems(const CKXDeprValueSet& set);
  // The method sees the acquisitions lowered by the special depreciation that lowers the basis
  // (none: the matrix holds what it sees already); whether they were lowered.
  bool LowerBasis(DeprValueSetItem& s);
  // `later`: what the slice's end must keep for the later line items.
  // `taken`: what the year's retirements and transfers take of each pool by then.
  void PlanSlice(DeprValueSetItem& s, const CKXDeprTypesCntr& type, const CNQCurrency& later,
                 const CKXSpecialDepreciation& taken);
  // Takes what a retirement on the year's last day retires out of the slice's end values, after
  // its plan.
  void RetireAtEnd(DeprValueSetItem& s);
  void ReadMatrix(DeprValueSetItem& s) const;

  const CKXDeprMethods& methods_;
  const CKXDeprSlices& slices_;
  KXDeprYearContext context_;
  CKXFixedAssetCalculator matrix_;
};

// Depreciation methods: the planned ordinary depreciation of one slice under one depreciation
// type (straight-line, declining balance, multilevel, immediate write-off, special
// depreciation beside a normal type), with the floor, cap and rounding rules of the dispatch.
//
// The computations read and write only the slice (NBVEnd, APCTotal, the counts, the
// special-depreciation records, DprTypCa and SpDpKey) and the context; they do not touch the
// database. Every amount is evaluated left to right in CNQCurrency (six decimals per
// operation) and rounded only where the dispatch rounds.
//
// A divisor of 0 (useful life, remaining life in months, year periods or year days) is logged
// as an error and thrown as _com_error(NQ_E_DIVBYZERO): the asset's calculation fails and no
// figure is planned.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "addon/config/depr_type_record.h"
#include "addon/depreciation/depr_value_set.h"
#include "framework/currency.h"
#include "framework/log.h"

struct KXDeprMethodContext {
  std::string AsstNum;
  // The asset mode's calculation basis is "MB": by months (posting periods), else by days.
  bool MonthBased = true;
  // U_SalvageV of the slice's year: the floor where the asset's type has a salvage percentage.
  CNQCurrency SalvageValue;
  // A second type by id (the alternative of a declining-balance type, the normal type beside
  // a special depreciation); null when there is none.
  std::function<const CKXDeprTypesCntr*(const std::string&)> SecondType;
  NQLogContext LogContext = 0;
};

class CKXDeprMethods {
 public:
  explicit CKXDeprMethods(KXDeprMethodContext context) : context_(std::move(context)) {}

  const KXDeprMethodContext& GetContext() const { return context_; }
  KXDeprMethodContext& GetContext() { return context_; }

  // The ordinary depreciation of the slice under the type: the method's amount above the
  // floor, capped by the book value left after manual and special depreciation, rounded; where
  // the book value leaves nothing to plan, what a special type's pool holds beyond its maximum.
  CNQCurrency calcOrdDepr(DeprValueSetItem& s, const CKXDeprTypesCntr& t) const;
  // The slice covers the remaining life: its length in days is at least RL_Days.
  static bool isLastSlice(const DeprValueSetItem& s);

  CNQCurrency calcOrdDepr_SL(const DeprValueSetItem& s, const CKXDeprTypesCntr& t) const;
  // Sets s.DprTypCa to the type whose value won (the declining type or its alternative).
  CNQCurrency calcOrdDepr_DC(DeprValueSetItem& s, const CKXDeprTypesCntr& t) const;
  CNQCurrency calcOrdDepr_ML(const DeprValueSetItem& s, const CKXDeprTypesCntr& t) const;
  CNQCurrency calcOrdDepr_IW(const DeprValueSetItem& s, const CKXDeprTypesCntr& t) const;
  // Sets s.SpDpKey and, inside the concession period, the special amount of the key in
  // s.SpecCurrentAuto; returns the normal depreciation computed beside it.
  CNQCurrency calcOrdDepr_SP(DeprValueSetItem& s, const CKXDeprTypesCntr& t) const;
  // The special depreciation a special type plans in the slice within its concession period
  // (into SpecCurrentAuto under the type's key, 0 after it), rounded to cents; 0 for a type of
  // another method.
  CNQCurrency PlanSpecial(DeprValueSetItem& s, const CKXDeprTypesCntr& t) const;
  // Whether the slice's book value is above the floor, where a method plans anything at all.
  bool LeavesAnythingToPlan(const DeprValueSetItem& s, const CKXDeprTypesCntr& t) const;
  // Whether the type plans the pool of `key` in the slice: a special type of that key, within
  // its concession period (whether or not the slice's book value leaves anything to plan).
  static bool PlansPool(const DeprValueSetItem& s, const CKXDeprTypesCntr& t,
                        const std::string& key);

 private:
  // What the salvage value is to the slice. The asset's own type (the slice's DprTypID) decides,
  // whichever type computes the slice (a declining type's straight-line alternative after the
  // switch, the normal type beside a special one), so that the floor holds in every year; the
  // computing type decides for a slice that names none.
  struct Salvage {
    bool Floor = false;       // the type has a salvage percentage
    bool OutOfBasis = false;  // U_Include N: the basis leaves the salvage value out
  };
  Salvage SalvageOf(const DeprValueSetItem& s, const CKXDeprTypesCntr& t) const;
  // The floor of the dispatch: the salvage value where it is a floor, else t's U_DeprTo.
  CNQCurrency DispatchFloor(const DeprValueSetItem& s, const CKXDeprTypesCntr& t) const;
  // The floor inside the methods: the salvage value where it is a floor left out of the basis,
  // else 0.
  CNQCurrency MethodFloor(const DeprValueSetItem& s, const CKXDeprTypesCntr& t) const;
  // The floor of the special depreciation: the method floor when it applies, else U_DeprTo.
  CNQCurrency SpecialFloor(const DeprValueSetItem& s, const CKXDeprTypesCntr& t) const;
  struct KeptSpecialDepr {
    CNQCurrency whole;   // of the year's start and of the year
    CNQCurrency ofYear;  // of the year's earlier slices
  };
  static KeptSpecialDepr KeptSpecial(const DeprValueSetItem& s, const std::string& key);
  // The basis of a special type's percentages: the cost, the manual special depreciation that
  // lowered it added back, less the method floor.
  CNQCurrency SpecialBasis(const DeprValueSetItem& s, const CKXDeprTypesCntr& t) const;
  // The most a pool of the type may hold on the slice's basis, rounded to cents.
  CNQCurrency SpecialMaximum(const DeprValueSetItem& s, const CKXDeprTypesCntr& t) const;
  // The slice's plan of the key's pool.
  static void SetSpecial(DeprValueSetItem& s, const std::string& key, const CNQCurrency& special);
  // Where the book value leaves nothing to plan: the pool beyond its maximum, planned back as
  // ordinary depreciation (the amount returned), 0 for a type that plans no pool.
  CNQCurrency GiveBackBeyondMaximum(DeprValueSetItem& s, const CKXDeprTypesCntr& t) const;
  // basis x share of the year (P / YP by months, D / YD by days).
  CNQCurrency ShareOfYear(const CNQCurrency& basis, const DeprValueSetItem& s) const;
  // The divisor, or a logged error and _com_error(NQ_E_DIVBYZERO) when it is 0.
  CNQCurrency Divisor(long value, const char* name) const;
  CNQCurrency RoundWholeUnits(const CNQCurrency& d, const CNQCurrency& nbvEnd,
                              const CNQCurrency& floor) const;
  const CKXDeprTypesCntr* SecondType(const std::string& id) const;

  KXDeprMethodContext context_;
};

// Depreciation value sets: the time slices of one asset's depreciation in one area, per fiscal
// year (in memory only).
//
// A slice (DeprValueSetItem) is a stretch of a fiscal year in which nothing changes the
// depreciation basis; it also serves as one row of a stored plan when the plan is copied, split
// into posting periods or read back. A value set (CKXDeprValueSet) owns the slices of one year
// in the order they were added: a split appends the later part, so the date order is the chain
// of slices each beginning the day after the one before ends (GetFirstIndex, GetNextIndex).
// CKXDeprValueSetByYear owns the value sets of several years, in the order they were added.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "addon/depreciation/spec_depr_value.h"
#include "addon/depreciation/special_depreciation.h"
#include "framework/currency.h"
#include "framework/date_time.h"

namespace HmxUtilities {
class CboFisYear;
}

// The plain fields of a slice; Clear gives these defaults.
struct DeprValueSetFields {
  std::string AsstNum;
  long DprArID = 0;
  std::string FisYear;
  long Period = 0;
  CNQDateTime From;
  CNQDateTime To;
  std::string Desc;
  CNQDateTime CapDate;
  CNQDateTime YearFrom;
  CNQDateTime YearTo;
  std::string PrftCntr;
  std::string Project;
  std::string SubType;
  long Periods = 0;
  long YearPeriods = 0;
  long Days = 0;
  long YearDays = 365;
  long TUL_Days = 0;
  long RL_Days = 0;
  CNQDateTime Start;
  // Where the asset's years count from when not from Start: a receiving asset whose parameters
  // a transfer set up goes on with the source's years (null: from Start).
  CNQDateTime YearsFrom;
  std::string DprTypID;
  std::string DprTypCa;
  long TUL = 0;
  long UseLifeC = 0;
  bool RetmTotal = false;
  CNQCurrency RetmTotalNBV;
  bool RetmPart = false;
  CNQCurrency RetmPartNBV;
  CNQCurrency APCAcc;
  CNQCurrency DprAcc;
  CNQCurrency NBVBegin;
  long TULNew = 0;
  CNQCurrency APCNew;
  CNQCurrency APCAccRetm;
  CNQCurrency APCNewRetm;
  CNQCurrency DprAccRetm;
  CNQCurrency DprNewRetm;
  CNQCurrency DprUnpRetm;
  // The special depreciation the slice's retirements and transfers move out of the asset, less
  // what transfers move into it, per key as their line items hold it (negative: out).
  CKXSpecialDepreciation SpcMoved;
  // Of the year's automatic special depreciation planned before the slice (SpecPreviousAuto),
  // what the retirements and transfers up to the slice's start took, per key (negative): each
  // took its share of the pool it found. The year calculation sets it.
  CKXSpecialDepreciation SpcMovedOfYear;
  // What a retirement on the year's last day takes at the end of the slice that ends the year
  // (after its plan, which runs to that day); the retirement amounts above count from the
  // slice's start.
  CNQCurrency APCEndRetm;
  CNQCurrency DprEndRetm;
  CNQCurrency DprUnpEndRetm;
  CKXSpecialDepreciation SpcEndRetm;
  CNQCurrency APCAccTrns;
  CNQCurrency APCNewTrns;
  CNQCurrency DprAccTrns;
  CNQCurrency DprNewTrns;
  CNQCurrency DprUnpTrns;
  CNQCurrency DprManOrd;
  CNQCurrency DprManUnp;
  CNQCurrency DprManSpc;
  CNQCurrency DprManSpcDec;
  long RL = 0;
  long UY = 0;
  CNQCurrency APCTotal;
  CNQCurrency NBVEnd;
  CNQCurrency DprPlan;
  CNQCurrency DprPlanAcc;
  CNQCurrency DprPlanNew;
  CNQCurrency DprPlanPrv;
  CNQCurrency DprPlanPrvAcc;
  CNQCurrency DprPlanPrvNew;
  std::string SpDpKey;
};

// One slice.
struct DeprValueSetItem : DeprValueSetFields {
  DeprValueSetItem() = default;

  // Texts empty, dates null, integers 0 but YearDays 365, flags off, amounts 0, the four
  // special-depreciation records reset.
  void Clear();
  // Copies every field; the special-depreciation records by their Assign.
  void Assign(const DeprValueSetItem& other);
  // The fields of the fiscal year: FisYear, YearFrom, YearTo, SubType, YearPeriods (the units
  // of a full year, depr_year_share.h), YearDays.
  void TakeFiscalYear(const HmxUtilities::CboFisYear& fisYear);

  CKXSpecDeprValue SpecAccumulated;
  CKXSpecDeprValue SpecPreviousAuto;
  CKXSpecDeprValue SpecCurrentAuto;
  CKXSpecDeprValue SpecCurrentManual;
};

class CKXDeprValueSet {
 public:
  CKXDeprValueSet();
  // One slice spanning the fiscal year (AddFirstItem); empty when it cannot be added.
  CKXDeprValueSet(const HmxUtilities::CboFisYear& fisYear, long dprArID);
  CKXDeprValueSet(const CKXDeprValueSet&) = delete;
  CKXDeprValueSet& operator=(const CKXDeprValueSet&) = delete;
  virtual ~CKXDeprValueSet();

  int GetCount() const { return static_cast<int>(items_.size()); }
  // Slice i (i below the count); valid until the set is emptied or destroyed.
  DeprValueSetItem& GetItem(int i) const { return *items_[static_cast<std::size_t>(i)]; }
  DeprValueSetItem& GetItemAt(int i) const { return GetItem(i); }

  // 0, or -1 for an empty set.
  int GetFirstIndex() const { return items_.empty() ? -1 : 0; }
  // The slice that begins the day after slice i ends; -1 when none.
  int GetNextIndex(int i) const;
  // First slice (array order) beginning on the date; -1 when none.
  int FindByFrom(const CNQDateTime& date) const;
  // First slice holding the date; -1 when none.
  int FindContaining(const CNQDateTime& date) const;
  // Index of the slice beginning on the date, splitting the slice that holds it when needed;
  // -1 when no slice holds the date or the split fails.
  int SplitAt(const CNQDateTime& date);
  // Cuts slice `index` before the date; the later part is appended. Its index, or -1. The
  // earlier part's Periods are its share of the year by the calendar of the set's year
  // (depr_year_share.h: its completed months plus the month it ends in, or in a calendar whose
  // periods are not months the periods that end in it); the later part keeps the rest. A set
  // made without a year counts months.
  int Split(int index, const CNQDateTime& date);
  // With merge, adds the plan to the slice of the same asset, period and area when there is
  // one; otherwise appends a copy. False when nothing could be stored.
  bool AddItem(const DeprValueSetItem& item, bool merge);
  // Appends a cleared slice; its index, or -1.
  int AppendNewItem();
  bool AddFirstItem(const HmxUtilities::CboFisYear& fisYear, long dprArID);
  void RemoveAll();
  // Empties the set as RemoveAll does, but keeps its slices for those AddItem and
  // AppendNewItem add next: a job that fills the set asset after asset allocates none.
  void Recycle();
  // As a set made of the year and area: the slices held before are kept for AppendNewItem.
  bool Restart(const HmxUtilities::CboFisYear& fisYear, long dprArID);
  void Log() const;

 private:
  static void MergeInto(DeprValueSetItem& target, const DeprValueSetItem& item);

  std::vector<std::unique_ptr<DeprValueSetItem>> items_;
  // Slices of an earlier Restart or Recycle, made anew as they are appended again.
  std::vector<std::unique_ptr<DeprValueSetItem>> spare_;
  // The months of the last year of month periods the set was made of (its first slice's).
  struct YearMonths {
    CNQDateTime From;
    CNQDateTime To;
    long Months = 0;
  } year_months_;
  // The periods of the year of AddFirstItem where they are not months, which Split counts;
  // null for a calendar of month periods and without a year (Split counts months).
  std::shared_ptr<const HmxUtilities::CboFisYear> calendar_;
};

class CKXDeprValueSetByYear {
 public:
  CKXDeprValueSetByYear();
  CKXDeprValueSetByYear(const CKXDeprValueSetByYear&) = delete;
  CKXDeprValueSetByYear& operator=(const CKXDeprValueSetByYear&) = delete;
  virtual ~CKXDeprValueSetByYear();

  void RemoveAll();
  // Empties the years as RemoveAll does, but keeps their sets and slices for the next years
  // added: a job that computes asset after asset then allocates none for the next.
  void Recycle();
  // Room for as many more years as given.
  void Reserve(int more) { years_.reserve(years_.size() + static_cast<std::size_t>(more)); }
  // A new value set of the year (one slice spanning it) under the year's code; null when it
  // cannot be made.
  CKXDeprValueSet* addItem(const HmxUtilities::CboFisYear& fisYear, long dprArID);

  int GetCount() const { return static_cast<int>(years_.size()); }
  std::string GetYearAt(int i) const { return years_[static_cast<std::size_t>(i)].first; }
  int FindYear(const std::string& code) const;
  CKXDeprValueSet* GetValueSet(int i) const {
    return years_[static_cast<std::size_t>(i)].second.get();
  }
  CKXDeprValueSet* GetValueSetByYear(const std::string& code) const;
  int GetItemCount(int i) const { return GetValueSet(i)->GetCount(); }
  int GetItemCountByYear(const std::string& code) const;
  DeprValueSetItem& GetItem(int i, int j) const { return GetValueSet(i)->GetItem(j); }
  // Null when the year is absent.
  DeprValueSetItem* GetItemByYear(const std::string& code, int j) const;

  // Folds every later slice of each year into the year's first slice; 0.
  long accumulateYearValues();

 private:
  static void AccumulateYear(CKXDeprValueSet& set);

  std::vector<std::pair<std::string, std::unique_ptr<CKXDeprValueSet>>> years_;
  // The sets of the years before Recycle, restarted as years are added.
  std::vector<std::unique_ptr<CKXDeprValueSet>> spare_;
};

// Time slices of one fiscal year's value set and the asset transactions that cut them.
//
// CKXDeprSlices fills the first slice of a fresh value set from the asset's parameter and
// year-value rows, cuts it where the useful life ends, and applies the line items of the year:
// an acquisition, retirement or transfer splits the slice that holds its due date and adds its
// amounts to the slice that begins there; manual depreciation and parameter changes act on
// every slice the set holds when they are applied. Slices are found by date, never by index.
//
// The month arithmetic is framework/date_time.h's: AddMonths clamps to the month's end and
// GetDateSpanInMonths is the largest n with earlier + n months not after the later date.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "addon/config/depr_type_record.h"
#include "addon/depreciation/depr_value_set.h"
#include "framework/date_time.h"
#include "framework/log.h"
#include "platform/hresult.h"

class CKXFixedAssetsCntrParams;
class CKXFixedAssetsCntrValuesEx;
class CKXTransactionLineItemCntr;
namespace HmxUtilities {
class CboFisYear;
}

struct KXDeprSliceContext {
  std::string AsstNum;
  std::string Desc;
  CNQDateTime CapDate;
  // The asset mode's U_DeprCalc: "MB" by months, anything else by days.
  std::string DeprCalc = "MB";
  // A depreciation type by id (the type of a manual special depreciation); null when absent.
  std::function<const CKXDeprTypesCntr*(const std::string&)> SecondType;
  NQLogContext LogContext = 0;
};

class CKXDeprSlices {
 public:
  // Which source a pass walks: posted items, the transfer partner's items, virtual items.
  enum class Pass { kPosted, kTransfers, kVirtual };

  explicit CKXDeprSlices(KXDeprSliceContext context) : context_(std::move(context)) {}

  // Fills the set's first slice (null rows leave empty parameters or zero values) and splits
  // it where the useful life ends; 1 with a warning when there is no depreciation start date.
  long DeprValuesInit(CKXDeprValueSet& set, const CKXFixedAssetsCntrParams* params,
                      const CKXFixedAssetsCntrValuesEx* values) const;
  // Month spans: the remaining life counts the completed months since the start (as does the
  // split of a slice into periods, CKXDeprValueSet::Split); the used years count a started
  // month as one.
  long calcRemainingLife(DeprValueSetItem& s) const;
  static long calcUsedYears(const DeprValueSetItem& s);

  // A receiving asset whose parameters a transfer set up (its depreciation start is the date of
  // a transfer it received in the area) goes on with the source's years: every slice counts
  // them from the source's start, which the transfer's line item holds (YearsFrom).
  static void TakeSourceYears(const std::vector<const CKXTransactionLineItemCntr*>& received,
                              long area, CKXDeprValueSet& set);
  // The source's start a transfer received in the area on the depreciation start `start` holds;
  // null when there is none (the asset's years count from its own start).
  static CNQDateTime SourceYearsStart(const std::vector<const CKXTransactionLineItemCntr*>& received,
                                      long area, const CNQDateTime& start);

  // Applies the items of the year and area that are not cancelled, in the given order, with
  // the handler the pass assigns to each type. Handler failures are logged; the pass gives 0.
  long ProcessItems(Pass pass, const std::vector<const CKXTransactionLineItemCntr*>& items,
                    const CKXDeprTypesCntr& type, const HmxUtilities::CboFisYear& year, long area,
                    CKXDeprValueSet& set) const;

  HRESULT DeprValuesProcessAcquisition(const CKXTransactionLineItemCntr& item,
                                       const CKXDeprTypesCntr& type,
                                       const HmxUtilities::CboFisYear& year,
                                       CKXDeprValueSet& set) const;
  HRESULT DeprValuesProcessRetirement(const CKXTransactionLineItemCntr& item,
                                      const HmxUtilities::CboFisYear& year,
                                      CKXDeprValueSet& set) const;
  HRESULT DeprValuesProcessTransfer(const CKXTransactionLineItemCntr& item,
                                    const HmxUtilities::CboFisYear& year,
                                    CKXDeprValueSet& set) const;
  HRESULT DeprValuesProcessManualDepr(const CKXTransactionLineItemCntr& item,
                                      CKXDeprValueSet& set) const;
  HRESULT DeprValuesProcessChngParams(const CKXTransactionLineItemCntr& item,
                                      CKXDeprValueSet& set) const;

  // Days from the date to the date plus the months.
  static long DaysToMonthsLater(const CNQDateTime& from, const CNQDateTime& start, long months);

 private:
  HRESULT ApplyItem(Pass pass, const CKXTransactionLineItemCntr& item, const CKXDeprTypesCntr& type,
                    const HmxUtilities::CboFisYear& year, CKXDeprValueSet& set) const;
  // The index of the slice beginning on the date, or -1 with the error logged.
  int SplitOrLog(CKXDeprValueSet& set, const CNQDateTime& date, const CLogScope& scope) const;
  // Marks the slice ending on the item's retirement date with the book value it retires.
  static void MarkRetired(const CKXTransactionLineItemCntr& item, DeprValueSetItem& before);

  // The remaining life of a slice's dates: what calcRemainingLife sets, from the fields it reads.
  struct RemainingLife {
    bool Valid = false;
    CNQDateTime From, Start, YearsFrom;
    long TUL = 0;
    CNQDateTime YearFrom, YearTo;
    long RL = 0, UY = 0, RL_Days = 0;
    bool UsedUp = false;  // more months have passed than the useful life has
  };
  RemainingLife RemainingLifeOf(const DeprValueSetItem& s) const;
  // calcUsedYears of a first year's date before the year, `m` months before its first day.
  static long UsedYearsBefore(const CNQDateTime& first, const CNQDateTime& yearFrom, long m);
  // The date the slice's years count from: YearsFrom where set before Start, else Start.
  static const CNQDateTime& FirstYearDate(const DeprValueSetItem& s);
  // The start plus the months: where a useful life from the start ends (one asset's slices
  // ask for the same end in each year).
  CNQDateTime EndOfLife(const CNQDateTime& start, long months) const;

  KXDeprSliceContext context_;
  // The last remaining life computed.
  mutable RemainingLife remaining_life_;
  struct EndOfLifeMemo {
    bool Valid = false;
    CNQDateTime Start;
    long Months = 0;
    CNQDateTime End;
  };
  // The last end of life computed.
  mutable EndOfLifeMemo end_of_life_;
};

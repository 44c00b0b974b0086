// Storing a computed plan: the slices of one area and year in @KX_ODPVN, and the plan split
// into posting periods in @KX_ODPV (equal shares per month, or by days), and reading the
// stored plan back as slices.
//
// A store compares with the rows already stored (read once per asset and year): a row that
// holds the plan's figures is left, one that differs is updated in place, a new one is added.
// A slice the plan no longer has is removed; a period row stays (it holds what runs posted).
//
// Each store step runs in one transaction of the given business object: a row that cannot be
// written rolls the step back and returns its failure, so the stored rows stay as they were.
// A store made for the caller's level writes in the level the caller holds open instead: the
// caller rolls its whole write back on a failure.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "addon/base/transaction_frame.h"
#include "addon/depreciation/depr_value_set.h"
#include "addon/depreciation/planned_depreciation.h"
#include "addon/depreciation/posted_depreciation.h"
#include "framework/business_object.h"
#include "framework/log.h"
#include "platform/hresult.h"

namespace HmxUtilities {
class CboFisYear;
}

class CKXDeprPlanStore {
 public:
  // deprCalc: the asset mode's U_DeprCalc ("MB" by months, else by days).
  CKXDeprPlanStore(Persistence::CNQBusinessObject& owner, std::string deprCalc,
                   KXWriteLevel level = KXWriteLevel::kOwn);

  HRESULT SaveDeprByArea(const std::string& asstNum, const HmxUtilities::CboFisYear& year,
                         long area, const CKXDeprValueSetByYear& result, bool addRowsOnly);
  HRESULT copyPlanDeprValuesByYear(const std::string& asstNum, const HmxUtilities::CboFisYear& year,
                                   long area, const CKXDeprValueSetByYear& result,
                                   CKXDeprValueSet& plan);
  // The slices of a copied plan as the rows of @KX_ODPVN hold them.
  static std::vector<CKXDeprValuesCntr> PlanRows(const CKXDeprValueSet& plan);
  HRESULT savePlanDeprValuesByYear(const std::string& asstNum, const HmxUtilities::CboFisYear& year,
                                   long area, const CKXDeprValueSet& plan);
  HRESULT splitDeprValuesByPeriod(const HmxUtilities::CboFisYear& year, const CKXDeprValueSet& plan,
                                  CKXDeprValueSet& periods);
  HRESULT saveDeprValuesByPeriod(const std::string& asstNum, const HmxUtilities::CboFisYear& year,
                                 const CKXDeprValueSet& periods, bool addRowsOnly);
  HRESULT GetPlannedDeprValues(const std::string& asstNum, const HmxUtilities::CboFisYear& year,
                               CKXDeprValueSet& set);
  // The set becomes the stored rows from the first as slices of the year (all areas); the rows
  // stand on their first row again afterwards.
  static void ReadSlices(CKXDeprValuesPlan& rows, const HmxUtilities::CboFisYear& year,
                         CKXDeprValueSet& set);
  // Re-splits the stored plan of the year into periods; the plan is not recalculated.
  HRESULT UpdatePlanDepr(const std::string& asstNum, const HmxUtilities::CboFisYear& year,
                         bool addRowsOnly);
  // For a store that writes the areas of an asset in turn: the stored slice and period rows of
  // the asset's year are read once for every area (not once per area) and kept up to date with
  // the store's own writes; a failed write drops them, to be read again.
  void ShareStoredRows() { share_rows_ = true; }

 private:
  // Stored period rows of an asset's year by area and period.
  using StoredPeriods = std::map<std::pair<long, long>, CKXDeprValuesPostedCntr>;
  // The period rows a write compares with and writes through.
  struct PeriodRows {
    std::string asset;
    std::string year;
    std::unique_ptr<CKXDeprValuesPosted> rows;
    StoredPeriods stored;
    bool read = false;
  };
  // Those of the periods' area, or with shared rows those of every area of the year.
  PeriodRows& PeriodRowsFor(const std::string& asstNum, const HmxUtilities::CboFisYear& year,
                            const CKXDeprValueSet& periods, bool addRowsOnly);
  // Stored slice rows of an asset's year by area and first day (its day number).
  using SliceKey = std::pair<long, double>;
  using StoredSlices = std::map<SliceKey, CKXDeprValuesCntr>;
  // The slice rows a write compares with and writes through: those of every area of the year.
  struct SliceRows {
    std::string asset;
    std::string year;
    std::unique_ptr<CKXDeprValuesPlan> rows;
    StoredSlices stored;
  };
  SliceRows& SliceRowsFor(const std::string& asstNum, const HmxUtilities::CboFisYear& year);
  // Drops the kept stored rows after a failed write.
  HRESULT Forget(HRESULT result);
  static StoredPeriods ReadStoredPeriods(CKXDeprValuesPosted& rows);
  static StoredSlices ReadStoredSlices(CKXDeprValuesPlan& rows);
  static SliceKey KeyOf(const CKXDeprValuesCntr& row);
  // Whether the stored slice already holds the row's figures.
  static bool SameSlice(const CKXDeprValuesCntr& stored, const CKXDeprValuesCntr& row);
  // Puts the plan's figures into the row; false when it already holds them.
  static bool TakePlan(CKXDeprValuesPostedCntr& row, const DeprValueSetItem& s);
  // The writes of savePlanDeprValuesByYear and saveDeprValuesByPeriod inside the caller's level.
  HRESULT WritePlanRows(const std::string& asstNum, const HmxUtilities::CboFisYear& year, long area,
                        const CKXDeprValueSet& plan, const CLogScope& scope);
  HRESULT WritePeriodRows(const std::string& asstNum, const HmxUtilities::CboFisYear& year,
                          const CKXDeprValueSet& periods, bool addRowsOnly,
                          const CLogScope& scope);
  static HRESULT UpdatePeriodRow(CKXDeprValuesPosted& rows, const DeprValueSetItem& s,
                                 CKXDeprValuesPostedCntr& row);
  static CKXDeprValuesPostedCntr NewPeriodRow(const DeprValueSetItem& s);

  Persistence::CNQBusinessObject& owner_;
  std::string deprCalc_;
  KXWriteLevel level_;
  bool share_rows_ = false;
  std::unique_ptr<PeriodRows> period_rows_;
  std::unique_ptr<SliceRows> slice_rows_;
};

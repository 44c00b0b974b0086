// Storing a computed plan: the slices of one area and year in @KX_ODPVN, and the plan split
// into posting periods in @KX_ODPV (equal shares per month, or by days), and reading the
// stored plan back as slices.
//
// A store compares with the rows already stored (read once per write of an asset's year): a row
// that holds the plan's figures is left, one that differs is updated in place, a new one is
// added. A slice the plan no longer has is removed; a period row stays (it holds what runs
// posted).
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
  // The computed plans of areas of one asset's year, each as SaveDeprByArea takes it.
  using AreaResults = std::vector<std::pair<long, const CKXDeprValueSetByYear*>>;
  // Stores the areas' slices and periods in one level. An area whose plan cannot be copied,
  // split or written stays as stored and fails the call; the others are stored (after a failed
  // write in a level of the store's own, each area in a level of its own).
  HRESULT SaveDeprByAreas(const std::string& asstNum, const HmxUtilities::CboFisYear& year,
                          const AreaResults& results, bool addRowsOnly);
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
  // For the plan of an asset that has none stored yet (one a job has just added): its slices
  // and periods are written without reading stored ones (the tables' unique keys refuse a
  // leftover row).
  void NothingStored() { nothing_stored_ = true; }
  // The value sets SaveDeprByAreas fills with each area's plan and its periods. A caller that
  // stores the plans of asset after asset hands the same sets to each of its stores (one store
  // at a time), so that their slices are allocated once.
  using ValueSets = std::vector<std::unique_ptr<CKXDeprValueSet>>;
  void UseValueSets(ValueSets& sets) { value_sets_ = &sets; }
  // Whether a slice or a period row of the year is stored for the asset (a job reading a page
  // of assets has it answered for the page); throws when the rows cannot be read.
  static bool PlanStored(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                         const std::string& asstNum, const std::string& year);

 private:
  // The plans of a write by area, and the period sets of a write (of one area or several).
  using AreaPlans = std::vector<std::pair<long, const CKXDeprValueSet*>>;
  using PeriodSets = std::vector<const CKXDeprValueSet*>;
  // Stored slice rows of an asset's year by area and first day (its day number).
  using SliceKey = std::pair<long, double>;
  using StoredSlices = std::map<SliceKey, CKXDeprValuesCntr>;
  // Stored period rows of an asset's year by area and period.
  using StoredPeriods = std::map<std::pair<long, long>, CKXDeprValuesPostedCntr>;

  // The areas' slices and their periods in one level: all, or none.
  HRESULT WriteAreas(const std::string& asstNum, const HmxUtilities::CboFisYear& year,
                     const AreaPlans& plans, const PeriodSets& periods, bool addRowsOnly,
                     const CLogScope& scope);
  // The writes of the save functions inside the caller's level: each reads the stored rows of
  // the asset's year once and writes what differs.
  HRESULT WritePlanRows(const std::string& asstNum, const HmxUtilities::CboFisYear& year,
                        const AreaPlans& plans, const CLogScope& scope);
  HRESULT WritePeriodRows(const std::string& asstNum, const HmxUtilities::CboFisYear& year,
                          const PeriodSets& periods, bool addRowsOnly, const CLogScope& scope);
  // The area's stored slices made the plan's: kept (updated where they differ) or removed; the
  // plan's slices that are not stored yet are appended to `added`.
  static HRESULT ReplaceSlices(CKXDeprValuesPlan& rows, const StoredSlices& stored, long area,
                               const std::vector<CKXDeprValuesCntr>& wanted,
                               std::vector<CKXDeprValuesCntr>& added);
  static StoredSlices ReadStoredSlices(CKXDeprValuesPlan& rows);
  static StoredPeriods ReadStoredPeriods(CKXDeprValuesPosted& rows);
  static SliceKey KeyOf(const CKXDeprValuesCntr& row);
  // Whether the stored slice already holds the row's figures.
  static bool SameSlice(const CKXDeprValuesCntr& stored, const CKXDeprValuesCntr& row);
  // Puts the plan's figures into the row; false when it already holds them.
  static bool TakePlan(CKXDeprValuesPostedCntr& row, const DeprValueSetItem& s);
  static HRESULT UpdatePeriodRow(CKXDeprValuesPosted& rows, const DeprValueSetItem& s,
                                 CKXDeprValuesPostedCntr& row);
  // Fills a new (empty) row with the period's figures.
  static void NewPeriodRow(const DeprValueSetItem& s, CKXDeprValuesPostedCntr& row);

  Persistence::CNQBusinessObject& owner_;
  std::string deprCalc_;
  KXWriteLevel level_;
  bool nothing_stored_ = false;
  ValueSets* value_sets_ = nullptr;
};

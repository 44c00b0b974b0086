// Storing a computed plan: the slices of one area and year in @KX_ODPVN, and the plan split
// into posting periods in @KX_ODPV (equal shares per month, or by days), and reading the
// stored plan back as slices.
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
#include "addon/depreciation/posted_depreciation.h"
#include "framework/business_object.h"
#include "framework/log.h"
#include "platform/hresult.h"

namespace HmxUtilities {
class CboFisYear;
}
class CKXDeprValuesCntr;
class CKXDeprValuesPlan;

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
  // For a store that writes the areas of an asset in turn: the stored period rows of the
  // asset's year are read once for every area (not once per area) and kept up to date with the
  // store's own writes; a failed write drops them, to be read again.
  void ShareStoredPeriods() { share_periods_ = true; }
  // For the plan of an asset that has none stored yet (one a job has just added): its slices
  // are written without removing stored ones and its periods without reading stored ones (the
  // tables' unique keys refuse a leftover row).
  void NothingStored() { nothing_stored_ = true; }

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
  // Those of the periods' area, or with shared periods those of every area of the year.
  PeriodRows& PeriodRowsFor(const std::string& asstNum, const HmxUtilities::CboFisYear& year,
                            const CKXDeprValueSet& periods, bool addRowsOnly);
  // Drops the shared period rows after a failed write.
  HRESULT Forget(HRESULT result);
  static StoredPeriods ReadStoredPeriods(CKXDeprValuesPosted& rows);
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
  bool share_periods_ = false;
  bool nothing_stored_ = false;
  std::unique_ptr<PeriodRows> period_rows_;
};

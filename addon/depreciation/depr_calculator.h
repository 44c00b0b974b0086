// The depreciation calculator: the planned depreciation of one fixed asset per depreciation
// area and fiscal year, computed from its parameters, year values and line items.
//
// CalcDeprByArea runs one area over one or more fiscal years: per year a value set with one
// slice, the slices cut by the year's transactions, the plan per slice, and the parameters and
// values carried into the next year (in the asset object's caches only). It stores nothing.
// A calculator serves one job; it keeps the loaded fiscal years, the types it has read and the
// line items of the last asset between calls.
//
// The line items are read once per call, and once per year of UpdateDepr: its steps write only
// the salvage value of the year values and the stored plan, which the items do not reflect.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "addon/base/transaction_frame.h"
#include "addon/config/depr_type_record.h"
#include "addon/config/language_country.h"
#include "addon/depreciation/asset_values.h"
#include "addon/depreciation/depr_value_set.h"
#include "framework/business_object.h"
#include "framework/date_time.h"
#include "host/data/fwd.h"
#include "host/ui/fwd.h"
#include "platform/hresult.h"

class CKXBoFixedAssets;
class CKXDeprMethods;
class CKXDeprSlices;
class CKXDeprYearCalculation;
class CLogScope;
class CKXDeprPlanStore;
class CKXDeprTypeCache;
class CKXDeprValuesCntr;
class CKXFiscalYears;
class CKXFixedAssetsCntrParamsEx;
class CKXFixedAssetsCntrValuesEx;
class CKXTransactionLineItemCntr;
class CKXAssetLineItemRows;
class CKXTransactionLineItems;
struct KXAssetRows;
namespace HmxUtilities {
class CboFisYear;
class CboFisYears;
}  // namespace HmxUtilities

// What the calculator needs of the add-on shell and the company settings.
struct KXDeprCalculatorSettings {
  CKXLanguage Language{"EN"};
  CKXCountry Country{"DE"};
  // The id of the area that posts to the general ledger (its salvage value is every area's
  // floor); unset: the calculator looks it up once (KXGetDprAreaIDForGL).
  std::function<long()> GlAreaID;
  // The language code of message 23004 (3 is the host's English).
  long MessageLanguage = 3;
  // Carries the asset's parameters and year values from one year into the next and stores
  // them on roll forward; unset: the period closing's DoYearChangeSingle.
  std::function<HRESULT(CKXBoFixedAssets&, const std::string& current, const std::string& next)>
      YearChangeSingle;
  // The job's depreciation types, shared with the job's other readers; unset: the calculator
  // keeps its own (see CKXDeprTypeCache).
  std::shared_ptr<CKXDeprTypeCache> Types;
  // The add-on's fiscal years (their year-change flags) are read once per calculator: set by a
  // job during which no year change can run. Unset, UpdateDepr with roll forward reads them again.
  bool FiscalYearsFixed = false;
  // Where the plan of each area is stored: in a level of its own (an area that fails leaves the
  // others stored), or in the caller's level, for a caller whose whole write fails with it.
  KXWriteLevel PlanWriteLevel = KXWriteLevel::kOwn;
};

// The settings of the running add-on: the user's language (English without an application),
// the company's country and the ledger area of KXGetDprAreaIDForGL, looked up once (the
// settings serve one job).
KXDeprCalculatorSettings KXCalculatorSettingsFor(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company,
    const std::shared_ptr<QELtvuiCOM::IApplication>& application);

class CKXDeprCalculator : public Persistence::CNQBusinessObject {
 public:
  // With the caller's asset object, which must outlive the calculator.
  CKXDeprCalculator(const std::shared_ptr<QELtvbsCOM::ICompany>& company, CKXBoFixedAssets& asset,
                    const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                    KXDeprCalculatorSettings settings = {});
  // With an asset object of its own.
  CKXDeprCalculator(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                    const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                    KXDeprCalculatorSettings settings = {});
  ~CKXDeprCalculator() override;
  CKXDeprCalculator(const CKXDeprCalculator&) = delete;
  CKXDeprCalculator& operator=(const CKXDeprCalculator&) = delete;

  // Recalculates and stores the plan of every area of the asset for the year and, with roll
  // forward, for each following year whose year change is done.
  HRESULT UpdateDepr(const std::string& asstNum, const HmxUtilities::CboFisYear& fisYear,
                     bool rollForward, bool addRowsOnly);
  // UpdateDepr without roll forward of an asset its caller has just read on `asset` (parameters
  // and year values as stored) with its line items, as a job over many assets reads them a page
  // at a time. `planStored` false: no plan of the year is stored for it, none is read to compare.
  // The calculator works on its own asset again afterwards.
  HRESULT UpdateDeprOfRead(CKXBoFixedAssets& asset,
                           std::shared_ptr<const CKXAssetLineItemRows> items,
                           const HmxUtilities::CboFisYear& fisYear, bool planStored);
  HRESULT CalcDeprByArea(const std::string& asstNum, long area,
                         const HmxUtilities::CboFisYear& fisYear, CKXDeprValueSetByYear& result);
  HRESULT SaveDeprByArea(const std::string& asstNum, const HmxUtilities::CboFisYear& fisYear,
                         long area, const CKXDeprValueSetByYear& result, bool addRowsOnly);
  // The plan of the area and year by slice as @KX_ODPVN would hold it; nothing is stored.
  HRESULT PlanRowsByArea(const std::string& asstNum, long area,
                         const HmxUtilities::CboFisYear& fisYear,
                         std::vector<CKXDeprValuesCntr>& rows);
  // Re-splits the stored plan of the year into posting periods without recalculating it.
  HRESULT UpdatePlanDepr(const std::string& asstNum, const HmxUtilities::CboFisYear& fisYear,
                         bool addRowsOnly);
  HRESULT GetPlannedDeprValues(const std::string& asstNum, const HmxUtilities::CboFisYear& fisYear,
                               CKXDeprValueSet& set);
  // The salvage value of the year from the G/L area's type and the year's line items, set in
  // every area's year values of the year and stored.
  HRESULT UpdateSalvageValue(const std::string& asstNum, const HmxUtilities::CboFisYear& fisYear);
  HRESULT CalcDeprByArea(const std::string& asstNum, long area, const CNQDateTime& from,
                         const CNQDateTime& to, CKXDeprValueSetByYear& result);
  // As the call above, on the rows of an asset read already (asset_rows.h) instead of the asset
  // object, which is neither read nor changed; the years are carried forward in the rows.
  HRESULT CalcDeprByArea(KXAssetRows asset, long area, const CNQDateTime& from,
                         const CNQDateTime& to, CKXDeprValueSetByYear& result);
  // The calculator owns the item from now on; forecasts include it as not yet posted.
  HRESULT AddVirtualItem(std::unique_ptr<CKXTransactionLineItemCntr> item);
  // From now on the line items posted after the day count as not posted: the plan computed is
  // the plan of the postings up to that day.
  void LeaveOutItemsAfter(const CNQDateTime& day) { items_up_to_ = day.DateOnly(); }
  // The asset has no plan stored yet (a job has just added it): its plan is stored without
  // looking at stored rows first. Empty: every asset's stored plan is looked at.
  void UseNewAsset(std::string asstNum) { new_asset_ = std::move(asstNum); }

  // The type with the method of `id` and the period rules of `rulesId` (empty: its own); null
  // when a type cannot be found. Valid while the calculator lives (nothing is copied per call).
  const CKXDeprTypesCntr* GetDeprType(const std::string& id, const std::string& rulesId);
  // Type `id` as read once by this calculator; null when there is none.
  const CKXDeprTypesCntr* GetSecondDeprType(const std::string& id);

  HRESULT InitMasterData(const std::string& asstNum);
  HRESULT InitPostingPeriods(const CNQDateTime& from, const CNQDateTime& to);
  HRESULT InitPostingPeriods(const HmxUtilities::CboFisYear& fisYear);
  HRESULT GetAssetEvalParamsByYear(long area, const std::string& fisYear,
                                   CKXFixedAssetsCntrParamsEx& row);
  HRESULT GetAssetYearValuesByYear(long area, const std::string& fisYear,
                                   CKXFixedAssetsCntrValuesEx& row);
  // Carry the year's last slice into the next year's parameter and year-value rows of the
  // asset object's caches.
  HRESULT UpdateAssetEvalParams(long area, const std::string& fisYear, const std::string& next,
                                const CKXDeprValueSet& set);
  HRESULT UpdateAssetYearValues(long area, const std::string& fisYear, const std::string& next,
                                const CKXDeprValueSet& set);
  HRESULT InitAssetTransactions();
  void FreeAssetTransactions();
  // The line items of the asset as read already: InitAssetTransactions takes them, instead of
  // reading, while the asset worked is theirs (null reads again). The caller keeps them current.
  void UseAssetItems(std::shared_ptr<const CKXAssetLineItemRows> items);

  // The area that posts to the general ledger (whose salvage value floors every area); 0: none.
  long LedgerAreaID() const { return settings_.GlAreaID ? settings_.GlAreaID() : 0; }
  CKXBoFixedAssets& GetAsset() { return *asset_; }
  // From now on the calculator works on `asset`, which must outlive that use: a job hands over
  // the asset it has just added, so that the asset is not read again.
  void UseAsset(CKXBoFixedAssets& asset) { asset_ = &asset; }
  const HmxUtilities::CboFisYears& GetFiscalYears() const { return *fis_years_; }

 private:
  // The loaded years of the asset worked, each carried into the next.
  // UpdateDepr; with `paramsAsStored` the asset object's parameters are as stored (its caller
  // has just read them).
  HRESULT UpdateDeprOf(const std::string& asstNum, const HmxUtilities::CboFisYear& fisYear,
                       bool rollForward, bool addRowsOnly, bool paramsAsStored);
  HRESULT CalcYears(const CLogScope& scope, long area, CKXDeprValueSetByYear& result);
  // With the slices, methods and year calculation of the asset worked.
  HRESULT CalcYear(long area, const HmxUtilities::CboFisYear& year, const CKXDeprSlices& slices,
                   CKXDeprMethods& methods, CKXDeprYearCalculation& calculation,
                   CKXDeprValueSet& set);
  // The asset worked: the rows given to CalcDeprByArea while it runs, else the asset object.
  std::string AssetNumber() const;
  // The parameters of the year and area: the row worked itself (not copied), or the asset
  // object's read into `read` (which only the asset object needs); null (logged) when there
  // are none.
  const CKXFixedAssetsCntrParamsEx* ParamsOfYear(long area, const std::string& fisYear,
                                                 CKXFixedAssetsCntrParamsEx* read);
  // The year values as ParamsOfYear finds the parameters; null when there are none.
  const CKXFixedAssetsCntrValuesEx* YearValuesOf(long area, const std::string& fisYear,
                                                 CKXFixedAssetsCntrValuesEx* read);
  bool FindYearValues(long area, const std::string& fisYear, CKXFixedAssetsCntrValuesEx& row);
  // Carries a row into the asset worked (merged into the row of its year and area, if any).
  HRESULT KeepParams(CKXFixedAssetsCntrParamsEx row);
  HRESULT KeepYearValues(CKXFixedAssetsCntrValuesEx row);
  // The rows that count, into `items`: all, or those posted up to the day of
  // LeaveOutItemsAfter.
  void ItemsOf(const std::vector<CKXTransactionLineItemCntr>& rows,
               std::vector<const CKXTransactionLineItemCntr*>& items) const;
  // U_SalvageV of the year in the ledger's area, the asset's one salvage value: the floor of
  // every area and slice where the asset's type has a salvage percentage (depr_methods.h). In a
  // forecast's year without a row of the ledger's area, the one carried into `area`'s row;
  // `ofArea`: the year values of `area` (empty when none).
  CNQCurrency SalvageFloor(long area, const std::string& fisYear,
                           const CKXFixedAssetsCntrValuesEx& ofArea);
  void ReportInvalidType(const std::string& typeId, const CNQDateTime& from, const CNQDateTime& to);
  static int LastSliceIndex(const CKXDeprValueSet& set);
  const std::string& DeprCalc();
  bool NeedsSalvageUpdate(const HmxUtilities::CboFisYear& year);
  // A store of the asset's plan at the settings' level.
  CKXDeprPlanStore PlanStore();
  HRESULT CalcAndSaveAreas(const std::string& asstNum, const HmxUtilities::CboFisYear& year,
                           bool addRowsOnly);
  // Type `id` from the calculator's cache, read on first use; null when there is none.
  const CKXDeprTypesCntr* CachedType(const std::string& id);
  // The add-on's fiscal years, read once; with `fresh` read again (their year-change flags)
  // unless the settings fix them for the job.
  CKXFiscalYears* AddonFiscalYears(bool fresh, const CLogScope& scope);
  // Whether the year's change into the next is done, the next year's rows of the area (both
  // kinds) stored: a calculation over the years reads them rather than carrying this year's on.
  // Not with virtual items: a document not yet posted changes the later years as the change
  // would carry it.
  bool NextYearStored(long area, const std::string& fisYear, const std::string& next);
  // With `kept`, the salvage step of UpdateDepr: the line items are those already read and,
  // with `paramsRead`, the asset object's parameters are those just read.
  HRESULT UpdateSalvageValue(const std::string& asstNum, const HmxUtilities::CboFisYear& fisYear,
                             bool kept, bool paramsRead);
  // Reads the line items of the loaded asset into posted_rows_ and transfer_rows_, unless they
  // are kept and read already.
  HRESULT ReadAssetItems(const CLogScope& scope);
  bool HasItemsOfYear(const std::string& fisYear) const;
  // Splits the given items into posted_rows_ and transfer_rows_ unless they are read.
  void TakeGivenItems();
  // The asset's line items of the year, posted on it or received by it: from the given items,
  // else from `items` (read into it when null; read again when the database changed).
  std::vector<CKXTransactionLineItemCntr> ItemsOfYear(
      const std::string& asstNum, const std::string& fisYear,
      std::unique_ptr<CKXTransactionLineItems>& items);
  // `items`: the asset's line items of the year.
  HRESULT SalvageFromItems(const std::string& asstNum, const HmxUtilities::CboFisYear& year,
                           const std::vector<CKXTransactionLineItemCntr>& items, long glArea,
                           const CKXDeprTypesCntr& type, CNQCurrency& salvage, bool& changed);

  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  std::shared_ptr<QELtvuiCOM::IApplication> application_;
  KXDeprCalculatorSettings settings_;
  std::unique_ptr<HmxUtilities::CboFisYears> fis_years_;
  CNQDateTime loaded_from_;
  CNQDateTime loaded_to_;
  std::shared_ptr<CKXDeprTypeCache> types_;
  // The type found last (the cache keeps it in place) and its id.
  std::string last_type_id_;
  const CKXDeprTypesCntr* last_type_ = nullptr;
  // The types merged with another's period rules, by (type, rules).
  std::map<std::pair<std::string, std::string>, CKXDeprTypesCntr> merged_types_;
  std::unique_ptr<CKXFiscalYears> addon_years_;
  // The add-on's years whose change into the next is done, read once by NextYearStored.
  std::optional<std::set<std::string>> changed_years_;
  CKXBoFixedAssets* asset_ = nullptr;
  KXAssetRows* rows_ = nullptr;
  std::unique_ptr<CKXBoFixedAssets> own_asset_;
  // The line items posted on the asset or received by it.
  std::unique_ptr<CKXTransactionLineItems> asset_items_;
  std::shared_ptr<const CKXAssetLineItemRows> given_items_;
  std::vector<std::unique_ptr<CKXTransactionLineItemCntr>> virtual_items_;
  // The rows of asset_items_ as read last, split into those posted on the asset and those it
  // receives; while items_kept_ (one year of UpdateDepr) they are not read again.
  std::vector<CKXTransactionLineItemCntr> posted_rows_;
  std::vector<CKXTransactionLineItemCntr> transfer_rows_;
  // The items a year takes of each pass, kept for the next year's (no allocation per year).
  std::vector<const CKXTransactionLineItemCntr*> posted_items_;
  std::vector<const CKXTransactionLineItemCntr*> transfer_items_;
  std::vector<const CKXTransactionLineItemCntr*> virtual_list_;
  bool items_read_ = false;
  bool items_kept_ = false;
  std::string deprCalc_;
  std::string loaded_asset_;
  std::optional<CNQDateTime> items_up_to_;
  std::string new_asset_;  // see UseNewAsset
  // The value sets each plan store of CalcAndSaveAreas fills, kept for the next asset's.
  std::vector<std::unique_ptr<CKXDeprValueSet>> plan_sets_;
};

// A plan source for CKXFixedAssetValues::SetPlanUpTo: a calculator of its own for each call
// computes the year's plan of the postings up to the day.
KXPlanUpTo KXPlanOfPostingsUpTo(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                                KXDeprCalculatorSettings settings);

// Fiscal-year change and close of assets: carries each asset's evaluation parameters and year
// values from one fiscal year into the next (remaining life reduced by the months depreciated,
// the year's end values as the new beginning), recalculates the plan of the new year, marks the
// old year as changed over, and closes or reopens years.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "addon/depreciation/depr_calculator.h"
#include "framework/business_object.h"
#include "platform/hresult.h"

class CKXAssetLineItemRows;
class CKXBoFixedAssets;
class CKXFiscalYears;
class CKXFixedAssetCalculatorExtended;
class CKXFixedAssetsCntrParamsEx;
class CKXFixedAssetsCntrValuesEx;
enum class KXYearRowsStored;
struct KXAssetWalkRow;
struct KXChangePage;

// The progress form while DoYearChange runs (the shell's progress form): a message with a
// bar at a percentage, and its close.
struct KXYearChangeProgress {
  std::function<void(const std::string& text, int percent)> Show;
  std::function<void()> Close;
};

class CKXPeriodClosing : public Persistence::CNQBusinessObject {
 public:
  // Throws _com_error(E_OUTOFMEMORY) when the fiscal years cannot be made. The settings are
  // those of the calculator that plans each asset's new year (the add-on's settings).
  CKXPeriodClosing(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                   const std::shared_ptr<QELtvuiCOM::IApplication>& application, long left,
                   long top, KXDeprCalculatorSettings settings);
  ~CKXPeriodClosing() override;

  // The waits after the first and the last progress message (300 and 500 ms); tests set a
  // clock that does not wait.
  static void SetWait(std::function<void(int milliseconds)> wait);
  void SetProgress(KXYearChangeProgress progress) { progress_ = std::move(progress); }

  HRESULT DoYearChange(const std::string& oldYear);
  // One asset in a transaction of its own; an empty new year is the one after the old.
  HRESULT DoYearChangeSingle(CKXBoFixedAssets& asset, const std::string& oldYear,
                             std::string newYear);
  HRESULT DoYearClose(const std::string& year);
  bool CheckYearCanClosed(const std::string& year);
  bool CheckYearCanOpened(const std::string& year);

  // `items`: the asset's line items. With `rowsAsStored` the asset object's year values of the
  // old year are those stored (just read) and are not read again.
  HRESULT doYearChangeOfParams(CKXBoFixedAssets& asset, const std::string& oldYear,
                               const std::string& newYear, const CKXAssetLineItemRows& items);
  HRESULT doYearChangeOfValues(CKXBoFixedAssets& asset, const std::string& oldYear,
                               const std::string& newYear,
                               const std::shared_ptr<const CKXAssetLineItemRows>& items,
                               bool rowsAsStored);
  // The row's values at the end of the old year, by the asset's calculator.
  HRESULT computeYearEndValues(CKXFixedAssetCalculatorExtended& values, const std::string& oldYear,
                               CKXFixedAssetsCntrValuesEx& row);
  // Months R less the months of the year from S to E used since the start date D; at least 0.
  static long RemainingLifeAfterYear(const CNQDateTime& start, long remaining,
                                     const CNQDateTime& yearFrom, const CNQDateTime& yearTo);

  long GetChangedAssetCount() const { return changed_count_; }

 private:
  void ShowProgress(long textId, const char* fallback, const std::string& argument, int percent);
  std::string Text(long id, const char* fallback, const std::string& a = {},
                   const std::string& b = {}, const std::string& c = {}) const;
  void SetError(long id, const char* fallback, const std::string& a = {}, const std::string& b = {},
                const std::string& c = {});
  static bool ChangesOver(const KXAssetWalkRow& asset, const CNQDateTime& yearEnd);
  // Steps of an asset's change in its frame (logged as DoYearChangeSingle): `level` is the
  // change's own level, or the caller's when a failure fails the caller whole.
  HRESULT InChangeFrame(CKXBoFixedAssets& asset, KXWriteLevel level,
                        const std::function<HRESULT()>& steps);
  // The asset's change up to its writes: its rows of the old year checked, its line items read
  // into `items` unless given there (so that the caller can hand them on), its new year's
  // parameters and values carried into the asset object; `rowsAsStored` as above (an asset
  // just read from the register). `stored` tells WriteNewYear what is stored of the new year.
  HRESULT CarryIntoNewYear(CKXBoFixedAssets& asset, const std::string& oldYear,
                           const std::string& newYear,
                           std::shared_ptr<const CKXAssetLineItemRows>& items, bool rowsAsStored,
                           KXYearRowsStored& stored);
  // The new year's parameters and values of the asset, written in the change's level.
  static HRESULT WriteNewYear(CKXBoFixedAssets& asset, const std::string& newYear,
                              KXYearRowsStored stored);
  HRESULT ChangeAllAssets(const std::string& oldYear, const std::string& newYear,
                          const CNQDateTime& yearEnd);
  // The new year's parameters and values of the first `carried` assets of the page that held
  // none of it, added together (a table at a time) in the change's level.
  HRESULT AddNewYearRows(KXChangePage& page, std::size_t carried, const std::string& newYear,
                         const CLogScope& scope);
  // The assets of a page of the walk (KXChangePage in the source) changed: all read and
  // carried into the new year first, then each written with its new plan.
  HRESULT ChangePage(KXChangePage& page, CKXDeprCalculator& calculator,
                     const HmxUtilities::CboFisYear& hostYear, const std::string& oldYear,
                     const std::string& newYear, const CLogScope& scope);

  std::shared_ptr<QELtvuiCOM::IApplication> application_;
  long language_ = 3;
  long left_ = 0;
  long top_ = 0;
  long changed_count_ = 0;
  KXDeprCalculatorSettings settings_;
  KXYearChangeProgress progress_;
  std::unique_ptr<CKXFiscalYears> years_;
};

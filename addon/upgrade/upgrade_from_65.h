// CKXUpgradeFrom65: the conversion of a database of release 6.5 after its schema delta. It
// gives the text rows without a country the company's country, classifies the depreciation
// areas (posting area 1, additional areas 2) and adds a derived area (3) as a copy of the
// posting area when there is none, gives every asset class the posting area's parameters under
// the derived area, and copies every asset's posting-area rows of every fiscal year
// (evaluation parameters, year values, line items, planned and period depreciation) under the
// derived area. Each step stops the conversion on a failure; what was stored before stays
// (the area step stores nothing before it has found the posting area). Plans are copied as
// they are stored, not recalculated.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/data/fwd.h"
#include "host/ui/fwd.h"
#include "platform/hresult.h"

class CLogScope;
class CKXDeprAreas;
class CKXDeprAreasCntr;

class CKXUpgradeFrom65 {
 public:
  CKXUpgradeFrom65(std::shared_ptr<QELtvuiCOM::IApplication> application,
                   std::shared_ptr<QELtvbsCOM::ICompany> company, std::string language,
                   std::string country);
  ~CKXUpgradeFrom65();
  CKXUpgradeFrom65(const CKXUpgradeFrom65&) = delete;
  CKXUpgradeFrom65& operator=(const CKXUpgradeFrom65&) = delete;

  // 0 on success, else the code of the first failing step.
  HRESULT upgrade();
  // Fills the text tables' countries; rows an earlier run left filled are not doubled. E_FAIL
  // when a table cannot be filled (the others are filled all the same).
  HRESULT upgradeDesc();
  HRESULT upgradeDeprAreas();
  HRESULT upgradeAssetClasses();
  HRESULT upgradeAssets();
  HRESULT upgradeTransaction(const std::string& asstNum, const std::string& fisYear);
  HRESULT upgradeDepreciations(const std::string& asstNum, const std::string& fisYear);
  HRESULT upgradeDeprPlan(const std::string& asstNum, const std::string& fisYear);
  HRESULT upgradeDeprPosted(const std::string& asstNum, const std::string& fisYear);

  long GetPostingArea() const { return posting_area_; }
  long GetDerivedArea() const { return derived_area_; }
  const std::string& GetLanguage() const { return language_; }

 private:
  // The conversion language of the company's country.
  std::string ConversionLanguage() const;
  // Classifies the areas up to the first derived one; the posting area is kept in `posting_`,
  // the additional areas' new rows in `additional` (nothing is stored).
  HRESULT ClassifyAreas(CKXDeprAreas& areas, bool& derivedFound,
                        std::vector<CKXDeprAreasCntr>& additional);
  // Stores the additional areas; a failed update is logged and the others go on.
  void StoreAdditionalAreas(const CLogScope& scope, CKXDeprAreas& areas,
                            const std::vector<CKXDeprAreasCntr>& additional);
  HRESULT AddDerivedArea(CKXDeprAreas& areas);
  HRESULT StorePostingArea(CKXDeprAreas& areas);
  HRESULT CopyAssetYear(const std::string& fisYear);

  std::shared_ptr<QELtvuiCOM::IApplication> application_;
  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  std::string language_;
  std::string country_;
  long posting_area_ = 0;
  long derived_area_ = 0;
  std::unique_ptr<class CKXDeprAreasCntr> posting_;
  std::unique_ptr<class CKXBoFixedAssets> asset_;
};

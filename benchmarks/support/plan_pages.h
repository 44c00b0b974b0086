// The plans of many assets stored as the fiscal-year change stores them: a page of assets read
// first (the assets, their year rows, line items and whether a plan of the year is stored, one
// statement per kind of row for the page), then each asset's plan stored on the object that
// read it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "addon/assets/asset_line_item_rows.h"
#include "addon/assets/asset_pages.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/depreciation/depr_calculator.h"
#include "host/data/company.h"

namespace bench {

class PlanPages {
 public:
  static constexpr std::size_t kSize = 256;

  explicit PlanPages(const QELtvbsCOM::ICompanyPtr& company);

  // Stores the plan of each asset of `numbers` for `year`. Stops at the first asset that cannot
  // be read or whose plan fails (named in `failed`); the plans of those before it are stored.
  HRESULT Store(CKXDeprCalculator& calculator, const std::vector<std::string>& numbers,
                const HmxUtilities::CboFisYear& year, std::string& failed);

 private:
  struct Asset {
    std::unique_ptr<CKXBoFixedAssets> object;
    std::shared_ptr<const CKXAssetLineItemRows> items;
    bool planStored = true;
  };

  // The numbers of the page from `first` on, which advances past them: at most kSize, and none
  // twice (as stored texts compare), so that no asset is read before a write of its own.
  static std::vector<std::string> Take(const std::vector<std::string>& numbers, std::size_t& first);
  // Reads the assets of the page; how many were read before one that cannot be.
  std::size_t Read(const std::vector<std::string>& numbers, const HmxUtilities::CboFisYear& year);
  bool ReadAsset(std::size_t place, const std::string& number,
                 const HmxUtilities::CboFisYear& year);

  QELtvbsCOM::ICompanyPtr company_;
  std::vector<Asset> assets_;
  CKXAssetPages reads_;
};

}  // namespace bench

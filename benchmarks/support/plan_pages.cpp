/*
 * Stores the depreciation plans of a list of assets page by page. Store lets Take cut the next
 * page, Read load its assets into assets_, and then has the calculator update each plan on the
 * object and items just loaded. The entries of assets_ are reused by later pages, so they hold
 * good only until the next Read.
 */
#include "benchmarks/support/plan_pages.h"

#include <unordered_set>

#include "addon/depreciation/depr_plan_store.h"
#include "addon/hostdata/host_fiscal_years.h"

namespace bench {

PlanPages::PlanPages(const QELtvbsCOM::ICompanyPtr& company) : company_(company), reads_(company) {}

HRESULT PlanPages::Store(CKXDeprCalculator& calculator, const std::vector<std::string>& numbers,
                         const HmxUtilities::CboFisYear& year, std::string& failed) {
  // Take moves next on; it takes at least one number, as the first of a page cannot be a repeat.
  for (std::size_t next = 0; next < numbers.size();) {
    const std::vector<std::string> names = Take(numbers, next);
    // Step 1: the page read, up to an asset that cannot be read.
    const std::size_t read = Read(names, year);
    // Step 2: the plans of the assets read, in their order, each on its object and items.
    for (std::size_t place = 0; place < read; ++place) {
      Asset& asset = assets_[place];
      const HRESULT hr =
          calculator.UpdateDeprOfRead(*asset.object, asset.items, year, asset.planStored);
      // Success codes other than S_OK also stop the run and are returned as E_FAIL.
      if (hr != S_OK) {
        failed = names[place];
        return FAILED(hr) ? hr : E_FAIL;
      }
    }
    // The assets before the unreadable one have their plans updated by now.
    if (read < names.size()) {
      failed = names[read];
      return E_FAIL;
    }
  }
  return S_OK;
}

std::vector<std::string> PlanPages::Take(const std::vector<std::string>& numbers,
                                         std::size_t& first) {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  for (; first < numbers.size() && names.size() < kSize; ++first) {
    const std::string& number = numbers[first];
    // A repeat, trailing spaces ignored, ends the page and opens the next, so it is read after its
    // first plan was updated: "A", "B", "A " gives pages of 2 and 1.
    if (!seen.insert(number.substr(0, number.find_last_not_of(' ') + 1)).second) break;
    names.push_back(number);
  }
  return names;
}

std::size_t PlanPages::Read(const std::vector<std::string>& numbers,
                            const HmxUtilities::CboFisYear& year) {
  reads_.SetPage(numbers);
  std::size_t place = 0;
  for (; place < numbers.size() && ReadAsset(place, numbers[place], year); ++place) {
  }
  // The writes that follow read the database as before.
  reads_.SetCurrent(std::string());
  return place;
}

bool PlanPages::ReadAsset(std::size_t place, const std::string& number,
                          const HmxUtilities::CboFisYear& year) {
  reads_.SetCurrent(number);
  while (assets_.size() <= place) {
    assets_.push_back({std::make_unique<CKXBoFixedAssets>(company_, nullptr), nullptr, true});
  }
  Asset& asset = assets_[place];
  try {
    if (FAILED(asset.object->Goto(number))) return false;
    asset.object->SetFisYear(year.GetCategory());
    asset.object->getParamsCount();
    asset.object->getYearValuesCount();
    asset.items = std::make_shared<const CKXAssetLineItemRows>(company_, number);
    asset.planStored = CKXDeprPlanStore::PlanStored(company_, number, year.GetCategory());
  } catch (...) {
    // An exception counts as an unreadable asset, like a failed Goto.
    return false;
  }
  return true;
}

}  // namespace bench

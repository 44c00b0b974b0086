// A report's read of the register into plain rows (asset_rows.h), a page of assets at a time:
// one statement per kind of row for the page (master data, parameters, year values, line
// items), and of the parameters and year values only the years and areas the report computes.
// No collection, field map or asset object is made for an asset.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "addon/reports/asset_page_rows.h"

class CKXAssetRowPages {
 public:
  // The assets a report reads at once.
  static constexpr std::size_t kPageSize = 1000;

  CKXAssetRowPages(std::shared_ptr<QELtvbsCOM::ICompany> company, std::vector<std::string> years,
                   std::vector<long> areas);

  // Reads the rows of the page's assets (each number once, not empty); host errors arrive as
  // _com_error.
  void Read(const std::vector<std::string>& assets);
  // The rows of a page's asset, taken out of the page; false for an asset without master data
  // (or outside the page, or taken already).
  bool Take(const std::string& asstNum, KXAssetRows& rows);

 private:
  enum Kind : std::size_t { kMasters, kParams, kYearValues, kLineItems };
  void ReadMasters(const std::vector<std::string>& assets);
  void ReadParams(const std::vector<std::string>& assets);
  void ReadYearValues(const std::vector<std::string>& assets);
  void ReadLineItems(const std::vector<std::string>& assets);

  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  std::vector<std::string> years_;
  std::vector<long> areas_;
  CKXAssetPageRows page_;
};

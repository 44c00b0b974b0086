// A report's read of the register into plain rows (asset_rows.h), a page of assets at a time:
// one statement per kind of row for the page (master data, parameters, year values, line
// items), and of the parameters and year values only the years and areas the report computes;
// of the year values and line items only the columns the calculator reads (the rows' others
// stay empty). No collection, field map or asset object is made for an asset.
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
  // As Read, for a page that holds every asset from its lowest number to its highest: each kind
  // of row is read by that range of numbers, not by the list.
  void ReadConsecutive(const std::vector<std::string>& assets);
  // From now on the line items read are those of the areas asked for only: for a job whose
  // computation takes no other area's items.
  void ReadItemsOfTheAreasOnly() { items_of_areas_only_ = true; }
  // The rows of a page's asset, taken out of the page; false for an asset without master data
  // (or outside the page, or taken already).
  bool Take(const std::string& asstNum, KXAssetRows& rows);

 private:
  enum Kind : std::size_t { kMasters, kParams, kYearValues, kLineItems };
  // `Assets`: the page's list of numbers, or their range (KXAssetNumberRange).
  template <class Assets>
  void ReadPage(const Assets& assets);
  template <class Assets>
  void ReadMasters(const Assets& assets);
  template <class Assets>
  void ReadParams(const Assets& assets);
  template <class Assets>
  void ReadYearValues(const Assets& assets);
  template <class Assets>
  void ReadLineItems(const Assets& assets);
  // Whether the year is one the pages read: the statements read a range of years.
  bool OfTheYears(const std::string& fisYear) const;

  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  std::vector<std::string> years_;
  std::vector<long> areas_;
  bool items_of_areas_only_ = false;
  CKXAssetPageRows page_;
};

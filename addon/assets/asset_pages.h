// A report's read of the register a page of assets at a time: while the object lives, the rows
// an asset object, its year rows, its line items and its plan read for one asset of the page
// (by its number, as the asset, the account of a line item or its receiving asset) come from
// one statement per kind of row for the whole page (framework/row_pages.h). For reading: the
// job names the page's assets, then each asset before it is read; a writer reads the page's
// assets before it writes any of them (a write drops the page's rows).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/row_pages.h"
#include "host/data/fwd.h"

class CKXAssetPages {
 public:
  // The assets a report reads at once.
  static constexpr std::size_t kPageSize = 1000;

  explicit CKXAssetPages(const std::shared_ptr<QELtvbsCOM::ICompany>& company);

  // The asset numbers of the next page (each once).
  void SetPage(const std::vector<std::string>& assets) { pages_.SetPage(assets); }
  // The asset read next.
  void SetCurrent(const std::string& asstNum) { pages_.SetCurrent(asstNum); }

 private:
  Persistence::CNQRowPages pages_;
};

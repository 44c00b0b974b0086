// An asset as a reading job hands it to the calculator: the rows it read for a page of assets
// at once, plain, instead of the asset object's collections. The parameter and year-value rows
// are those of the years and areas the job computes (and of the ledger's area); the calculator
// carries its years forward in them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "addon/assets/asset_parameters.h"
#include "addon/assets/asset_year_values.h"
#include "addon/assets/transaction_line_items.h"
#include "addon/base/field_values.h"
#include "addon/depreciation/planned_depreciation.h"
#include "framework/date_time.h"

struct KXAssetRows {
  std::string AsstNum;
  std::string Desc;
  CNQDateTime CapDate;
  CNQDateTime AcqDate;
  // The data-transfer key date when set, else the acquisition date (null: no postings).
  CNQDateTime FirstValueDate;
  std::vector<CKXFixedAssetsCntrParamsEx> Params;
  std::vector<CKXFixedAssetsCntrValuesEx> Values;
  // The line items posted on the asset, and those it receives, in the order of document, line
  // and area.
  std::vector<CKXTransactionLineItemCntr> Posted;
  std::vector<CKXTransactionLineItemCntr> Received;
  // The stored plan by slice of the year and area the job computes, when it read it.
  std::optional<std::vector<CKXDeprValuesCntr>> Plan;

  bool HasPostings() const { return !FirstValueDate.IsNull(); }
  // The items posted on the asset, then those it receives from others: each item once.
  std::vector<CKXTransactionLineItemCntr> AllItems() const {
    std::vector<CKXTransactionLineItemCntr> items = Posted;
    for (const CKXTransactionLineItemCntr& item : Received)
      if (!KXSameStoredText(item.GetAccount(), AsstNum)) items.push_back(item);
    return items;
  }
};

// Every line item of one asset, posted on it or received by it, read in one query and held in
// memory, with the selections the loads by asset and year make: a job that works one asset in
// several steps reads its items once and hands them on. Texts compare as the database compares
// them (KXSameStoredText), the rows keep the order the loads give (document, line, area).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "addon/assets/transaction_line_items.h"

class CKXAssetLineItemRows {
 public:
  using Rows = std::vector<CKXTransactionLineItemCntr>;

  // Reads the items; throws as the collection's load does.
  CKXAssetLineItemRows(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                       const std::string& asset);
  // The items of an asset just added, which has none: nothing read.
  explicit CKXAssetLineItemRows(const std::string& asset) : asset_(asset) {}
  // The items of the asset as read already, posted on it or received by it (each once).
  CKXAssetLineItemRows(const std::string& asset, Rows rows)
      : asset_(asset), rows_(std::move(rows)) {}

  const std::string& GetAsstNum() const { return asset_; }
  // Every item, posted on the asset or received by it.
  const Rows& All() const { return rows_; }
  // The items of the year (every year for an empty text) posted on the asset or, with
  // `transfer`, received by it.
  Rows PostedOrReceived(const std::string& fisYear, bool transfer) const;
  // The items of the year posted on the asset or received by it.
  Rows OfYear(const std::string& fisYear) const;

 private:
  std::string asset_;
  Rows rows_;
};

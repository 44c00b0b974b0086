/*
 * Copies the line items of one asset into memory and answers selections by side and year from that
 * copy. The constructor walks a local collection to its end, after which the rows do not change.
 * Each selection passes a test to Select, which returns a new vector in the held order.
 */
#include "addon/assets/asset_line_item_rows.h"

#include <algorithm>
#include <iterator>

#include "addon/base/field_values.h"

CKXAssetLineItemRows::CKXAssetLineItemRows(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                           const std::string& asset)
    : asset_(asset) {
  // The collection walked as it stands: no browser, no container of its own.
  CKXTransactionLineItemPCol items(asset, "", company);
  CKXTransactionLineItemCntr item;
  // Stops at the first result other than S_OK, whether that marks the end or a failure.
  for (HRESULT moved = items.First(item); moved == S_OK; moved = items.Next(item)) {
    rows_.push_back(item);
  }
}

namespace {

template <class Keep>
CKXAssetLineItemRows::Rows Select(const CKXAssetLineItemRows::Rows& rows, Keep keep) {
  CKXAssetLineItemRows::Rows selected;
  std::copy_if(rows.begin(), rows.end(), std::back_inserter(selected), keep);
  return selected;
}

}  // namespace

CKXAssetLineItemRows::Rows CKXAssetLineItemRows::PostedOrReceived(const std::string& fisYear,
                                                                  bool transfer) const {
  return Select(rows_, [&](const CKXTransactionLineItemCntr& item) {
    // With transfer set, the receiver is compared instead of the posting account.
    const bool onAsset =
        KXSameStoredText(transfer ? item.GetTrnfAsst() : item.GetAccount(), asset_);
    return onAsset && (fisYear.empty() || KXSameStoredText(item.GetFisYear(), fisYear));
  });
}

CKXAssetLineItemRows::Rows CKXAssetLineItemRows::OfYear(const std::string& fisYear) const {
  return Select(rows_, [&](const CKXTransactionLineItemCntr& item) {
    return KXSameStoredText(item.GetFisYear(), fisYear);
  });
}

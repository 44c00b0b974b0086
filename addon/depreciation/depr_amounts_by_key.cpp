/*
 * Appends to and searches the ordered amounts map; Add makes no check for duplicates, so FindKey
 * finds the earlier of two equal keys.
 */
#include "addon/depreciation/depr_amounts_by_key.h"

int DeprValueArray::Add(const CKXDeprValueInTimeRange& range) {
  ranges_.push_back(range);
  return GetSize() - 1;
}

int DeprAmountsByKey::FindKey(const CKXDeprKeyByPeriod& key) const {
  for (int i = 0; i < GetCount(); ++i) {
    if (GetKeyAt(i) == key) return i;
  }
  return -1;
}

int DeprAmountsByKey::Add(const CKXDeprKeyByPeriod& key, const DeprValueArray& ranges) {
  entries_.emplace_back(key, ranges);
  return GetCount() - 1;
}

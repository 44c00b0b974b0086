// Special depreciation as one value: its amounts per key (a type pool's code), the automatic
// pool of a type with special depreciation and the manual pool of a manual special type apart.
// What the engine plans and carries, what a retirement or transfer moves and what the register
// counts are values of this type; it alone reads and writes their stored forms: the line items'
// key slots (U_SpDpKey/U_SpDp, U_SpDpKey2/U_SpDp2, U_SpDpKey3/U_SpDp3) and the year values'
// (U_SpDpKey1..3/U_SpDpAcc1..3). An empty key is the amount of rows stored before keys were
// kept apart: it counts under the automatic pool (`WithUnkeyedUnder`).
#pragma once

#include <string>
#include <vector>

#include "framework/currency.h"

class CKXFixedAssetsCntrValues;
class CKXSpecDeprValue;
class CKXTransactionLineItemCntr;

class CKXSpecialDepreciation {
 public:
  // The key slots of the stored forms.
  static constexpr int kStoredSlots = 3;

  struct Entry {
    std::string key;
    CNQCurrency amount;
  };

  CKXSpecialDepreciation() = default;

  // The key's entry takes the amount; a new key is appended (keys keep their first order).
  void Add(const std::string& key, const CNQCurrency& amount);
  // Every key of the other value, times the sign.
  void Add(const CKXSpecialDepreciation& other, const CNQCurrency& sign = CNQCurrency(1));
  // The key's amount; 0 for a key it does not hold.
  CNQCurrency Of(const std::string& key) const;
  CNQCurrency Total() const;
  bool IsZero() const;
  const std::vector<Entry>& Entries() const { return entries_; }
  CKXSpecialDepreciation Negated() const;
  // The amount without a key moved under the key (nothing without a key to move it to).
  CKXSpecialDepreciation WithUnkeyedUnder(const std::string& key) const;
  // `total` spread over the keys in proportion to their amounts, each rounded to cents and the
  // rest on the last key, so that the parts add up to `total`: what a document moves of the
  // value when it moves that total. Without amounts, all of it under `fallbackKey`.
  CKXSpecialDepreciation Spread(const CNQCurrency& total, const std::string& fallbackKey) const;

  // The stored forms. A key beyond the slots is added into the last slot's amount (never lost).
  static CKXSpecialDepreciation OfLineItem(const CKXTransactionLineItemCntr& item);
  void ToLineItem(CKXTransactionLineItemCntr& item) const;
  static CKXSpecialDepreciation OfYearValues(const CKXFixedAssetsCntrValues& row);
  void ToYearValues(CKXFixedAssetsCntrValues& row) const;
  static CKXSpecialDepreciation OfRecord(const CKXSpecDeprValue& record);

  friend bool operator==(const CKXSpecialDepreciation& a, const CKXSpecialDepreciation& b);

 private:
  // The stored slots: at most kStoredSlots entries, zero amounts of keys left out.
  std::vector<Entry> Slots() const;

  std::vector<Entry> entries_;
};

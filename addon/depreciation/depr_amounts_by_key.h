// Depreciation amounts of a posting period in time ranges, keyed by (key text, area, period):
// the time ranges of one period (CKXDeprValueInTimeRange in a DeprValueArray), the key
// (CKXDeprKeyByPeriod) and the ordered map from key to ranges (DeprAmountsByKey).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "framework/currency.h"
#include "framework/date_time.h"
#include "framework/value_container.h"

// One time range with an amount, a code (a special-depreciation key, a project or a profit
// centre) and a second amount.
class CKXDeprValueInTimeRange : public Persistence::CNQValueContainer {
 public:
  CKXDeprValueInTimeRange() = default;
  ~CKXDeprValueInTimeRange() override = default;

  // Dates null, amounts 0, code empty.
  void Reset() { *this = CKXDeprValueInTimeRange(); }

  void SetDateFrom(const CNQDateTime& value) { date_from_ = value; }
  void SetDateTo(const CNQDateTime& value) { date_to_ = value; }
  void SetAmount(const CNQCurrency& value) { amount_ = value; }
  void SetCode(const std::string& value) { code_ = value; }
  void SetAmount2(const CNQCurrency& value) { amount2_ = value; }
  const CNQDateTime& GetDateFrom() const { return date_from_; }
  const CNQDateTime& GetDateTo() const { return date_to_; }
  CNQCurrency GetAmount() const { return amount_; }
  std::string GetCode() const { return code_; }
  CNQCurrency GetAmount2() const { return amount2_; }

 private:
  CNQDateTime date_from_;
  CNQDateTime date_to_;
  CNQCurrency amount_;
  std::string code_;
  CNQCurrency amount2_;
};

// The time ranges of one period; the array owns its elements (copies).
class DeprValueArray {
 public:
  int GetSize() const { return static_cast<int>(ranges_.size()); }
  const CKXDeprValueInTimeRange& GetAt(int i) const { return ranges_[static_cast<std::size_t>(i)]; }
  CKXDeprValueInTimeRange& GetAt(int i) { return ranges_[static_cast<std::size_t>(i)]; }
  // Appends a copy; its index.
  int Add(const CKXDeprValueInTimeRange& range);
  void RemoveAll() { ranges_.clear(); }

 private:
  std::vector<CKXDeprValueInTimeRange> ranges_;
};

// The key of a period's ranges. Equal when key text (case counts), area and period are equal.
class CKXDeprKeyByPeriod : public Persistence::CNQValueContainer {
 public:
  // Empty text, area 0, period 0.
  CKXDeprKeyByPeriod() = default;
  CKXDeprKeyByPeriod(std::string key, long dprArID, long period)
      : key_(std::move(key)), dpr_ar_id_(dprArID), period_(period) {}
  CKXDeprKeyByPeriod(const CKXDeprKeyByPeriod&) = default;
  CKXDeprKeyByPeriod& operator=(const CKXDeprKeyByPeriod&) = default;
  ~CKXDeprKeyByPeriod() override = default;

  // The state the depreciation run starts a key from: empty text, area 100, period 1.
  void Reset() { *this = CKXDeprKeyByPeriod(std::string(), 100, 1); }

  const std::string& GetKey() const { return key_; }
  void SetKey(const std::string& value) { key_ = value; }
  long GetDprArID() const { return dpr_ar_id_; }
  void SetDprArID(long value) { dpr_ar_id_ = value; }
  long GetPeriod() const { return period_; }
  void SetPeriod(long value) { period_ = value; }

  friend bool operator==(const CKXDeprKeyByPeriod& a, const CKXDeprKeyByPeriod& b) {
    return a.key_ == b.key_ && a.dpr_ar_id_ == b.dpr_ar_id_ && a.period_ == b.period_;
  }

 private:
  std::string key_;
  long dpr_ar_id_ = 0;
  long period_ = 0;
};

// Key -> ranges, in insertion order; lookups are linear.
class DeprAmountsByKey {
 public:
  DeprAmountsByKey() = default;
  DeprAmountsByKey(const DeprAmountsByKey&) = default;
  DeprAmountsByKey& operator=(const DeprAmountsByKey&) = default;
  ~DeprAmountsByKey() { RemoveAll(); }

  // Index of the first entry with an equal key; -1 when none.
  int FindKey(const CKXDeprKeyByPeriod& key) const;
  // Appends the key with a copy of the ranges; the entry's index.
  int Add(const CKXDeprKeyByPeriod& key, const DeprValueArray& ranges);
  int GetCount() const { return static_cast<int>(entries_.size()); }
  int GetSize() const { return GetCount(); }
  const CKXDeprKeyByPeriod& GetKeyAt(int i) const {
    return entries_[static_cast<std::size_t>(i)].first;
  }
  const DeprValueArray& GetRangesAt(int i) const {
    return entries_[static_cast<std::size_t>(i)].second;
  }
  DeprValueArray& GetRangesAt(int i) { return entries_[static_cast<std::size_t>(i)].second; }
  void RemoveAll() { entries_.clear(); }

 private:
  std::vector<std::pair<CKXDeprKeyByPeriod, DeprValueArray>> entries_;
};

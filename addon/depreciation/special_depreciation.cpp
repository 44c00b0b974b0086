/*
 * Holds special depreciation as a list of keyed amounts that can grow past the number of slots in
 * the stored rows. Adding merges amounts by key, and the other operations build new values through
 * it, so each key appears once, in the order of first use. Line items, year values and records are
 * read into this form, calculated with, and written back through Slots, which squeezes the list
 * into the stored slots.
 */
#include "addon/depreciation/special_depreciation.h"

#include <algorithm>

#include "addon/assets/asset_year_values.h"
#include "addon/assets/transaction_line_items.h"
#include "addon/depreciation/spec_depr_value.h"

// An entry whose amount comes to zero stays in the list, so its key is not lost.
void CKXSpecialDepreciation::Add(const std::string& key, const CNQCurrency& amount) {
  for (Entry& entry : entries_) {
    if (entry.key == key) {
      entry.amount += amount;
      return;
    }
  }
  entries_.push_back({key, amount});
}

// The factor is applied to each amount: 1 adds the other value, -1 takes it off.
void CKXSpecialDepreciation::Add(const CKXSpecialDepreciation& other, const CNQCurrency& sign) {
  for (const Entry& entry : other.entries_) Add(entry.key, entry.amount * sign);
}

CNQCurrency CKXSpecialDepreciation::Of(const std::string& key) const {
  for (const Entry& entry : entries_) {
    if (entry.key == key) return entry.amount;
  }
  return {};
}

CNQCurrency CKXSpecialDepreciation::Total() const {
  CNQCurrency total;
  for (const Entry& entry : entries_) total += entry.amount;
  return total;
}

bool CKXSpecialDepreciation::IsZero() const {
  return std::all_of(entries_.begin(), entries_.end(),
                     [](const Entry& entry) { return entry.amount.IsZero(); });
}

CKXSpecialDepreciation CKXSpecialDepreciation::Negated() const {
  CKXSpecialDepreciation negated;
  negated.Add(*this, CNQCurrency(-1));
  return negated;
}

// Amounts without a key join those already under the given key: 5 unkeyed and 10 under "A" become
// 15 under "A". An empty key leaves the value unchanged.
CKXSpecialDepreciation CKXSpecialDepreciation::WithUnkeyedUnder(const std::string& key) const {
  if (key.empty()) return *this;
  CKXSpecialDepreciation moved;
  for (const Entry& entry : entries_) moved.Add(entry.key.empty() ? key : entry.key, entry.amount);
  return moved;
}

// Divides a total in proportion to the amounts held: with 60 under "A" and 40 under "B", a total
// of 10 gives 6 and 4. Entries of zero take no share.
CKXSpecialDepreciation CKXSpecialDepreciation::Spread(const CNQCurrency& total,
                                                      const std::string& fallbackKey) const {
  std::vector<const Entry*> weighted;
  std::vector<CNQCurrency> weights;
  CNQCurrency sum;
  for (const Entry& entry : entries_) {
    if (entry.amount.IsZero()) continue;
    weighted.push_back(&entry);
    weights.push_back(entry.amount);
    sum += entry.amount;
  }
  CKXSpecialDepreciation spread;
  if (total.IsZero()) return spread;
  // Amounts such as 50 and -50 add up to zero and give no proportion to divide by, so the whole
  // total goes to the fallback key.
  if (weighted.empty() || sum.IsZero()) {
    spread.Add(fallbackKey, total);
    return spread;
  }
  const std::vector<CNQCurrency> parts = CNQCurrency::Allocate(total, weights, 2);
  // The parts come in the order of the weights, so both vectors must be filled together and skip
  // the same entries.
  for (std::size_t i = 0; i < weighted.size(); ++i) spread.Add(weighted[i]->key, parts[i]);
  return spread;
}

// Entries past the last slot are added to that slot's amount and lose their own key, so the total
// is kept. With three slots, 10, 20, 30 and 5 become 10, 20 and 35. A keyed entry of zero still
// takes a slot.
std::vector<CKXSpecialDepreciation::Entry> CKXSpecialDepreciation::Slots() const {
  std::vector<Entry> slots;
  for (const Entry& entry : entries_) {
    if (entry.key.empty() && entry.amount.IsZero()) continue;
    if (static_cast<int>(slots.size()) < kStoredSlots) {
      slots.push_back(entry);
    } else {
      slots.back().amount += entry.amount;
    }
  }
  return slots;
}

CKXSpecialDepreciation CKXSpecialDepreciation::OfLineItem(const CKXTransactionLineItemCntr& item) {
  CKXSpecialDepreciation value;
  const std::pair<std::string, CNQCurrency> slots[] = {{item.GetSpDpKey(), item.GetSpDp()},
                                                       {item.GetSpDpKey2(), item.GetSpDp2()},
                                                       {item.GetSpDpKey3(), item.GetSpDp3()}};
  for (const auto& [key, amount] : slots) {
    // A key with a zero amount is dropped here, unlike in OfYearValues and OfRecord, which keep
    // it.
    if (!amount.IsZero()) value.Add(key, amount);
  }
  return value;
}

// Writes all three slots each time; those without an entry get an empty key and a zero amount, so
// nothing of the item's earlier values remains.
void CKXSpecialDepreciation::ToLineItem(CKXTransactionLineItemCntr& item) const {
  const std::vector<Entry> slots = Slots();
  const auto key = [&](std::size_t i) { return i < slots.size() ? slots[i].key : std::string(); };
  const auto amount = [&](std::size_t i) {
    return i < slots.size() ? slots[i].amount : CNQCurrency();
  };
  item.SetSpDpKey(key(0));
  item.SetSpDp(amount(0));
  item.SetSpDpKey2(key(1));
  item.SetSpDp2(amount(1));
  item.SetSpDpKey3(key(2));
  item.SetSpDp3(amount(2));
}

CKXSpecialDepreciation CKXSpecialDepreciation::OfYearValues(const CKXFixedAssetsCntrValues& row) {
  CKXSpecialDepreciation value;
  const std::pair<std::string, CNQCurrency> slots[] = {{row.GetSpDpKey1(), row.GetSpDpAcc1()},
                                                       {row.GetSpDpKey2(), row.GetSpDpAcc2()},
                                                       {row.GetSpDpKey3(), row.GetSpDpAcc3()}};
  for (const auto& [key, amount] : slots) {
    // Keeping a key whose amount is zero lets it go back to the row through ToYearValues.
    if (!key.empty() || !amount.IsZero()) value.Add(key, amount);
  }
  return value;
}

void CKXSpecialDepreciation::ToYearValues(CKXFixedAssetsCntrValues& row) const {
  const std::vector<Entry> slots = Slots();
  const auto key = [&](std::size_t i) { return i < slots.size() ? slots[i].key : std::string(); };
  const auto amount = [&](std::size_t i) {
    return i < slots.size() ? slots[i].amount : CNQCurrency();
  };
  row.SetSpDpKey1(key(0));
  row.SetSpDpAcc1(amount(0));
  row.SetSpDpKey2(key(1));
  row.SetSpDpAcc2(amount(1));
  row.SetSpDpKey3(key(2));
  row.SetSpDpAcc3(amount(2));
}

// Slots with the same key are merged into one entry by Add.
CKXSpecialDepreciation CKXSpecialDepreciation::OfRecord(const CKXSpecDeprValue& record) {
  CKXSpecialDepreciation value;
  for (int n = 1; n <= kStoredSlots; ++n) {
    if (!record.GetKey(n).empty() || !record.GetAmount(n).IsZero())
      value.Add(record.GetKey(n), record.GetAmount(n));
  }
  return value;
}

// The order of entries does not matter. Equal sizes are required, so an extra entry of zero makes
// two values differ even when their totals agree.
bool operator==(const CKXSpecialDepreciation& a, const CKXSpecialDepreciation& b) {
  if (a.entries_.size() != b.entries_.size()) return false;
  for (const CKXSpecialDepreciation::Entry& entry : a.entries_) {
    if (b.Of(entry.key) != entry.amount) return false;
  }
  return true;
}

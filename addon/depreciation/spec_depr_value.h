// Special-depreciation amounts by key: up to three (key, amount) slots and a spare amount that
// answers for a key no slot holds. An empty key marks a free slot.
#pragma once

#include <string>

#include "framework/currency.h"

class CKXSpecDeprValue {
 public:
  CKXSpecDeprValue() = default;
  CKXSpecDeprValue(const CKXSpecDeprValue&) = default;
  CKXSpecDeprValue& operator=(const CKXSpecDeprValue&) = default;
  virtual ~CKXSpecDeprValue() = default;

  // Keys empty, their amounts 0; the spare amount stays.
  void Reset();
  // Copies keys and amounts, not the spare amount.
  void Assign(const CKXSpecDeprValue& other);

  // Key 1 for n = 1, key 2 for n = 2, key 3 for any other n.
  std::string& GetKeyRef(int n);
  // Amount 1, 2 or 3 for n = 1, 2, 3; the spare amount for any other n.
  CNQCurrency& GetAmountRef(int n);
  const CNQCurrency& GetAmount(int n) const;
  const std::string& GetKey(int n) const;

  // The amount of the first slot with the key; the spare amount when none has it.
  CNQCurrency& GetByKey(const std::string& key);
  CNQCurrency GetByKey(const std::string& key) const;
  // The slot with the key takes (adds) the amount; else the first free slot takes key and
  // amount; with no free slot the amount is dropped.
  void SetByKey(const std::string& key, const CNQCurrency& amount);
  void AddByKey(const std::string& key, const CNQCurrency& amount);
  void PutInFreeSlot(const std::string& key, const CNQCurrency& amount);

  CNQCurrency GetTotal() const;
  void Log(const std::string& label) const;

 private:
  // Slot 0..2 of the key, or -1.
  int FindSlot(const std::string& key) const;

  std::string key_[3];
  CNQCurrency amount_[3];
  CNQCurrency spare_;
};

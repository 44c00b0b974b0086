/*
 * Keeps amounts in parallel arrays of three keys and three amounts, where the same index belongs
 * together. Access by key goes through one linear search, and that search with an empty key also
 * finds a free slot for a new key. Reads and writes that match no slot are sent to the shared
 * spare amount, which the total leaves out.
 */
#include "addon/depreciation/spec_depr_value.h"

#include "addon/base/common.h"
#include "framework/log.h"

void CKXSpecDeprValue::Reset() {
  for (int i = 0; i < 3; ++i) {
    key_[i].clear();
    amount_[i] = CNQCurrency();
  }
}

void CKXSpecDeprValue::Assign(const CKXSpecDeprValue& other) {
  for (int i = 0; i < 3; ++i) {
    key_[i] = other.key_[i];
    amount_[i] = other.amount_[i];
  }
}

std::string& CKXSpecDeprValue::GetKeyRef(int n) {
  return n == 1 ? key_[0] : (n == 2 ? key_[1] : key_[2]);
}

const std::string& CKXSpecDeprValue::GetKey(int n) const {
  return n == 1 ? key_[0] : (n == 2 ? key_[1] : key_[2]);
}

// Writing through the reference for an n outside 1 to 3 changes the spare amount, and later
// lookups that miss will return that value.
CNQCurrency& CKXSpecDeprValue::GetAmountRef(int n) {
  return n >= 1 && n <= 3 ? amount_[n - 1] : spare_;
}

const CNQCurrency& CKXSpecDeprValue::GetAmount(int n) const {
  return n >= 1 && n <= 3 ? amount_[n - 1] : spare_;
}

// The first match wins, so an empty key yields the lowest free slot.
int CKXSpecDeprValue::FindSlot(const std::string& key) const {
  for (int i = 0; i < 3; ++i) {
    if (key_[i] == key) return i;
  }
  return -1;
}

// A missing key gets no slot here; use SetByKey or AddByKey to create one.
CNQCurrency& CKXSpecDeprValue::GetByKey(const std::string& key) {
  const int slot = FindSlot(key);
  return slot < 0 ? spare_ : amount_[slot];
}

CNQCurrency CKXSpecDeprValue::GetByKey(const std::string& key) const {
  const int slot = FindSlot(key);
  return slot < 0 ? spare_ : amount_[slot];
}

void CKXSpecDeprValue::SetByKey(const std::string& key, const CNQCurrency& amount) {
  const int slot = FindSlot(key);
  if (slot < 0) {
    PutInFreeSlot(key, amount);
  } else {
    amount_[slot] = amount;
  }
}

void CKXSpecDeprValue::AddByKey(const std::string& key, const CNQCurrency& amount) {
  const int slot = FindSlot(key);
  if (slot < 0) {
    PutInFreeSlot(key, amount);
  } else {
    amount_[slot] += amount;
  }
}

// Does not check whether the key is already held; SetByKey and AddByKey do that first. The slot's
// old amount is replaced, not added to.
void CKXSpecDeprValue::PutInFreeSlot(const std::string& key, const CNQCurrency& amount) {
  const int slot = FindSlot(std::string());
  if (slot < 0) return;
  key_[slot] = key;
  amount_[slot] = amount;
}

CNQCurrency CKXSpecDeprValue::GetTotal() const { return amount_[0] + amount_[1] + amount_[2]; }

void CKXSpecDeprValue::Log(const std::string& label) const {
  CLogBase<CReturnValue<void>> scope("CKXSpecDeprValue::Log", GetLogContext(), false);
  scope.LogDbg0("SpecDepr[%s] = (%s=%s, %s=%s, %s=%s)", label, key_[0], amount_[0].ToBSTR(),
                key_[1], amount_[1].ToBSTR(), key_[2], amount_[2].ToBSTR());
}

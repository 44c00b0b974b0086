// Valid values (value and description pairs) and the combo box (113) and pane combo box
// (104). A combo's value lives in its bound source (or in the item); the selected entry is the
// valid value equal to it. Selecting a pane combo's value also sets the form's pane level
// to that value when it is a number.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/ui/item.h"

namespace QELtvuiCOM {

struct IValidValue {
  std::string Value;
  std::string Description;
};

using IValidValuePtr = std::shared_ptr<IValidValue>;

class IValidValues {
 public:
  int Count() const { return static_cast<int>(values_.size()); }
  // By 0-based index; throws when out of range.
  IValidValuePtr Item(int index) const;
  // By value; null when absent.
  IValidValuePtr Find(const std::string& value) const;
  int IndexOf(const std::string& value) const;  // -1 when absent
  // By 0-based index (key is its decimal text), by value or by description; -1 when absent.
  int IndexOfKey(const std::string& key, BoSearchKey search_key) const;
  // Adds an entry; throws when the value exists already.
  void Add(const std::string& value, const std::string& description);
  // Removes by 0-based index (psk_Index, key is its decimal text), by value or by
  // description; throws when absent.
  void Remove(const std::string& key, BoSearchKey search_key = psk_ByValue);
  void RemoveAt(int index);
  void RemoveAll() { values_.clear(); }
  const std::vector<IValidValuePtr>& All() const { return values_; }

 private:
  std::vector<IValidValuePtr> values_;
};

class IComboBox : public IItem {
 public:
  using IItem::IItem;
  IValidValues& ValidValues() { return valid_values_; }
  const IValidValues& ValidValues() const { return valid_values_; }
  // The entry whose value equals the combo's value; null when nothing is selected.
  IValidValuePtr Selected() const;
  // The combo's value (also when it is not among the valid values).
  std::string Value() const { return ReadValue(); }
  // Selects by code (no events): by value, by description or by 0-based index; throws when
  // no entry matches.
  void Select(const std::string& key, BoSearchKey search_key = psk_ByValue);
  // Sets the value directly (as a bound source's value put would).
  void SetValue(const std::string& value);

  // The selected entry's description when DisplayDesc, else the value.
  std::string DisplayValue() const override;

 private:
  IValidValues valid_values_;
};

}  // namespace QELtvuiCOM

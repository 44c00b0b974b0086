/*
 * Keeps an ordered list of value and description pairs and ties a combo box's stored value to it.
 * Add refuses a value that is already listed, while descriptions may repeat. A combo keeps no
 * selected index: Select turns a key into an entry and writes that entry's value, and Selected
 * looks the entry up again from the stored value at each call.
 */
#include "host/ui/combo_box.h"

#include "platform/com_error.h"
#include "platform/variant.h"

namespace QELtvuiCOM {

IValidValuePtr IValidValues::Item(int index) const {
  if (index < 0 || index >= Count())
    throw _com_error(E_INVALIDARG, "Valid value index out of range: " + std::to_string(index));
  return values_[static_cast<std::size_t>(index)];
}

int IValidValues::IndexOf(const std::string& value) const {
  for (std::size_t i = 0; i < values_.size(); ++i)
    if (values_[i]->Value == value) return static_cast<int>(i);
  return -1;
}

IValidValuePtr IValidValues::Find(const std::string& value) const {
  int index = IndexOf(value);
  return index < 0 ? nullptr : values_[static_cast<std::size_t>(index)];
}

void IValidValues::Add(const std::string& value, const std::string& description) {
  if (IndexOf(value) >= 0) throw _com_error(E_INVALIDARG, "Valid value already exists: " + value);
  values_.push_back(std::make_shared<IValidValue>(IValidValue{value, description}));
}

int IValidValues::IndexOfKey(const std::string& key, BoSearchKey search_key) const {
  switch (search_key) {
    case psk_Index: {
      int index = TextToLong(key);
      // Only digits and blanks count as an index, so "-1" or "1a" gives -1 whatever number
      // TextToLong makes of it. With three entries "2" finds the last one and "3" gives -1.
      bool numeric = !key.empty() && key.find_first_not_of(" 0123456789") == std::string::npos;
      return numeric && index >= 0 && index < Count() ? index : -1;
    }
    case psk_ByDescription:
      // Descriptions need not be unique; the first match in list order wins.
      for (int i = 0; i < Count(); ++i)
        if (values_[static_cast<std::size_t>(i)]->Description == key) return i;
      return -1;
    case psk_ByValue:
    default:
      return IndexOf(key);
  }
}

void IValidValues::Remove(const std::string& key, BoSearchKey search_key) {
  int index = IndexOfKey(key, search_key);
  if (index < 0) throw _com_error(E_INVALIDARG, "Valid value not found: " + key);
  RemoveAt(index);
}

void IValidValues::RemoveAt(int index) {
  if (index < 0 || index >= Count())
    throw _com_error(E_INVALIDARG, "Valid value index out of range: " + std::to_string(index));
  // The entries after this one move down by one, so an index read earlier may now mean another
  // entry.
  values_.erase(values_.begin() + index);
}

IValidValuePtr IComboBox::Selected() const { return valid_values_.Find(ReadValue()); }

void IComboBox::Select(const std::string& key, BoSearchKey search_key) {
  int index = valid_values_.IndexOfKey(key, search_key);
  if (index < 0) throw _com_error(E_INVALIDARG, "Combo box " + UniqueID() + ": no entry " + key);
  SetValue(valid_values_.Item(index)->Value);
}

void IComboBox::SetValue(const std::string& value) {
  WriteValue(value);
  NotifyChanged();
}

std::string IComboBox::DisplayValue() const {
  auto selected = Selected();
  // A stored value without an entry is shown as it stands, so the user still sees what the source
  // holds.
  if (!selected) return ReadValue();
  return DisplayDesc() ? selected->Description : selected->Value;
}

}  // namespace QELtvuiCOM

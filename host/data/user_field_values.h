// The user-field set of a host object (items, journal entries): values of the "U_" columns of
// the object's table, found by name. Only fields that exist as columns can be addressed; a
// value set on the object is written with its next Add or Update, the others keep their
// stored value (or the column default on Add). A text set on a date field must be a date or
// empty (the empty date); otherwise the write fails.
#pragma once

#include <map>
#include <string>

#include "platform/variant.h"

namespace QELtvbsCOM {

class ICompany;

class IUserField {
 public:
  explicit IUserField(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  const _variant_t& Value() const { return value_; }
  void SetValue(const _variant_t& value) {
    value_ = value;
    changed_ = true;
  }

  // For the owning object.
  bool Changed() const { return changed_; }
  void Load(const _variant_t& value) {
    value_ = value;
    changed_ = false;
  }

 private:
  std::string name_;
  _variant_t value_;
  bool changed_ = false;
};

class IUserFields {
 public:
  IUserFields(ICompany& company, std::string table) : company_(company), table_(std::move(table)) {}

  // The field of a column ("U_KX_TCODE"; ASCII case ignored). A name that is no user-field
  // column of the table sets the company's last error and throws _com_error.
  IUserField& Item(const std::string& name);

  // Forgets every value (a new object).
  void Clear() { fields_.clear(); }
  // Reads every user field of the row whose key column equals the key.
  void Load(const std::string& key_column, const _variant_t& key);
  // Writes the fields set since the last Load into the row whose key column equals the key.
  void Save(const std::string& key_column, const _variant_t& key);

 private:
  ICompany& company_;
  std::string table_;
  std::map<std::string, IUserField> fields_;  // key: upper-case column name
};

}  // namespace QELtvbsCOM

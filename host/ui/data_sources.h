// A form's data sources: user data sources (a value held by the form, bound to items and
// matrix columns) and database data sources (a host table, declared only).
//
// Values are texts whatever the type: amounts and dates are stored as written ("20991231").
// A value must fit the source's type: whole numbers (types 0, 1) an optional sign and digits;
// the other numbers (2-7) also one decimal mark ("." or the company's); dates (10) a valid day
// as "yyyymmdd" or in the company's display form ("31.12.2024"; day and month may have one
// digit, the year two); texts (8, 9) at most their size in characters (size 0: no limit).
// The empty value fits every type. Anything else throws _com_error and changes nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/ui/ui_enums.h"
#include "platform/variant.h"

namespace QELtvbsCOM {
struct DisplayFormats;
}

namespace QELtvuiCOM {

class IApplication;

// A day ("yyyymmdd" or in the company's display form) as the company writes it: "31.12.2024";
// a text that is no day stays as it is.
std::string ShownDate(const std::string& value, const QELtvbsCOM::DisplayFormats& formats);

class IUserDataSource {
 public:
  // The application gives the company's display formats (the defaults without one).
  IUserDataSource(std::string uid, BoDataType type, int length,
                  std::weak_ptr<IApplication> app = {});

  const std::string& UID() const { return uid_; }
  BoDataType DataType() const { return type_; }
  int Length() const { return length_; }

  const std::string& Value() const { return value_; }
  void SetValue(const std::string& value);
  // The second value property: the same value (check boxes write "Y" / "N" here).
  const std::string& ValueEx() const { return value_; }
  void SetValueEx(const std::string& value) { SetValue(value); }
  // Throws _com_error when the value does not fit the source's type (see above).
  void CheckValue(const std::string& value) const;
  // Typed put: numbers in their shortest form, dates as "YYYYMMDD", null and empty as "".
  void SetTypedValue(const _variant_t& value);
  // A value of this source as the user sees it: a date source shows a day, whether given as
  // "YYYYMMDD" or in the company's format, in the company's format; other values as they are.
  std::string Shown(const std::string& value) const;

 private:
  std::string uid_;
  BoDataType type_;
  int length_;
  std::string value_;
  std::weak_ptr<IApplication> app_;
};

using IUserDataSourcePtr = std::shared_ptr<IUserDataSource>;

class IUserDataSources {
 public:
  explicit IUserDataSources(std::weak_ptr<IApplication> app = {}) : app_(std::move(app)) {}

  int Count() const { return static_cast<int>(sources_.size()); }
  // By uid; throws when absent.
  IUserDataSourcePtr Item(const std::string& uid) const;
  // By 0-based index; throws when out of range.
  IUserDataSourcePtr ItemAt(int index) const;
  IUserDataSourcePtr Find(const std::string& uid) const;  // null when absent
  // Adds a source; throws when the uid exists, is empty or longer than 254 characters, or
  // the type is not a host data type (0-10).
  IUserDataSourcePtr Add(const std::string& uid, BoDataType type, int length = 0);

 private:
  std::weak_ptr<IApplication> app_;
  std::vector<IUserDataSourcePtr> sources_;
};

class IDBDataSource {
 public:
  explicit IDBDataSource(std::string table) : table_(std::move(table)) {}
  const std::string& TableName() const { return table_; }
  // The host keeps no rows for these in this engine.
  int Size() const { return 0; }

 private:
  std::string table_;
};

using IDBDataSourcePtr = std::shared_ptr<IDBDataSource>;

class IDBDataSources {
 public:
  int Count() const { return static_cast<int>(sources_.size()); }
  IDBDataSourcePtr Item(const std::string& table) const;  // throws when absent
  IDBDataSourcePtr ItemAt(int index) const;
  // Adds a table; adding a table twice returns the existing one.
  IDBDataSourcePtr Add(const std::string& table);

 private:
  std::vector<IDBDataSourcePtr> sources_;
};

class IDataSources {
 public:
  explicit IDataSources(std::weak_ptr<IApplication> app = {}) : user_(std::move(app)) {}

  IUserDataSources& UserDataSources() { return user_; }
  const IUserDataSources& UserDataSources() const { return user_; }
  IDBDataSources& DBDataSources() { return db_; }
  const IDBDataSources& DBDataSources() const { return db_; }

 private:
  IUserDataSources user_;
  IDBDataSources db_;
};

}  // namespace QELtvuiCOM

// Test helpers for the host data layer: a company file in a fresh temporary folder, and
// shortcuts to define user tables and fields through the host's definition objects.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/data/user_tables.h"

namespace hostdata_test {

// Owns its folder for as long as it lives and deletes it with all content at the end. Pass it by
// reference, because a copy would delete the same folder when it goes.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
    // string.
    std::string pattern = (std::filesystem::temp_directory_path() / "hostdata-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::shared_ptr<QELtvbsCOM::ICompany> CreateCompany(
    const std::string& path, QELtvbsCOM::CompanySettings settings = {}) {
  return QELtvbsCOM::ICompany::Create(path, settings, "manager");
}

inline void AddUserTable(QELtvbsCOM::ICompany& company, const std::string& name) {
  auto table =
      company.GetBusinessObjectAs<QELtvbsCOM::IUserTableDefinition>(QELtvbsCOM::oUserTables);
  table->TableName = name;
  table->TableDescription = name;
  // ASSERT_EQ leaves only this helper, so after a failure the calling test carries on.
  ASSERT_EQ(table->Add(), 0) << company.LastErrorText();
}

inline void AddField(QELtvbsCOM::ICompany& company, const std::string& table,
                     const std::string& name, QELtvbsCOM::UserFieldType type, int size = 0,
                     const std::string& default_value = {}, bool mandatory = false) {
  auto field =
      company.GetBusinessObjectAs<QELtvbsCOM::IUserFieldDefinition>(QELtvbsCOM::oUserFields);
  field->TableName = table;
  field->Name = name;
  field->Description = name;
  field->Type = type;
  field->Size = size;
  field->DefaultValue = default_value;
  field->Mandatory = mandatory;
  ASSERT_EQ(field->Add(), 0) << company.LastErrorText();
}

using Rows = std::vector<std::vector<std::string>>;

// All rows of a text as strings (dates as ISO text, null as "<null>").
inline Rows Query(QELtvbsCOM::ICompany& company, const std::string& sql) {
  // The company must already be held by a shared_ptr; otherwise shared_from_this throws
  // std::bad_weak_ptr.
  auto recordset = std::make_shared<QELtvbsCOM::IRecordset>(
      std::static_pointer_cast<QELtvbsCOM::ICompany>(company.shared_from_this()));
  recordset->DoQuery(sql);
  Rows rows;
  for (recordset->MoveFirst(); !recordset->EoF(); recordset->MoveNext()) {
    std::vector<std::string> row;
    for (int i = 0; i < recordset->Fields().Count(); ++i) {
      const _variant_t value = recordset->FieldValue(i);
      // The marker keeps a null apart from an empty string, which comes back as "".
      row.push_back(value.IsNull() ? "<null>" : value.ToString());
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace hostdata_test

// Test helpers for created companies: a company made by the company tool's creation code in a
// fresh temporary folder, and reading single values with plain SQLite statements.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "host/company/company_creator.h"
#include "host/data/company.h"
#include "host/data/sqlite_statement.h"

namespace hostcompany_test {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hostcompany-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline QELtvbsCOM::ICompanyPtr MakeCompany(const ScratchFolder& folder, const std::string& country,
                                           int year = 2024, bool segmented = false) {
  host::company::CompanyCreationOptions options;
  options.country = country;
  options.year = year;
  options.segmented = segmented;
  return host::company::CreateCompany(folder.File(country + ".db"), options);
}

// The first column of the first row as text ("" when there is no row or it is null).
inline std::string Text(QELtvbsCOM::ICompany& company, const std::string& sql,
                        const std::string& parameter = {}) {
  host::data::Statement statement(company, sql);
  if (!parameter.empty()) statement.Bind(1, parameter);
  return statement.Step() ? statement.ColumnText(0) : std::string();
}

inline long long Count(QELtvbsCOM::ICompany& company, const std::string& sql,
                       const std::string& parameter = {}) {
  host::data::Statement statement(company, sql);
  if (!parameter.empty()) statement.Bind(1, parameter);
  return statement.Step() ? statement.ColumnInt64(0) : -1;
}

}  // namespace hostcompany_test

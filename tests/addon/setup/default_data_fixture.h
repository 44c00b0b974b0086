// Companies for the default-data tests: a company of a country made by the company tool with
// the add-on's base schema installed, made once per country and test program and copied for
// each test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/test_files.h"
#include "framework/db_def.h"
#include "framework/log.h"
#include "framework/persistent_collection_cache.h"
#include "framework/version.h"
#include "host/company/company_creator.h"
#include "host/data/company.h"
#include "host/data/sqlite_statement.h"
#include "platform/com_error.h"

namespace default_data_test {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The data rows of a default table file (header dropped), split at tabs, read independently of
// the program's reader.
inline std::vector<std::vector<std::string>> DefaultFileRows(const std::string& set,
                                                             const std::string& table) {
  std::ifstream in(
      test_support::SourceFolder() / "addon" / "setup" / "defaults" / set / (table + ".tsv"),
      std::ios::binary);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  for (bool header = true; std::getline(in, line); header = false) {
    if (header) continue;
    std::vector<std::string> cells(1);
    for (char c : line) {
      if (c == '\t') {
        cells.emplace_back();
      } else {
        cells.back() += c;
      }
    }
    rows.push_back(cells);
  }
  return rows;
}

// The test program's own folder for companies and logs, made on first use and removed with
// everything in it when the program ends.
inline const std::filesystem::path& ScratchFolder() {
  struct Folder {
    Folder()
        : path(std::filesystem::temp_directory_path() /
               ("kx_defaults_" + std::to_string(::getpid()))) {
      std::filesystem::create_directories(path);
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
  };
  static const Folder folder;
  return folder.path;
}

inline void RemoveCompanyFiles(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

// The template company of a country (made on first use).
inline const std::string& TemplateCompany(const std::string& country) {
  static std::map<std::string, std::string> templates;
  auto found = templates.find(country);
  if (found != templates.end()) return found->second;
  const std::string path = (ScratchFolder() / ("template_" + country + ".db")).string();
  RemoveCompanyFiles(path);
  host::company::CompanyCreationOptions options;
  options.country = country;
  options.year = 2024;
  QELtvbsCOM::ICompanyPtr company = host::company::CreateCompany(path, options);
  const std::string base =
      ReadFile(test_support::SourceFolder() / "addon" / "resources" / "db" / "19501_base.xml");
  CNQDbDef definition(
      nullptr, company,
      [&](long id) { return id == 19501 ? std::optional<std::string>(base) : std::nullopt; }, "KX",
      3);
  if (definition.Create(19501, false, CNQVersion()) != S_OK)
    throw _com_error(E_FAIL, "base schema not installed");
  company.reset();
  for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(path + suffix);
  return templates.emplace(country, path).first->second;
}

// A fresh copy of the country's template, opened; removed with the object.
class CompanyCopy {
 public:
  explicit CompanyCopy(const std::string& country, const std::string& name) {
    path_ = (ScratchFolder() / (name + "_" + country + ".db")).string();
    RemoveCompanyFiles(path_);
    std::filesystem::copy_file(TemplateCompany(country), path_);
    company_ = QELtvbsCOM::ICompany::Open(path_, "manager");
    Persistence::CDBRecordCache::ClearAllCaches();
  }
  ~CompanyCopy() {
    Persistence::CDBRecordCache::ClearAllCaches();
    company_.reset();
    RemoveCompanyFiles(path_);
  }
  CompanyCopy(const CompanyCopy&) = delete;
  CompanyCopy& operator=(const CompanyCopy&) = delete;

  const QELtvbsCOM::ICompanyPtr& Company() const { return company_; }

  // The first column of the first row as text, "<none>" without a row.
  std::string Scalar(const std::string& sql) const {
    host::data::Statement statement(*company_, sql);
    return statement.Step() ? statement.ColumnValue(0).ToString() : "<none>";
  }
  long long Count(const std::string& sql) const { return std::stoll(Scalar(sql)); }

 private:
  std::string path_;
  QELtvbsCOM::ICompanyPtr company_;
};

// A log file for the test's scopes, read back by Text().
class TestLog {
 public:
  explicit TestLog(const std::string& name) : path_((ScratchFolder() / (name + ".log")).string()) {
    std::filesystem::remove(path_);
    CNQLogFile::Open(path_, NQLogLevel::kInfo);
  }
  ~TestLog() {
    CNQLogFile::Close();
    std::filesystem::remove(path_);
  }
  std::string Text() const { return ReadFile(path_); }

 private:
  std::string path_;
};

inline std::string CurrentTestName() {
  return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

}  // namespace default_data_test

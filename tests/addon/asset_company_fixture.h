// A company made by the company tool with the add-on's base tables installed, made once per
// test program and copied for each test, with a log file the test can read.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "common/test_files.h"
#include "framework/db_def.h"
#include "framework/log.h"
#include "framework/persistent_collection_cache.h"
#include "framework/version.h"
#include "host/company/company_creator.h"
#include "host/data/company.h"
#include "host/data/sqlite_statement.h"
#include "platform/com_error.h"

namespace asset_test {

// Reads in binary mode, so the bytes come back unchanged. A file that cannot be opened gives an
// empty string, not an error.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The German company of the company tool with the base document installed.
inline std::string MakeTemplateCompany() {
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  const std::string path =
      (folder / ("kx_assets_template_" + std::to_string(::getpid()) + ".db")).string();
  // A database left by an earlier process with the same id would be in the way. Its -wal and -shm
  // files go too, since SQLite would take them as belonging to the new database.
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  host::company::CompanyCreationOptions options;
  options.country = "DE";
  options.year = 2024;
  QELtvbsCOM::ICompanyPtr company = host::company::CreateCompany(path, options);
  const std::string document =
      ReadFile(test_support::SourceFolder() / "addon" / "resources" / "db" / "19501_base.xml");
  // The loader answers for document 19501 alone and gives nullopt for other ids.
  CNQDbDef definition(
      nullptr, company,
      [&](long id) { return id == 19501 ? std::optional<std::string>(document) : std::nullopt; },
      "KX", 3);
  const std::string log = path + ".log";
  CNQLogFile::Open(log, NQLogLevel::kInfo);
  const HRESULT installed = definition.Create(19501, false, CNQVersion());
  CNQLogFile::Close();
  // The log is read before it is deleted, so the exception can carry the reason the installation
  // failed.
  const std::string logged = ReadFile(log);
  std::filesystem::remove(log);
  if (installed != S_OK) throw _com_error(E_FAIL, "19501 not installed: " + logged);
  // The company is released before the side files are deleted. SQLite moves the write-ahead log
  // into the main file when the last connection closes, and SetUp copies just that main file.
  company.reset();
  for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(path + suffix);
  return path;
}

class AssetCompanyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The path is static and kept for the whole process, so later suites on this fixture find it
    // filled and skip the slow creation.
    if (template_.empty()) template_ = MakeTemplateCompany();
  }

  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string stem = "kx_assets_" + name + "_" + std::to_string(::getpid());
    path_ = (folder / (stem + ".db")).string();
    log_ = (folder / (stem + ".log")).string();
    // Needs path_ and log_ to be set. copy_file throws when its target exists, so leftovers must
    // go first.
    RemoveFiles();
    std::filesystem::copy_file(template_, path_);
    company_ = QELtvbsCOM::ICompany::Open(path_, "manager");
    // The record caches outlive a test; without clearing them, rows read from the previous test's
    // company could be served for this one.
    Persistence::CDBRecordCache::ClearAllCaches();
    ASSERT_EQ(CNQLogFile::Open(log_, NQLogLevel::kDebug0), S_OK);
  }

  // The log is closed and the company released before their files are deleted.
  void TearDown() override {
    CNQLogFile::Close();
    Persistence::CDBRecordCache::ClearAllCaches();
    company_.reset();
    RemoveFiles();
  }

  // remove only returns false for a file that does not exist, so this may run before the files are
  // made.
  void RemoveFiles() {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path_ + suffix);
    std::filesystem::remove(log_);
  }

  std::string Log() const { return ReadFile(log_); }

  // The first column of the first row as text ("<none>" without a row).
  std::string Scalar(const std::string& sql) {
    host::data::Statement statement(*company_, sql);
    return statement.Step() ? statement.ColumnValue(0).ToString() : "<none>";
  }
  long long Count(const std::string& sql) { return std::stoll(Scalar(sql)); }

  static inline std::string template_;
  std::string path_;
  std::string log_;
  QELtvbsCOM::ICompanyPtr company_;
};

}  // namespace asset_test

// A company made by the company tool with the add-on's base tables installed (document
// 19501 with its base rows), made once per test program and copied for each test.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "addon/assets/fixed_assets_bo.h"
#include "addon/config/asset_classes.h"
#include "common/test_files.h"
#include "framework/db_def.h"
#include "framework/log.h"
#include "framework/persistent_collection_cache.h"
#include "framework/version.h"
#include "host/company/company_creator.h"
#include "host/data/company.h"
#include "host/data/sqlite_statement.h"
#include "platform/com_error.h"

namespace config_test {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The template company: a company of the company tool (German unless another country is named)
// with 19501 installed, under a database server type. It is made once per build of the test program
// (beside it, named after the program's time stamp and the document's content, so a rebuilt program
// or a changed document makes a new one) and shared by the test processes: each test is a process
// of its own, and making the company takes seconds.
inline std::string MakeTemplateCompany(int serverType, const std::string& country = "DE",
                                       int year = 2024) {
  const std::string base =
      ReadFile(test_support::SourceFolder() / "addon" / "resources" / "db" / "19501_base.xml");
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
  const std::string stamp =
      std::to_string(std::filesystem::last_write_time(program).time_since_epoch().count());
  const std::string key = std::to_string(std::hash<std::string>{}(stamp + base));
  const std::string file =
      (program.parent_path() /
       ("kx_config_template_" + std::to_string(serverType) + (country == "DE" ? "" : country) +
        (year == 2024 ? "" : std::to_string(year)) + "_" + key + ".db"))
          .string();
  if (std::filesystem::exists(file)) return file;
  // One process makes it while the others wait for it.
  const int lock = ::open((file + ".lock").c_str(), O_CREAT | O_RDWR, 0600);
  if (lock >= 0) ::flock(lock, LOCK_EX);
  struct Unlock {
    int fd;
    ~Unlock() {
      if (fd >= 0) ::close(fd);  // closing releases the lock
    }
  } unlock{lock};
  if (std::filesystem::exists(file)) return file;
  const std::string scratch = file + "." + std::to_string(::getpid());
  std::filesystem::remove(scratch);
  host::company::CompanyCreationOptions options;
  options.country = country;
  options.year = year;
  options.server_type = serverType;
  {
    QELtvbsCOM::ICompanyPtr company = host::company::CreateCompany(scratch, options);
    CNQDbDef definition(
        nullptr, company,
        [&](long id) { return id == 19501 ? std::optional<std::string>(base) : std::nullopt; },
        "KX", 3);
    if (definition.Create(19501, false, CNQVersion()) != S_OK) {
      throw _com_error(E_FAIL, "19501 not installed");
    }
  }  // the company is closed here: its file holds everything
  for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(scratch + suffix);
  std::filesystem::rename(scratch, file);  // whole or not at all for the other processes
  return file;
}

inline std::string TemplateCompany(int serverType, const std::string& country = "DE",
                                   int year = 2024) {
  static std::map<std::tuple<int, std::string, int>, std::string> paths;
  const auto key = std::make_tuple(serverType, country, year);
  auto it = paths.find(key);
  if (it == paths.end())
    it = paths.emplace(key, MakeTemplateCompany(serverType, country, year)).first;
  return it->second;
}

// An asset class (number range 10, item group 101) with rows of the areas 100, 200 and 300
// under the determination and the type, active in the areas named.
inline HRESULT AddAssetClass(const QELtvbsCOM::ICompanyPtr& company, const std::string& code,
                             int acctDetn, const std::vector<int>& active,
                             const std::string& deprType,
                             const std::function<long(int area)>& useLife) {
  CKXAssetClasses classes(company, CKXLanguage("EN"), CKXCountry("DE"));
  CKXAssetClassesCntr assetClass;
  assetClass.SetItemCode(code);
  assetClass.SetItemName("Class " + code);
  assetClass.SetItmsGrpCod(101);
  assetClass.SetNumID(10);
  assetClass.SetTypID(1);
  classes.SetData(assetClass);
  for (int area : {100, 200, 300}) {
    CKXAssetClassesCntrEvalParams row;
    row.SetItemCode(code);
    row.SetDprArID(area);
    row.SetActive(std::find(active.begin(), active.end(), area) != active.end());
    row.SetAcctDetn(acctDetn);
    row.SetDprTypID(deprType);
    row.SetUseLife(useLife(area));
    classes.SetEvalParams(row);
  }
  return classes.Add();
}

// An active asset of the class with its rows of the fiscal year; its number, or empty when
// it was not added.
inline std::string AddAsset(const QELtvbsCOM::ICompanyPtr& company, const std::string& itemCode,
                            const std::string& desc, const std::string& fisYear) {
  CKXAssetClasses classes(company, CKXLanguage("EN"), CKXCountry("DE"));
  CKXBoFixedAssets assets(company, nullptr);
  CKXFixedAssetsCntr row;
  row.SetItemCode(itemCode);
  row.SetDesc(desc);
  row.SetStatusID(kxAssetActive);
  assets.SetData(row);
  if (assets.ChangeAssetClass(itemCode, fisYear, classes) != S_OK) return "";
  if (assets.Add(classes, true) != S_OK) return "";
  return assets.GetAsstNum();
}

// Each test works on its own copy of the template, with a log file of its own.
class ConfigCompanyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) c = c == '/' ? '_' : c;  // parameterised tests: "Name/1"
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string stem = "kx_config_" + name + "_" + std::to_string(::getpid());
    path_ = (folder / (stem + ".db")).string();
    log_ = (folder / (stem + ".log")).string();
    RemoveFiles();
    std::filesystem::copy_file(TemplateCompany(ServerType(), Country(), Year()), path_);
    company_ = QELtvbsCOM::ICompany::Open(path_, "manager");
    Persistence::CDBRecordCache::ClearAllCaches();
    ASSERT_EQ(CNQLogFile::Open(log_, NQLogLevel::kDebug2), S_OK);
  }

  // The database server type of the company (its SQL dialect).
  virtual int ServerType() const { return QELtvbsCOM::kDefaultServerType; }
  // The country of the company.
  virtual std::string Country() const { return "DE"; }
  // The company's first fiscal year.
  virtual int Year() const { return 2024; }

  void TearDown() override {
    CNQLogFile::Close();
    Persistence::CDBRecordCache::ClearAllCaches();
    company_.reset();
    RemoveFiles();
  }

  void RemoveFiles() {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path_ + suffix);
    std::filesystem::remove(log_);
  }

  std::string Log() const { return ReadFile(log_); }

  // Runs SQLite text on the company.
  void Exec(const std::string& sql) { company_->Execute(sql); }

  // The first column of the first row as text; "<none>" when there is no row.
  std::string Text(const std::string& sql) {
    host::data::Statement statement(*company_, sql);
    return statement.Step() ? statement.ColumnValue(0).ToString() : "<none>";
  }

  std::string path_;
  std::string log_;
  QELtvbsCOM::ICompanyPtr company_;
};

}  // namespace config_test

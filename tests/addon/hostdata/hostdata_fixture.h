// Companies for the host-data tests: made by the company tool's creation code under a chosen
// server type, with helpers that replace the host's fiscal calendar by one a test needs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/test_files.h"
#include "framework/date_time.h"
#include "framework/db_def.h"
#include "framework/log.h"
#include "framework/version.h"
#include "host/company/company_creator.h"
#include "host/data/company.h"
#include "host/data/sqlite_statement.h"
#include "host/hostcompany_fixture.h"

namespace hostdata_test {

// Every server type with statements of its own, and the default.
inline const std::vector<int> kServerTypes = {1, 2, 3, 5};

inline std::string ServerTypeName(const ::testing::TestParamInfo<int>& info) {
  return "Type" + std::to_string(info.param);
}

inline std::string Iso(const CNQDateTime& date) { return date.GetDateAsBSTR_ISO8601(); }

// A company of the country and year under the server type in a fresh folder, with a log file
// that the test can read.
class CompanyFixture {
 public:
  CompanyFixture(int serverType, const std::string& country = "DE", int year = 2024,
                 bool segmented = false) {
    host::company::CompanyCreationOptions options;
    options.country = country;
    options.year = year;
    options.segmented = segmented;
    options.server_type = serverType;
    company_ = host::company::CreateCompany(folder_.File(country + ".db"), options);
    log_ = folder_.File("test.log");
    CNQLogFile::Open(log_, NQLogLevel::kDebug2);
  }
  ~CompanyFixture() {
    CNQLogFile::Close();
    CNQDateTime::SetClock({});
  }

  const QELtvbsCOM::ICompanyPtr& Company() const { return company_; }

  std::string Log() const {
    std::ifstream in(log_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Installs the add-on's user table (its declaration in the add-on's base document) with the
  // framework's database definition.
  void InstallAddonTable(const std::string& table) {
    const std::filesystem::path path =
        test_support::SourceFolder() / "addon" / "resources" / "db" / "19501_base.xml";
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string document = text.str();
    const auto lists = document.find("<usertables>");
    const auto start = document.find("<usertable TableName=\"" + table + "\"");
    const auto end = document.find("</usertable>", start);
    ASSERT_TRUE(lists != std::string::npos && start != std::string::npos &&
                end != std::string::npos)
        << table;
    const std::string cut = document.substr(0, lists) + "<usertables>" +
                            document.substr(start, end - start) +
                            "</usertable></usertables></database>";
    CNQDbDef definition(
        nullptr, company_,
        [&](long id) { return id == 19501 ? std::optional<std::string>(cut) : std::nullopt; }, "KX",
        3);
    ASSERT_EQ(definition.Create(19501, false, CNQVersion()), S_OK) << Log();
  }

  void Run(const std::string& sql) { host::data::Statement(*company_, sql).Run(); }

  // Removes every fiscal year and posting period of the host.
  void ClearCalendar() {
    Run("DELETE FROM OFPR");
    Run("DELETE FROM OACP");
  }

  // A host fiscal year of `months` monthly periods, the first from `start`; each period ends
  // the day before the next one starts.
  void AddHostYear(const std::string& category, const CNQDateTime& start, int months = 12) {
    host::data::Statement(*company_,
                          "INSERT INTO OACP (PeriodCat, Descr, SubType, PeriodNum, FinancYear)"
                          " VALUES (?, ?, 'M', ?, ?)")
        .Bind(1, category)
        .Bind(2, category)
        .Bind(3, months)
        .Bind(4, start.GetDateAsBSTR())
        .Run();
    for (int n = 1; n <= months; ++n) {
      CNQDateTime from = start;
      from.AddMonths(n - 1);
      CNQDateTime to = start;
      to.AddMonths(n).AddDays(-1);
      AddPeriod(category, n, from, to);
    }
  }

  void AddPeriod(const std::string& category, int subNum, const CNQDateTime& from,
                 const CNQDateTime& to) {
    const int absEntry = ++last_abs_entry_;
    const std::string code = category + "-" + std::to_string(subNum) +
                             (SubNumTaken(category, subNum) ? "#" + std::to_string(absEntry) : "");
    host::data::Statement(*company_,
                          "INSERT INTO OFPR (AbsEntry, Code, Name, Category, SubNum, F_RefDate,"
                          " T_RefDate, F_DueDate, T_DueDate, F_TaxDate, T_TaxDate, PeriodStat)"
                          " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'N')")
        .Bind(1, absEntry)
        .Bind(2, code)
        .Bind(3, code)
        .Bind(4, category)
        .Bind(5, subNum)
        .Bind(6, from.GetDateAsBSTR())
        .Bind(7, to.GetDateAsBSTR())
        .Bind(8, from.GetDateAsBSTR())
        .Bind(9, to.GetDateAsBSTR())
        .Bind(10, from.GetDateAsBSTR())
        .Bind(11, to.GetDateAsBSTR())
        .Run();
  }

 private:
  hostcompany_test::ScratchFolder folder_;
  QELtvbsCOM::ICompanyPtr company_;
  std::string log_;
  // True when the category already has a period of that number (the code then gets a suffix).
  bool SubNumTaken(const std::string& category, int subNum) {
    return hostcompany_test::Count(*company_,
                                   "SELECT COUNT(*) FROM OFPR WHERE Category = ?1 AND SubNum = " +
                                       std::to_string(subNum),
                                   category) > 0;
  }

  int last_abs_entry_ = 1000;
};

}  // namespace hostdata_test

// The host-data statements in each server type's form give the same rows on one company.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "addon/hostdata/host_posting_periods.h"
#include "addon/hostdata/hostdata_fixture.h"
#include "addon/hostdata/segmented_accounts.h"
#include "addon/hostdata/tax_codes.h"
#include "host/data/recordset.h"

namespace {

using HmxUtilities::CHMXboTaxCodes;
using HmxUtilities::CNQPersistentOFPR;
using Rows = std::vector<std::vector<std::string>>;

// Each field is read as text, so the rows of two statement forms compare with a plain ==. The rows
// keep the order the server gives, so a different sorting counts as a difference too.
Rows Query(const QELtvbsCOM::ICompanyPtr& company, const std::string& sql) {
  const auto recordset =
      company->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  recordset->DoQuery(sql);
  Rows rows;
  for (; !recordset->EoF(); recordset->MoveNext()) {
    std::vector<std::string> row;
    for (int i = 0; i < recordset->Fields().Count(); ++i) {
      row.push_back(recordset->FieldValue(i).ToString());
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(HostDataStatements, EveryServerTypeGivesTheSameRows) {
  hostdata_test::CompanyFixture fixture(1, "GB", 2024, true);
  const auto& company = fixture.Company();
  const CNQDateTime date(2024, 7, 1);
  struct Statement {
    const char* what;
    std::function<std::string(int)> text;
  };
  const std::vector<Statement> statements = {
      {"period by key", [](int type) { return CNQPersistentOFPR::KeyQuery(type, 5); }},
      {"category of a date",
       [&](int type) {
         // The literal is made for the same type as the query around it, because each server type
         // writes dates differently.
         return CNQPersistentOFPR::DateQuery(type, CNQPersistentOFPR::DateLiteral(type, date));
       }},
      {"periods of a category",
       [](int type) { return CNQPersistentOFPR::CategoryQuery(type, "2024"); }},
      {"rate on a date", [&](int type) { return CHMXboTaxCodes::RateQuery(type, "I1", date); }},
      {"displayed account codes",
       [&](int type) {
         // This expression takes its form from the company's server type, not from an argument, so
         // the type has to be set before the text is built.
         company->SetDbServerType(type);
         return "SELECT " + HmxUtilities::GetSegmentedCodeExpression(company, "T0") +
                " FROM OACT T0 WHERE T0.AcctCode = '1130'";
       }},
  };
  for (const Statement& statement : statements) {
    // The rows of type 1 are the reference. The type is set again for each statement because the
    // previous one leaves the company at type 5.
    company->SetDbServerType(1);
    const Rows expected = Query(company, statement.text(1));
    // Without this check, forms that all find nothing would agree with each other and pass.
    EXPECT_FALSE(expected.empty()) << statement.what;
    for (const int type : {2, 3, 5}) {
      SCOPED_TRACE(std::string(statement.what) + " / server type " + std::to_string(type));
      const std::string text = statement.text(type);
      company->SetDbServerType(type);
      EXPECT_EQ(Query(company, text), expected) << text;
    }
  }
}

}  // namespace

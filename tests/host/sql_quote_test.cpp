// Quoted identifiers and aliases: the closing character doubled inside, a NUL ends the name,
// and appending gives the same text as quoting.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "host/data/company.h"
#include "host/data/sql_quote.h"

namespace {

using namespace std::string_literals;

TEST(SqlQuote, IdentifiersAndAliasesDoubleTheClosingCharacterAndStopAtANul) {
  struct Case {
    std::string name;
    std::string identifier;
    std::string bracketed;
  };
  const Case cases[] = {
      {"U_AsstNum", "\"U_AsstNum\"", "[U_AsstNum]"},
      {"", "\"\"", "[]"},
      {"a\"b", "\"a\"\"b\"", "[a\"b]"},
      {"x]y", "\"x]y\"", "[x]]y]"},
      {"\"", "\"\"\"\"", "[\"]"},
      {"cut\0off\""s, "\"cut\"", "[cut]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identifier);
    EXPECT_EQ(host::data::QuoteSqlIdentifier(c.name), c.identifier);
    std::string appended = "T.";
    host::data::AppendSqlIdentifier(appended, c.name);
    EXPECT_EQ(appended, "T." + c.identifier);
    EXPECT_EQ(host::data::QuoteSqlAlias(c.name, QELtvbsCOM::kServerTypeQuoted), c.identifier);
    EXPECT_EQ(host::data::QuoteSqlAlias(c.name, QELtvbsCOM::kServerTypeRowCount), c.bracketed);
  }
}

// A text literal is national on the server types that take text values so, plain on the others.
TEST(SqlQuote, ATextLiteralIsNationalOnlyWhereTheServerTypeTakesIt) {
  for (const int type : {1, 4, 6}) EXPECT_EQ(host::data::QuoteSqlTextFor("O'B", type), "N'O''B'");
  for (const int type : {QELtvbsCOM::kServerTypeFetchFirst, QELtvbsCOM::kServerTypeRowCount,
                         QELtvbsCOM::kServerTypeQuoted})
    EXPECT_EQ(host::data::QuoteSqlTextFor("O'B", type), "'O''B'");
}

}  // namespace

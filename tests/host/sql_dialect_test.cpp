// The dialect rewriter: unit cases on the rewritten text, and the add-on's own statements run
// in all four dialects against a company made by the company tool, with the same rows as result.
#include "host/data/sql_dialect.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <set>
#include <vector>

#include "host/data/schema.h"
#include "host/data/sqlite_statement.h"
#include "host/data/vat_groups.h"
#include "hostcompany_fixture.h"
#include "hostdata_fixture.h"
#include "platform/ole_date.h"

namespace {

using host::data::RewriteSqlForSqlite;
using host::data::SqlDialectContext;
using host::data::SqlRewriteError;
using hostdata_test::Rows;

// Checks the rewriting of SQL texts of several server dialects into SQLite text, first as pure
// text and then by running statements on a company. The unit tests give the rewriter a context of
// fixed table and column lookups and compare its output, its parameters or its refusal. The
// fixture tests build a company with tables and rows for each test and expect the same rows from
// the four texts of one statement. Where a test writes once per dialect, it rolls back before the
// next one, because the dialects share the fixture's rows.
SqlDialectContext FakeContext() {
  // The names stand in upper case because the lookups below fold their argument first, so
  // F_RefDate in a statement finds F_REFDATE; a mixed-case entry would not match. The sets are
  // static, so the lambdas can use them without a capture and still find them after this function
  // has returned.
  static const std::set<std::string> dates = {"F_REFDATE",  "T_REFDATE",  "EFFECDATE",
                                              "U_DATEFROM", "U_POSTDATE", "F_TAXDATE"};
  // Decides which aggregates become exact. SUM(Debit - Credit) names columns listed here and turns
  // into NQ_EXACT_SUM, while SUM(Qty) stays a plain SUM.
  static const std::set<std::string> amounts = {"U_ORDPPLAN", "U_ORDPACT", "DEBIT", "CREDIT",
                                                "RATE"};
  // Decides whether a plus sign joins texts or adds numbers. In segment_0 + segment_1 both columns
  // are listed, so the sign becomes ||; U_PerDpRev is not listed, so U_PerDpRev + 1 stays an
  // addition.
  static const std::set<std::string> texts = {"SEGMENT_0", "SEGMENT_1", "SEGMENT_2", "ACCTCODE",
                                              "CODE"};
  SqlDialectContext context;
  // For a plain quoted literal this answer decides whether it is read as a date at all. Beside
  // F_RefDate, '2024-02-15' becomes '20240215'; beside Code the same text stays as typed.
  context.is_date_column = [](const std::string& n) {
    return dates.count(QELtvbsCOM::UpperAscii(n)) > 0;
  };
  context.is_text_column = [](const std::string& n) {
    return texts.count(QELtvbsCOM::UpperAscii(n)) > 0;
  };
  // Maps one table name to another and gives other names back unchanged. The comparison is exact
  // and includes the "@" but no brackets or quotes. The case DELETE FROM @KX_CCLSD depends on it:
  // its expected text names @KX_CCLSDPA.
  context.resolve_table = [](const std::string& n) {
    return n == "@KX_CCLSD" ? std::string("@KX_CCLSDPA") : n;
  };
  context.is_amount_column = [](const std::string& n) {
    return amounts.count(QELtvbsCOM::UpperAscii(n)) > 0;
  };
  // Gives the column order that an INSERT without a column list needs. In INSERT INTO [VTG1]
  // VALUES (N'V1', N'2024-10-01 00:00:00', 19, 0) the second value falls on EffecDate and is
  // therefore written as '20241001'. For other tables the list is empty, so only VTG1 can be used
  // in such a case.
  context.table_columns = [](const std::string& n) {
    return n == "VTG1" ? std::vector<std::string>{"Code", "EffecDate", "Rate", "EquVatPr"}
                       : std::vector<std::string>{};
  };
  return context;
}

// Runs the rewriter with the fake context on a text that must give exactly one statement, and
// returns that statement for the caller to compare.
std::string RewriteOne(const std::string& text) {
  const auto statements = RewriteSqlForSqlite(text, FakeContext());
  // EXPECT and not ASSERT, because GoogleTest allows the fatal form only in functions that return
  // void. After a wrong count the code therefore goes on to the return below.
  EXPECT_EQ(statements.size(), 1u) << text;
  // The check keeps front() from being called on an empty vector, which would be undefined. The
  // empty string returned instead then fails the caller's comparison too.
  return statements.empty() ? std::string() : statements.front();
}

// A text as typed and the exact text expected for it, down to blanks and letter case. Both point
// to string literals, so the pointers stay valid for the whole run.
struct RewriteCase {
  const char* input;
  const char* expected;
};

// The pairs show where a rule moves text as well as what it replaces. TOP n leaves its place and
// comes back as LIMIT n at the end of its own SELECT, which for a subquery is before the closing
// parenthesis. A GROUP BY without an ORDER BY gets one on the same column, since SQL promises no
// row order without it; a statement with its own ORDER BY keeps that one.
TEST(SqlDialectRewrite, RewritesEachConstruct) {
  // Stored dates are yyyymmdd without a time, so a literal with a time has to change the operator
  // or the day. F_RefDate < '2024-02-15 10:30:00' must still accept the 15th, whose midnight lies
  // before 10:30, and becomes <= '20240215'. As the lower bound of BETWEEN, '2024-02-29 10:30'
  // moves on to '20240301'. An equality cannot hold, so the literal becomes '20240215 time', a
  // text that equals no stored date.
  const RewriteCase cases[] = {
      // names, row limits
      {"SELECT TOP 1 * FROM [@KX_ODOC] ", "SELECT * FROM \"@KX_ODOC\" LIMIT 1"},
      {"SELECT TOP 1 * FROM @KX_ODOC ", "SELECT * FROM \"@KX_ODOC\" LIMIT 1"},
      {"SELECT DISTINCT TOP (5) Code FROM OFPR ORDER BY Code",
       "SELECT DISTINCT Code FROM OFPR ORDER BY Code LIMIT 5"},
      {"SELECT A.* FROM @KX_ODOC A FETCH FIRST 1 ROWS ONLY ",
       "SELECT A.* FROM \"@KX_ODOC\" A LIMIT 1"},
      {"select x from t where y = (SELECT TOP 1 z FROM u ORDER BY z DESC)",
       "select x from t where y = (SELECT z FROM u ORDER BY z DESC LIMIT 1)"},
      {"SELECT @KX_ODOC.\"U_GLDocNum\" AS GLDOC FROM @KX_ODOC",
       "SELECT \"@KX_ODOC\".\"U_GLDocNum\" AS GLDOC FROM \"@KX_ODOC\""},
      {"DELETE FROM @KX_CCLSD ", "DELETE FROM \"@KX_CCLSDPA\""},
      // literals
      {"Update [@KX_CDPT] Set U_DprRtMon = N'Y', U_AcqPRTyp = N'E''DB'",
       "Update \"@KX_CDPT\" Set U_DprRtMon = 'Y', U_AcqPRTyp = 'E''DB'"},
      {"SELECT U_AsstNum AS 'Asset No', U_Desc AS 'Desc' FROM [@KX_OAMD]",
       "SELECT U_AsstNum AS \"Asset No\", U_Desc AS \"Desc\" FROM \"@KX_OAMD\""},
      // date functions and literals
      {"SELECT 1 FROM VTG1 WHERE (EffecDate<=CONVERT(datetime,'20240215',112))",
       "SELECT 1 FROM VTG1 WHERE (EffecDate<='20240215')"},
      {"SELECT 1 FROM VTG1 WHERE (EffecDate<= TIMESTAMP_ISO('2024-02-15'))",
       "SELECT 1 FROM VTG1 WHERE (EffecDate<= '20240215')"},
      {"SELECT 1 FROM OFPR WHERE (\"F_RefDate\" <= TIMESTAMP('2024-02-15 00:00:00'))",
       "SELECT 1 FROM OFPR WHERE (\"F_RefDate\" <= '20240215')"},
      {"SELECT 1 FROM OFPR WHERE F_RefDate <= TIMESTAMP('2024-02-15-00.00.00.000000')",
       "SELECT 1 FROM OFPR WHERE F_RefDate <= '20240215'"},
      {"SELECT 1 FROM VTG1 WHERE (\"EffecDate\"<= '2024-02-15 00:00:00')",
       "SELECT 1 FROM VTG1 WHERE (\"EffecDate\"<= '20240215')"},
      {"SELECT 1 FROM OFPR T1 WHERE '2024-02-15' >= T1.F_RefDate",
       "SELECT 1 FROM OFPR T1 WHERE '20240215' >= T1.F_RefDate"},
      {"SELECT 1 FROM OFPR WHERE F_RefDate BETWEEN '2024-01-01' AND '2024-12-31'",
       "SELECT 1 FROM OFPR WHERE F_RefDate BETWEEN '20240101' AND '20241231'"},
      {"SELECT 1 FROM OFPR WHERE F_RefDate NOT BETWEEN '2024-01-01' AND '2024-12-31'",
       "SELECT 1 FROM OFPR WHERE F_RefDate NOT BETWEEN '20240101' AND '20241231'"},
      {"SELECT 1 FROM OFPR WHERE F_RefDate IN ('2024-01-01', N'2024-02-01', '20240301')",
       "SELECT 1 FROM OFPR WHERE F_RefDate IN ('20240101', '20240201', '20240301')"},
      {"SELECT 1 FROM OFPR WHERE F_RefDate NOT IN ('2024-01-01')",
       "SELECT 1 FROM OFPR WHERE F_RefDate NOT IN ('20240101')"},
      // a time of day keeps its meaning against a date without time
      {"SELECT 1 FROM OFPR WHERE F_RefDate < '2024-02-15 10:30:00'",
       "SELECT 1 FROM OFPR WHERE F_RefDate <= '20240215'"},
      {"SELECT 1 FROM OFPR WHERE '2024-02-15 10:30' <= F_RefDate",
       "SELECT 1 FROM OFPR WHERE '20240215' < F_RefDate"},
      {"SELECT 1 FROM OFPR WHERE F_RefDate = TIMESTAMP('2024-02-15 10:30:00')",
       "SELECT 1 FROM OFPR WHERE F_RefDate = '20240215 time'"},
      {"SELECT 1 FROM OFPR WHERE F_RefDate BETWEEN '2024-02-29 10:30' AND '2024-03-31 23:59'",
       "SELECT 1 FROM OFPR WHERE F_RefDate BETWEEN '20240301' AND '20240331'"},
      {"SELECT 1 FROM OFPR WHERE F_RefDate IN ('2024-02-15 10:30')",
       "SELECT 1 FROM OFPR WHERE F_RefDate IN ('20240215 time')"},
      // texts that are no dates, or not compared with a date column, stay
      {"SELECT U_SysInit FROM [@KX_SMOD] WHERE Code ='00000000'",
       "SELECT U_SysInit FROM \"@KX_SMOD\" WHERE Code ='00000000'"},
      {"SELECT 1 FROM OFPR WHERE Code = '2024-02-15'",
       "SELECT 1 FROM OFPR WHERE Code = '2024-02-15'"},
      {"SELECT 1 FROM OFPR WHERE Code IN ('2024-02-15') AND Code NOT BETWEEN '2024-01-01' AND 'x'",
       "SELECT 1 FROM OFPR WHERE Code IN ('2024-02-15') AND Code NOT BETWEEN '2024-01-01' AND 'x'"},
      {"SELECT 1 FROM OFPR WHERE F_RefDate <= '20240215'",
       "SELECT 1 FROM OFPR WHERE F_RefDate <= '20240215'"},
      // concatenation
      {"SELECT (segment_0 + '-' + segment_1) FROM OACT",
       "SELECT (segment_0 || '-' || segment_1) FROM OACT"},
      {"SELECT T0.segment_0 + T0.segment_1 FROM OACT T0",
       "SELECT T0.segment_0 || T0.segment_1 FROM OACT T0"},
      {"SELECT (segment_0||'-'||segment_1) FROM OACT",
       "SELECT (segment_0||'-'||segment_1) FROM OACT"},
      {"UPDATE t SET U_PerDpRev = U_PerDpRev + 1, U_X = +2",
       "UPDATE t SET U_PerDpRev = U_PerDpRev + 1, U_X = +2"},
      // GROUP BY gets its order
      {"SELECT U_AsstNum FROM [@KX_ODPVN] WHERE U_AsstNum >= N'A2' GROUP BY U_AsstNum",
       "SELECT U_AsstNum FROM \"@KX_ODPVN\" WHERE U_AsstNum >= 'A2' GROUP BY U_AsstNum ORDER BY "
       "U_AsstNum"},
      {"SELECT a, SUM(b) FROM t GROUP BY a HAVING SUM(b) != 0 ORDER BY a DESC",
       "SELECT a, SUM(b) FROM t GROUP BY a HAVING SUM(b) != 0 ORDER BY a DESC"},
      // comments and blanks are kept
      {"SELECT /* first */ TOP 1 x -- note\nFROM t",
       "SELECT /* first */ x -- note\nFROM t LIMIT 1"},
  };
  for (const RewriteCase& c : cases) {
    // A mismatch does not end the loop, and the input is printed with it, so one run shows the
    // full list of rules that a change has broken.
    EXPECT_EQ(RewriteOne(c.input), c.expected) << c.input;
  }
}

// The count set before the SELECT becomes its LIMIT, and the SET statements leave no statement of
// their own. The closing reset may be there, with or without a last semicolon, or be left out:
// both texts must give the same result.
TEST(SqlDialectRewrite, RowCountBatchLimitsItsSelect) {
  for (const char* text : {"SET ROWCOUNT 1; SELECT * FROM [@KX_ODOC]; SET ROWCOUNT 0 ;",
                           "SET ROWCOUNT 1; SELECT * FROM [@KX_ODOC]"}) {
    // The whole vector is compared and not just its first entry, so a statement left over from a
    // SET ROWCOUNT would fail the test.
    EXPECT_EQ(RewriteSqlForSqlite(text, FakeContext()),
              std::vector<std::string>{"SELECT * FROM \"@KX_ODOC\" LIMIT 1"})
        << text;
  }
}

// Several statements run only as the row-count bracket around one SELECT.
TEST(SqlDialectRewrite, RefusesSeveralStatementsInOneText) {
  // The texts with a row count break the bracket in different places: a statement after the reset,
  // a closing count of 5 instead of 0, two SELECTs inside, and a reset with no opening count. The
  // first three texts have no bracket at all, just a second statement.
  const char* cases[] = {
      "SELECT PrjCode FROM OPRJ WHERE PrjCode = 5; DELETE FROM OPRJ",
      "SELECT 1; SELECT 2",
      "UPDATE t SET a = 1; UPDATE t SET b = 2",
      "SET ROWCOUNT 1; SELECT * FROM [@KX_ODOC]; SET ROWCOUNT 0 ; SELECT 2",
      "SET ROWCOUNT 1; SELECT 1; SET ROWCOUNT 5",
      "SET ROWCOUNT 1; SELECT 1; SELECT 2; SET ROWCOUNT 0",
      "SELECT 1; SET ROWCOUNT 0",
  };
  for (const char* text : cases) {
    // The call gets only the text and the lookups, no connection, so the refusal comes before the
    // first statement of the text could run. A fixture test further down checks the same through a
    // recordset, with DELETE FROM OPRJ as the second statement.
    EXPECT_THROW(RewriteSqlForSqlite(text, FakeContext()), SqlRewriteError) << text;
  }
}

// Dates written through SQL take the stored form; comparison literals in every form are
// converted; sums over amounts run exact.
TEST(SqlDialectRewrite, StoresDatesAndSumsAmountsExactly) {
  // Writing and comparing treat a time differently. In SET and VALUES it is dropped, so
  // '2024-10-01 08:00:00' is stored as '20241001'; in a comparison it moves the operator, so <
  // '20240201 10:00:00' becomes <= '20240201'. A lower bound on 9999-12-31 has no next day to move
  // to and becomes '99991231 time', which sorts after the last date. An empty text is written as
  // NULL, and the number 20240302 is read as a date by its eight digits.
  const RewriteCase cases[] = {
      // SET: the day of any date form, the time dropped
      {"UPDATE OFPR SET F_TaxDate = TIMESTAMP('2024-01-01 10:30:00') WHERE Code = 'x'",
       "UPDATE OFPR SET F_TaxDate = '20240101' WHERE Code = 'x'"},
      {"UPDATE OFPR SET F_RefDate = '2024-01-01', T_RefDate = N'20241231 23:59:59', Name = "
       "'2024-01-01'",
       "UPDATE OFPR SET F_RefDate = '20240101', T_RefDate = '20241231', Name = '2024-01-01'"},
      {"UPDATE [OFPR] SET [F_RefDate] = CONVERT(datetime, '20240301', 112), F_TaxDate = 20240302",
       "UPDATE \"OFPR\" SET \"F_RefDate\" = '20240301', F_TaxDate = '20240302'"},
      {"UPDATE OFPR SET F_RefDate = '', T_RefDate = NULL",
       "UPDATE OFPR SET F_RefDate = NULL, "
       "T_RefDate = NULL"},
      {"UPDATE OFPR SET F_RefDate = T_RefDate, T_RefDate = (SELECT MAX(EffecDate) FROM VTG1)",
       "UPDATE OFPR SET F_RefDate = T_RefDate, T_RefDate = (SELECT MAX(EffecDate) FROM VTG1)"},
      // VALUES: by the column list, or by the table's columns
      {"INSERT INTO VTG1 (Code, EffecDate, Rate) VALUES ('V1', '2024-10-01', 19), "
       "('V2', TIMESTAMP('2024-10-01 08:00:00'), 7)",
       "INSERT INTO VTG1 (Code, EffecDate, Rate) VALUES ('V1', '20241001', 19), "
       "('V2', '20241001', 7)"},
      {"INSERT INTO [VTG1] VALUES (N'V1', N'2024-10-01 00:00:00', 19, 0)",
       "INSERT INTO \"VTG1\" VALUES ('V1', '20241001', 19, 0)"},
      {"INSERT INTO VTG1 (Code, Rate) VALUES ('2024-10-01', 19)",
       "INSERT INTO VTG1 (Code, Rate) VALUES ('2024-10-01', 19)"},
      // comparisons: the compact form with a time, and the last day
      {"SELECT 1 FROM OFPR WHERE F_RefDate >= '20240201 00:00:00'",
       "SELECT 1 FROM OFPR WHERE F_RefDate >= '20240201'"},
      {"SELECT 1 FROM OFPR WHERE F_RefDate < '20240201 10:00:00'",
       "SELECT 1 FROM OFPR WHERE F_RefDate <= '20240201'"},
      {"SELECT 1 FROM OFPR WHERE F_RefDate BETWEEN '9999-12-31 10:00:00' AND '9999-12-31 23:00'",
       "SELECT 1 FROM OFPR WHERE F_RefDate BETWEEN '99991231 time' AND '99991231'"},
      {"SELECT 1 FROM OFPR WHERE F_RefDate BETWEEN TIMESTAMP('2024-01-01 00:00:00') AND "
       "'20241231 00:00:00'",
       "SELECT 1 FROM OFPR WHERE F_RefDate BETWEEN '20240101' AND '20241231'"},
      // exact aggregates over amounts
      {"SELECT U_AsstNum FROM t GROUP BY U_AsstNum HAVING SUM(U_OrDpPlan) != SUM(U_OrDpAct)",
       "SELECT U_AsstNum FROM t GROUP BY U_AsstNum HAVING NQ_EXACT_SUM(U_OrDpPlan) != "
       "NQ_EXACT_SUM(U_OrDpAct) ORDER BY U_AsstNum"},
      {"SELECT SUM(Debit - Credit), AVG(T0.Debit), TOTAL(\"Credit\"), SUM(Qty), COUNT(Debit), "
       "sum(ROUND(Debit, 2)) FROM JDT1 T0",
       "SELECT NQ_EXACT_SUM(Debit - Credit), NQ_EXACT_AVG(T0.Debit), NQ_EXACT_TOTAL(\"Credit\"), "
       "SUM(Qty), COUNT(Debit), NQ_EXACT_SUM(ROUND(Debit, 2)) FROM JDT1 T0"},
  };
  // The aggregates are recognised by function and argument together. sum(ROUND(Debit, 2)) counts
  // although it is in lower case and has the column inside a call, while COUNT(Debit) stays as it
  // is, because counting rows adds no amounts.
  for (const RewriteCase& c : cases) {
    EXPECT_EQ(RewriteOne(c.input), c.expected) << c.input;
  }
  // What is no date is refused, never stored or compared as text.
  const char* refused[] = {
      "UPDATE OFPR SET F_RefDate = 'soon'",
      "UPDATE OFPR SET F_RefDate = 45000",
      "UPDATE OFPR SET Name = 'x', F_TaxDate = '2024-02-30'",
      "INSERT INTO VTG1 (Code, EffecDate) VALUES ('V', '2024-02-30')",
      "INSERT INTO VTG1 VALUES ('V', '31.12.2024', 19, 0)",
      "SELECT 1 FROM OFPR WHERE F_RefDate = '2024-02-30'",
      "SELECT 1 FROM OFPR WHERE F_RefDate > '20241301 00:00:00'",
  };
  // These fail for different reasons. 45000 lacks the eight digits of a date, '2024-02-30' and
  // '20241301' have the right shape but name no day, and '31.12.2024' is in a form that is not
  // read. In the UPDATE that also sets Name, one bad assignment refuses the whole statement. Kept
  // as typed, such a text would sort by its characters among yyyymmdd values and give wrong rows
  // without an error.
  for (const char* text : refused) {
    EXPECT_THROW(RewriteSqlForSqlite(text, FakeContext()), SqlRewriteError) << text;
  }
}

// A text is refused where a rewrite would change its meaning or clash with the rewriter's own
// output. TOP 1 in the first half of a UNION is one such case: a LIMIT at the end would cut the
// combined result and not that half. An incoming ? or :a is another, as the rewriter writes
// placeholders ?1, ?2 itself when it replaces literals.
TEST(SqlDialectRewrite, RefusesWhatItCannotPlace) {
  // The column d is no date column of the fake context, so the two texts with d are refused
  // because of the CONVERT and TIMESTAMP calls themselves: '20241345' has month 13, and TIMESTAMP
  // comes with a second argument. END is in the list because SQLite takes it as another word for
  // COMMIT.
  const char* cases[] = {
      "SELECT CONVERT(varchar, Code) FROM t",
      "SELECT 1 FROM t WHERE d = CONVERT(datetime, '20241345', 112)",
      "SELECT 1 FROM t WHERE d = TIMESTAMP('2024-02-15', '10:00')",
      "SELECT TOP 10 PERCENT * FROM t",
      "SET ROWCOUNT 1; DELETE FROM t",
      "SELECT TOP 1 a FROM t UNION SELECT b FROM u",
      "SELECT 'unterminated FROM t",
      "SELECT * FROM [@KX_ODOC",
      "SELECT * FROM t WHERE a = ?",
      "SELECT * FROM t WHERE a = :a",
      "SELECT * FROM t FETCH FIRST ROWS",
      "SELECT 1 {",
      // the company's transactions are kept by StartTransaction / EndTransaction only
      "COMMIT",
      "begin transaction",
      "SELECT 1; ROLLBACK",
      "ROLLBACK TO lvl2",
      "SAVEPOINT x",
      "RELEASE x",
      "END",
  };
  for (const char* text : cases) {
    // The exact exception type is expected, so the rewriter has to notice an open quote or bracket
    // itself. An out-of-range error from reading past the end of the text would fail here.
    EXPECT_THROW(RewriteSqlForSqlite(text, FakeContext()), SqlRewriteError) << text;
  }
}

// Literals that only pass through become parameters; literals the result depends on (dates,
// row counts, aliases, result columns, column positions) and DDL keep their values.
TEST(SqlDialectRewrite, LiteralsThatOnlyPassThroughBecomeParameters) {
  // One text with its parameterized form and the literals that had to stay. The two numberings
  // differ: ?n counts the replaced literals from 1, while pinned counts the literals of the source
  // text from 0. In the VALUES case ?2 stands for 19.5, which is literal 3, because the date
  // '20240101' and the style 112 before it are pinned.
  struct Case {
    const char* input;
    const char* parameterized;
    // A pinned value may show up moved or not at all in the result, and still counts. The 5 of TOP
    // 5 is literal 0 and returns as LIMIT 5; the 0 of a closing SET ROWCOUNT 0 vanishes but is
    // listed. TOP 6 would give another rewritten text, so a rewrite fits a second text of the same
    // shape only if the pinned values agree.
    std::vector<std::size_t> pinned;
  };
  // In the ORDER BY 2 text the literals are 'a', 7, 'x' and 2, and just 'x' is replaced: a
  // parameter in ORDER BY would be a constant and no longer name a column. A minus sign stays
  // outside its parameter, so -2.5 becomes -?2. The spellings 1.2.3 and X'0A' stay in the text, as
  // does 12345678901234567890, which is above the largest 64-bit integer, 9223372036854775807.
  const Case cases[] = {
      {"SELECT Code FROM [@KX_T] WHERE Code = N'O''Brien' AND U_N > -2.5",
       "SELECT Code FROM \"@KX_T\" WHERE Code = ?1 AND U_N > -?2",
       {}},
      {"SELECT 'a', Code, 7 FROM t WHERE Code = 'x' ORDER BY 2",
       "SELECT 'a', Code, 7 FROM t WHERE Code = ?1 ORDER BY 2",
       {0, 1, 3}},
      {"SELECT Code AS 'Key' FROM t WHERE U_N IN (1, 2)",
       "SELECT Code AS \"Key\" FROM t WHERE U_N IN (?1, ?2)",
       {0}},
      {"SELECT TOP 5 Code FROM t WHERE U_N > 3", "SELECT Code FROM t WHERE U_N > ?1 LIMIT 5", {0}},
      {"SELECT Code FROM t WHERE F_RefDate >= '2024-03-01' AND Code = 'x'",
       "SELECT Code FROM t WHERE F_RefDate >= '20240301' AND Code = ?1",
       {0}},
      {"INSERT INTO VTG1 VALUES ('V1', CONVERT(datetime, '20240101', 112), 19.5, 'N')",
       "INSERT INTO VTG1 VALUES (?1, '20240101', ?2, ?3)",
       {1, 2}},
      {"UPDATE t SET Code = 'a' + Code, U_N = 1.5 WHERE Code = 'b'",
       "UPDATE t SET Code = ?1 || Code, U_N = ?2 WHERE Code = ?3",
       {}},
      {"SELECT Code FROM t WHERE U_N = 1.2.3 OR b = X'0A' OR c = 12345678901234567890",
       "SELECT Code FROM t WHERE U_N = 1.2.3 OR b = X'0A' OR c = 12345678901234567890",
       {0, 1, 2}},
      {"SELECT Code FROM t WHERE Code IN (SELECT 'z' FROM u WHERE v = 'w') LIMIT 3",
       "SELECT Code FROM t WHERE Code IN (SELECT 'z' FROM u WHERE v = ?1) LIMIT 3",
       {0, 2}},
      {"SET ROWCOUNT 2; SELECT Code FROM t WHERE U_N = 4; SET ROWCOUNT 0",
       "SELECT Code FROM t WHERE U_N = ?1 LIMIT 2",
       {0, 2}},
      {"CREATE TABLE x (a TEXT DEFAULT 'q')", "CREATE TABLE x (a TEXT DEFAULT 'q')", {0}},
  };
  for (const Case& c : cases) {
    const auto rewrite = host::data::RewriteSqlWithParameters(c.input, FakeContext());
    // ASSERT, because the lines below read statements[0]. A text with another count ends the whole
    // test here.
    ASSERT_EQ(rewrite.statements.size(), 1u) << c.input;
    EXPECT_EQ(rewrite.statements[0].sql, c.parameterized) << c.input;
    EXPECT_EQ(rewrite.pinned, c.pinned) << c.input;
    // Written back in, the values give the text's plain rewrite.
    EXPECT_EQ(host::data::RenderWithLiterals(rewrite.statements[0], rewrite.literals),
              RewriteOne(c.input))
        << c.input;
    host::data::SqlShape shape;
    // ASSERT, since after a failed scan the literals in shape would say nothing about the text.
    ASSERT_TRUE(host::data::ScanSqlShape(c.input, shape)) << c.input;
    // The scan, which only finds the shape, and the full rewrite must list the same literals in
    // the same order. Otherwise a value taken from the scan could land in the wrong ?n, and an
    // index in pinned would point at another literal.
    EXPECT_EQ(shape.literals, rewrite.literals) << c.input;
  }
}

// Two texts that differ just in the values of their literals must have equal shapes, so that
// N'x''y' with 1.5e3 matches N'' with 7. A change outside the literals must give another shape.
TEST(SqlDialectRewrite, TextsOfOneShapeDifferOnlyInTheirValues) {
  host::data::SqlShape first;
  host::data::SqlShape second;
  // Single quotes also stand inside the bracketed name, the block comment and the line comment.
  // The scanner has to pass over those places. If it took the quote in [a'b] for the start of a
  // text, the next quote would end it inside the comment and both shape and literals would come
  // out wrong.
  ASSERT_TRUE(host::data::ScanSqlShape(
      "SELECT [a'b] FROM t /* it's */ WHERE c = N'x''y' AND d = 1.5e3 -- 'q\n", first));
  ASSERT_TRUE(host::data::ScanSqlShape(
      "SELECT [a'b] FROM t /* it's */ WHERE c = N'' AND d = 7 -- 'q\n", second));
  EXPECT_EQ(first.shape, second.shape);
  // The flag is true for a text and false for a number. A text is held without its N and quotes
  // and with doubled quotes made single, while a number keeps its spelling: 1.5e3 is not turned
  // into 1500.
  EXPECT_EQ(first.literals, (std::vector<host::data::SqlLiteral>{{true, "x'y"}, {false, "1.5e3"}}));
  // The scan writes into second again and must replace what the last one left there. This text
  // also has one quoted text and one number, but OR in place of AND, no N and no comments, so the
  // shape has to differ.
  ASSERT_TRUE(host::data::ScanSqlShape("SELECT [a'b] FROM t WHERE c = 'x' OR d = 7", second));
  EXPECT_NE(first.shape, second.shape);
  // The last text holds a NUL character and is therefore built with its length, 12. From the
  // pointer alone the string would end after SELECT 'a and merely repeat the case of the open
  // quote.
  for (const std::string& text :
       {std::string("SELECT 'open"), std::string("SELECT [open"), std::string("SELECT 1 /* open"),
        std::string("SELECT 'a\0b'", 12)}) {
    // The scan reports an unfinished quote, bracket or comment, or an embedded NUL, by returning
    // false. It does not throw as the rewriter does, so a caller has to look at the result before
    // using the shape.
    EXPECT_FALSE(host::data::ScanSqlShape(text, second)) << text;
  }
}

// ---- the add-on's statements against a created company ------------------------------------

using QELtvbsCOM::UserFieldType;

// One field for SetUp to add to a table. The name is given without the prefix that it has in SQL:
// KX_LVAFrom here is U_KX_LVAFrom in the statements.
struct FieldSpec {
  const char* name;
  UserFieldType type;
  // Given for the CHAR and NUMC fields. The other types leave it at 0, or write the 0 out where a
  // default value follows, as KX_LVAFrom does.
  int size = 0;
  // A default does not replace a NULL that an INSERT names explicitly. ToBeDeact has the default
  // N, yet asset A1 is inserted with NULL, and the case "asset list under captions" expects <null>
  // for it.
  const char* default_value = "";
};

// A table and the fields to add to it. SetUp goes through a list of these and hands name, type,
// size and default value of each field to the host's definition objects.
struct TableSpec {
  const char* name;  // a user table without its "@", or a host table
  // True creates the table first and puts "@" before its name when the fields are added. False
  // adds fields to a table that the company already has, which here is OITM.
  bool user_table;
  // The order matters: most INSERTs of kAddOnRows name no columns and give Code, Name and then the
  // values in this order. In @KX_ODOC, for example, '1','1','D1','100' fills Code, Name, DocNum
  // and GLDocNum. A field added or moved here needs the same change in those rows.
  std::vector<FieldSpec> fields;
};

// The add-on's tables and fields that the statements read, typed as the add-on's schema
// document defines them (only the fields used here).
std::vector<TableSpec> AddOnTables() {
  using T = UserFieldType;
  // @KX_CCLSDPA is defined but @KX_CCLSD is not, although the clean-up text for server type 2
  // deletes from @KX_CCLSD. That case passes only if the name is resolved to the table with the
  // longer name. Period is a NUMC field and not a number type, so the cases with U_Period <= 2
  // also check how such a field compares.
  return {
      {"OITM", false, {{"KX_LVAFrom", T::CURR, 0, "0"}}},
      {"KX_SMOD", true, {{"SysInit", T::INT}}},
      {"KX_CDPA", true, {{"DprArID", T::ID}, {"PostGL", T::FLAG}}},
      {"KX_CDPT",
       true,
       {{"DprTypID", T::CHAR, 6},
        {"DprRtMon", T::FLAG},
        {"PerDpRev", T::PERC},
        {"AcqPRTyp", T::CHAR, 3},
        {"SubPRTyp", T::CHAR, 3},
        {"RtPRTyp", T::CHAR, 3}}},
      {"KX_CDPT1", true, {{"DprTypID", T::CHAR, 6}, {"Lang", T::CHAR, 4}, {"Country", T::CHAR, 2}}},
      {"KX_CDTN", true, {{"AcctDetn", T::ID}, {"Desc", T::CHAR, 30}}},
      {"KX_CCLSDPA", true, {{"ItemCode", T::CHAR, 20}}},
      {"KX_OFPR", true, {{"FisYear", T::CHAR, 10}, {"DateFrom", T::DATE}, {"DateTo", T::DATE}}},
      {"KX_OAMD", true, {{"AsstNum", T::CHAR, 12}, {"ToBeDeact", T::FLAG, 0, "N"}}},
      {"KX_ODOC",
       true,
       {{"DocNum", T::CHAR, 15},
        {"GLDocNum", T::CHAR, 15},
        {"PostDate", T::DATE},
        {"PostDesc", T::CHAR, 50}}},
      {"KX_ODOC2",
       true,
       {{"DocNum", T::CHAR, 15}, {"Account", T::CHAR, 20}, {"TrnsID", T::CHAR, 4}}},
      {"KX_ODPV",
       true,
       {{"AsstNum", T::CHAR, 12},
        {"FisYear", T::CHAR, 10},
        {"DprArID", T::ID},
        {"Period", T::NUMC, 2},
        {"OrDpPlan", T::CURR},
        {"OrDpAct", T::CURR},
        {"SpDpPlan", T::CURR},
        {"SpDpAct", T::CURR},
        {"OrDpArd", T::CURR, 0, "0"},
        {"SpDpArd", T::CURR, 0, "0"}}},
      {"KX_ODPVN", true, {{"AsstNum", T::CHAR, 12}}},
      {"KX_ODRN2", true, {{"RunID", T::ID}, {"AcctDetn", T::ID}, {"GLDocNum", T::CHAR, 15}}},
      {"KX_ODRN3", true, {{"RunID", T::ID}, {"AcctDetn", T::ID}, {"AsstNum", T::CHAR, 12}}},
  };
}

// Rows the statements need beyond what the company tool puts in: the item group the add-on
// renumbers, two asset classes (host items) and the add-on's own rows.
constexpr const char* kAddOnRows =
    "INSERT INTO OITB (ItmsGrpCod, ItmsGrpNam) VALUES (102, 'Diriz Izovor');"
    "INSERT INTO OITM (ItemCode, ItemName, U_KX_LVAFrom) VALUES ('C1', 'Class 1', NULL),"
    " ('C2', 'Class 2', 5);"
    "INSERT INTO \"@KX_SMOD\" VALUES ('00000000','00000000',1), ('00000001','00000001',0);"
    "INSERT INTO \"@KX_CDPA\" VALUES ('1','1',100,'Y'), ('2','2',200,'N');"
    "INSERT INTO \"@KX_CDPT\" VALUES ('1','1','LINP','N',1,'X','X','X');"
    "INSERT INTO \"@KX_CDPT1\" VALUES ('1','1','LINP','EN',' '), ('2','2','LINP','DE','AT'),"
    " ('3','3','D20','EN',NULL);"
    "INSERT INTO \"@KX_CDTN\" VALUES ('1','1',1,'Machines SKR03'), ('2','2',2,'Machines SKR04');"
    "INSERT INTO \"@KX_CCLSDPA\" VALUES ('1','1','C1');"
    "INSERT INTO \"@KX_OFPR\" VALUES ('1','1','2024','20240101','20241231');"
    "INSERT INTO \"@KX_OAMD\" VALUES ('1','1','A1',NULL), ('2','2','A2','Y');"
    "INSERT INTO \"@KX_ODOC\" VALUES ('1','1','D1','100','20240115','Lathe'),"
    " ('2','2','D2','','20240116','Transfer'), ('3','3','D3',NULL,NULL,'Manual');"
    "INSERT INTO \"@KX_ODOC2\" VALUES ('1','1','D1','A1','110'), ('2','2','D2','A1','110'),"
    " ('3','3','D3','A1','110'), ('4','4','D1','A2','110'), ('5','5','D2','A9','310'),"
    " ('6','6','D2','A9','320'), ('7','7','D3','A9','410'), ('8','8','D3','A9','430');"
    "INSERT INTO \"@KX_ODPV\" (Code, Name, U_AsstNum, U_FisYear, U_DprArID, U_Period,"
    " U_OrDpPlan, U_OrDpAct, U_SpDpPlan, U_SpDpAct, U_OrDpArd, U_SpDpArd) VALUES"
    " ('1','1','A1','2024',100,'1',10,10,0,0,1,1), ('2','2','A1','2024',100,'2',10,0,0,0,1,1),"
    " ('3','3','A1','2024',100,'3',10,10,0,0,1,1), ('4','4','A2','2024',100,'3',10,10,0,0,1,1),"
    " ('5','5','A2','2024',100,'10',5,0,0,0,1,1);"
    "INSERT INTO \"@KX_ODPVN\" VALUES ('1','1','A1'), ('2','2','A3'), ('3','3','A2'), "
    "('4','4','A3');"
    "INSERT INTO \"@KX_ODRN2\" VALUES ('1','1',7,1001,'200'), ('2','2',8,1001,'');"
    "INSERT INTO \"@KX_ODRN3\" VALUES ('1','1',7,1001,'A1'), ('2','2',8,1001,'A1');";

// A German company of 2024 with a segmented chart (account number + location "01"), the
// add-on's tables made through the host's definition objects, and the rows above.
class AddOnStatements : public ::testing::Test {
 protected:
  // GoogleTest calls this before each test on a new fixture object, so no test sees the writes of
  // another. The order is fixed: a table has to exist before its fields, and the fields before the
  // rows that fill them.
  void SetUp() override {
    company_ = hostcompany_test::MakeCompany(folder_, "DE", 2024, true);
    for (const TableSpec& table : AddOnTables()) {
      if (table.user_table) hostdata_test::AddUserTable(*company_, table.name);
      // A user table is created under its bare name but addressed with the "@" from then on, as
      // the SQL texts do: KX_ODOC becomes @KX_ODOC. A host table such as OITM keeps its name.
      const std::string name = table.user_table ? std::string("@") + table.name : table.name;
      for (const FieldSpec& f : table.fields) {
        hostdata_test::AddField(*company_, name, f.name, f.type, f.size, f.default_value);
      }
    }
    // These rows are plain SQLite text and go in without the rewriter, so their dates already
    // stand in the stored form, as 20240115. They carry the edge cases that the statements need: a
    // blank and a NULL country, an empty and a NULL ledger number, a NULL amount, and a period
    // '10' beside '2' and '3'.
    company_->Execute(kAddOnRows);
  }

  // Members are destroyed in reverse order, so company_ is released before the folder that the
  // company was made in. Swapping the two declarations would take the folder away while the
  // company is still held.
  hostcompany_test::ScratchFolder folder_;
  QELtvbsCOM::ICompanyPtr company_;
};

// Gives a date in the form that query results show, with leading zeros: 2024, 2, 1 becomes
// 2024-02-01.
std::string IsoDate(int year, int month, int day) {
  // A date with a four-digit year takes ten characters and the closing zero, so 16 is enough. For
  // a longer result snprintf would cut the text and not write past the end.
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

// The created company's posting periods of a year as "SELECT T1.*,T2.SubType,T2.PeriodNum"
// gives them: AbsEntry counts from January of 2023, the year before the company year.
Rows PeriodsOfYear(int year) {
  // Builds twelve rows, one for each month, in calendar order. Two cases rely on that order: the
  // list of a category compares the whole result, and the lookup by key takes the single row at
  // index 1.
  Rows rows;
  for (int month = 1; month <= 12; ++month) {
    // The first seven characters, such as 2024-02, are used for both the code and the name of the
    // period.
    const std::string code = IsoDate(year, month, 1).substr(0, 7);
    const std::string from = IsoDate(year, month, 1);
    // The real length of the month is asked for, so February of 2024 ends on the 29th. The case
    // for the last day of a period looks up exactly that day and must still find the year.
    const std::string to = IsoDate(year, month, platform::DaysInMonth(year, month));
    // For February 2024 the key is (2024 - 2023) * 12 + 2 = 14, the AbsEntry that the case "period
    // by key" asks for. The values follow the SELECT: first the columns of OFPR, then M and 12 as
    // SubType and PeriodNum from OACP. The pair of from and to stands three times because a
    // created period has three date ranges, and these are equal.
    rows.push_back({std::to_string((year - 2023) * 12 + month), code, code, std::to_string(year),
                    std::to_string(month), from, to, from, to, from, to, "N", "M", "12"});
  }
  return rows;
}

// Texts for server types 2, 3, 5 and any other type; `check` reads the effect of a write.
struct AddOnStatementCase {
  const char* what;
  // Entry i belongs to kServerTypes[i]. The two are matched by position alone, so a change to the
  // order of one needs the same change in the other.
  std::array<const char*, 4> texts;
  // Null for a statement that reads; then its own rows are compared. For a write there is one
  // check text for the four types, run under the type being tested and before the rollback.
  const char* check;
  // Values are compared as texts: dates as 2024-01-15, NULL as <null>, amounts without trailing
  // zeros, as 7.5. An empty list means that no row may come back, which is not the same as a row
  // with an empty value.
  Rows expected;
};

// The default type takes the place of "any other type". The loops below count to 4 and use one
// index for this array and for the texts.
const int kServerTypes[4] = {2, 3, 5, QELtvbsCOM::kDefaultServerType};

// Two of the sums show why U_Period must compare as a number. Up to period 2, A1 has U_OrDpPlan 10
// + 10 = 20 and U_OrDpAct 10, while A2 has only periods 3 and 10; as text, '10' <= '2' would hold
// and bring A2 in. Up to period 3, A2 has 10 against 10, so HAVING drops it and A1 remains with
// 30. As text, '10' <= '3' would add 5 against 0 to A2 and bring it back.
const AddOnStatementCase kAddOnStatementCases[] = {
    // add-on object and shared helpers
    {"area posting to the ledger",
     {"SELECT U_DprArID FROM @KX_CDPA WHERE U_PostGL = 'Y'",
      "SELECT U_DprArID FROM [@KX_CDPA] WHERE U_PostGL = 'Y'",
      "SELECT \"U_DprArID\" FROM @KX_CDPA WHERE \"U_PostGL\" = 'Y'",
      "SELECT U_DprArID FROM [@KX_CDPA] WHERE U_PostGL = 'Y'"},
     nullptr,
     {{"100"}}},
    // company-data clean-up
    {"has postings",
     {"SELECT A.* FROM @KX_ODOC A FETCH FIRST 1 ROWS ONLY ",
      "SET ROWCOUNT 1; SELECT * FROM [@KX_ODOC]; SET ROWCOUNT 0 ", "SELECT TOP 1 * FROM @KX_ODOC ",
      "SELECT TOP 1 * FROM [@KX_ODOC] "},
     nullptr,
     {{"1", "1", "D1", "100", "2024-01-15", "Lathe"}}},
    {"clean-up of the class areas",
     {"DELETE FROM @KX_CCLSD ", "DELETE FROM [@KX_CCLSDPA] ", "DELETE FROM @KX_CCLSDPA ",
      "DELETE FROM [@KX_CCLSDPA] "},
     "SELECT COUNT(*) FROM [@KX_CCLSDPA]",
     {{"0"}}},
    // database check and upgrade chain
    {"default values of depreciation types",
     {"Update @KX_CDPT Set U_DprRtMon = 'Y', U_PerDpRev = 0, U_AcqPRTyp = 'EDB', U_SubPRTyp = "
      "'EDB', U_RtPRTyp = 'EDB'",
      "Update [@KX_CDPT] Set U_DprRtMon = 'Y', U_PerDpRev = 0, U_AcqPRTyp = 'EDB', U_SubPRTyp = "
      "'EDB', U_RtPRTyp = 'EDB'",
      "Update @KX_CDPT Set \"U_DprRtMon\" = 'Y', \"U_PerDpRev\" = 0, \"U_AcqPRTyp\" = 'EDB', "
      "\"U_SubPRTyp\" = 'EDB', \"U_RtPRTyp\" = 'EDB'",
      "Update [@KX_CDPT] Set U_DprRtMon = N'Y', U_PerDpRev = 0, U_AcqPRTyp = N'EDB', U_SubPRTyp = "
      "N'EDB', U_RtPRTyp = N'EDB'"},
     "SELECT U_DprRtMon, U_PerDpRev, U_AcqPRTyp, U_SubPRTyp, U_RtPRTyp FROM [@KX_CDPT]",
     {{"Y", "0", "EDB", "EDB", "EDB"}}},
    {"default values of stored depreciation",
     {"Update @KX_ODPV Set U_OrDpArd =0, U_SpDpArd = 0",
      "Update [@KX_ODPV] Set U_OrDpArd =0, U_SpDpArd = 0",
      "Update @KX_ODPV Set \"U_OrDpArd\" =0, \"U_SpDpArd\" = 0",
      "Update [@KX_ODPV] Set U_OrDpArd =0, U_SpDpArd = 0"},
     "SELECT SUM(U_OrDpArd) + SUM(U_SpDpArd) FROM [@KX_ODPV]",
     {{"0"}}},
    // depreciation run: the unposted sums per asset, and the periods marked as taken over
    {"sums of a run per asset",
     {"SELECT U_AsstNum, SUM(U_OrDpPlan) AS SumOrdPlan, SUM(U_OrDpAct) AS SumOrdAct, "
      "SUM(U_SpDpPlan) AS SumSpPlan, SUM(U_SpDpAct) AS SumSpAct FROM @KX_ODPV WHERE  U_FisYear = "
      "'2024' AND U_DprArID = 100 AND U_Period <= 2 GROUP BY "
      "U_AsstNum ORDER BY U_AsstNum ASC ",
      "SELECT U_AsstNum, SUM(U_OrDpPlan) AS SumOrdPlan, SUM(U_OrDpAct) AS SumOrdAct, "
      "SUM(U_SpDpPlan) AS SumSpPlan, SUM(U_SpDpAct) AS SumSpAct FROM [@KX_ODPV] WHERE  U_FisYear = "
      "'2024' AND U_DprArID = 100 AND U_Period <= 2 GROUP BY "
      "U_AsstNum ORDER BY U_AsstNum ASC ",
      "SELECT \"U_AsstNum\", SUM(\"U_OrDpPlan\") AS SumOrdPlan, SUM(\"U_OrDpAct\") AS SumOrdAct, "
      "SUM(\"U_SpDpPlan\") AS SumSpPlan, SUM(\"U_SpDpAct\") AS SumSpAct FROM @KX_ODPV WHERE  "
      "\"U_FisYear\" = '2024' AND \"U_DprArID\" = 100 AND \"U_Period\" <= 2 GROUP BY \"U_AsstNum\" "
      "ORDER BY \"U_AsstNum\" ASC ",
      "SELECT U_AsstNum, SUM(U_OrDpPlan) AS SumOrdPlan, SUM(U_OrDpAct) AS SumOrdAct, "
      "SUM(U_SpDpPlan) AS SumSpPlan, SUM(U_SpDpAct) AS SumSpAct FROM [@KX_ODPV] WHERE  U_FisYear = "
      "N'2024' AND U_DprArID = 100 AND U_Period <= 2 GROUP BY "
      "U_AsstNum HAVING (SUM(U_OrDpPlan) != SUM(U_OrDpAct)) OR (SUM(U_SpDpPlan) !=  "
      "SUM(U_SpDpAct)) ORDER BY U_AsstNum ASC "},
     nullptr,
     {{"A1", "20", "10", "0", "0"}}},
    {"periods of a run marked as taken over",
     {"UPDATE @KX_ODPV SET U_OrDpArd = U_OrDpPlan, U_SpDpArd = U_SpDpPlan WHERE U_FisYear = "
      "'2024' and U_DprArID = 100 and U_Period <= 2 ",
      "UPDATE [@KX_ODPV] SET U_OrDpArd = U_OrDpPlan, U_SpDpArd = U_SpDpPlan WHERE U_FisYear = "
      "'2024' and U_DprArID = 100 and U_Period <= 2 ",
      "UPDATE @KX_ODPV SET \"U_OrDpArd\" = \"U_OrDpPlan\", \"U_SpDpArd\" = \"U_SpDpPlan\" WHERE "
      "\"U_FisYear\" = '2024' and \"U_DprArID\" = 100 and \"U_Period\" <= 2 ",
      "UPDATE [@KX_ODPV] SET U_OrDpArd = U_OrDpPlan, U_SpDpArd = U_SpDpPlan WHERE U_FisYear = "
      "N'2024' and U_DprArID = 100 and U_Period <= 2 "},
     "SELECT U_AsstNum, U_Period, U_OrDpArd FROM [@KX_ODPV] ORDER BY Code",
     {{"A1", "1", "10"}, {"A1", "2", "10"}, {"A1", "3", "1"}, {"A2", "3", "1"}, {"A2", "10", "1"}}},
    {"low-value amount of classes",
     {"UPDATE OITM SET U_KX_LVAFrom = 0 WHERE U_KX_LVAFrom IS NULL",
      "UPDATE OITM SET U_KX_LVAFrom = 0 WHERE U_KX_LVAFrom IS NULL",
      "UPDATE OITM SET \"U_KX_LVAFrom\" = 0 WHERE \"U_KX_LVAFrom\" IS NULL",
      "UPDATE OITM SET U_KX_LVAFrom = 0 WHERE U_KX_LVAFrom IS NULL"},
     "SELECT ItemCode, U_KX_LVAFrom FROM OITM ORDER BY ItemCode",
     {{"C1", "0"}, {"C2", "5"}, {"I0001", "0"}}},
    {"deactivation flag (type-5 text with brackets)",
     {"UPDATE @KX_OAMD SET U_ToBeDeact = 'N' WHERE U_ToBeDeact IS NULL",
      "UPDATE [@KX_OAMD] SET U_ToBeDeact = 'N' WHERE U_ToBeDeact IS NULL",
      "UPDATE [@KX_OAMD] SET \"U_ToBeDeact\" = N'N' WHERE \"U_ToBeDeact\" IS NULL",
      "UPDATE [@KX_OAMD] SET U_ToBeDeact = N'N' WHERE U_ToBeDeact IS NULL"},
     "SELECT U_AsstNum, U_ToBeDeact FROM [@KX_OAMD] ORDER BY U_AsstNum",
     {{"A1", "N"}, {"A2", "Y"}}},
    {"size of the register (fiscal-year change, depreciation run)",
     {"SELECT COUNT(*) FROM @KX_OAMD", "SELECT COUNT(*) FROM [@KX_OAMD]",
      "SELECT COUNT(*) FROM @KX_OAMD", "SELECT COUNT(*) FROM [@KX_OAMD]"},
     nullptr,
     {{"2"}}},
    {"system initialised",
     {"SELECT U_SysInit FROM @KX_SMOD WHERE Code ='00000000'",
      "SELECT U_SysInit FROM [@KX_SMOD] WHERE Code ='00000000'",
      "SELECT \"U_SysInit\" FROM @KX_SMOD WHERE \"Code\" ='00000000'",
      "SELECT U_SysInit FROM [@KX_SMOD] WHERE Code ='00000000'"},
     nullptr,
     {{"1"}}},
    {"default item group renumbered",
     {"UPDATE OITB SET ItmsGrpCod = 100 WHERE ItmsGrpNam = 'Diriz Izovor'",
      "UPDATE OITB SET ItmsGrpCod = 100 WHERE ItmsGrpNam = 'Diriz Izovor'",
      "UPDATE OITB SET \"ItmsGrpCod\" = 100 WHERE \"ItmsGrpNam\" = 'Diriz Izovor'",
      "UPDATE OITB SET ItmsGrpCod = 100 WHERE ItmsGrpNam = N'Diriz Izovor'"},
     "SELECT ItmsGrpCod, ItmsGrpNam FROM OITB ORDER BY ItmsGrpCod",
     {{"100", "Diriz Izovor"}, {"101", "Items"}}},
    {"system initialised set",
     {"UPDATE @KX_SMOD SET  U_SysInit = 1 WHERE Code ='00000000'",
      "UPDATE [@KX_SMOD] SET  U_SysInit = 1 WHERE Code ='00000000'",
      "UPDATE @KX_SMOD SET  \"U_SysInit\" = 1 WHERE \"Code\" ='00000000'",
      "UPDATE [@KX_SMOD] SET  U_SysInit = 1 WHERE Code ='00000000'"},
     "SELECT Code, U_SysInit FROM [@KX_SMOD] ORDER BY Code",
     {{"00000000", "1"}, {"00000001", "0"}}},
    {"default item group present",
     {"SELECT ItmsGrpCod FROM OITB WHERE ItmsGrpCod = 100",
      "SELECT ItmsGrpCod FROM OITB WHERE ItmsGrpCod = 100",
      "SELECT \"ItmsGrpCod\" FROM OITB WHERE \"ItmsGrpCod\" = 100",
      "SELECT ItmsGrpCod FROM OITB WHERE ItmsGrpCod = 100"},
     nullptr,
     {}},
    {"default item group renumbered by its number",
     {"UPDATE OITB SET ItmsGrpCod = 100 WHERE ItmsGrpCod = 102",
      "UPDATE OITB SET ItmsGrpCod = 100 WHERE ItmsGrpCod = 102",
      "UPDATE OITB SET \"ItmsGrpCod\" = 100 WHERE \"ItmsGrpCod\" = 102",
      "UPDATE OITB SET ItmsGrpCod = 100 WHERE ItmsGrpCod = 102"},
     "SELECT ItmsGrpCod, ItmsGrpNam FROM OITB ORDER BY ItmsGrpCod",
     {{"100", "Diriz Izovor"}, {"101", "Items"}}},
    // host posting periods
    {"period by key",
     {"SELECT T1.*,T2.SubType,T2.PeriodNum FROM OFPR T1 INNER JOIN OACP T2 ON T1.Category = "
      "T2.PeriodCat WHERE (T1.AbsEntry=14)",
      "SELECT T1.*,T2.SubType,T2.PeriodNum FROM OFPR T1 INNER JOIN OACP T2 ON T1.Category = "
      "T2.PeriodCat WHERE (T1.AbsEntry=14)",
      "SELECT T1.*,T2.\"SubType\",T2.\"PeriodNum\" FROM OFPR T1 INNER JOIN OACP T2 ON "
      "T1.\"Category\" = T2.\"PeriodCat\" WHERE (T1.\"AbsEntry\"=14)",
      "SELECT T1.*,T2.SubType,T2.PeriodNum FROM OFPR T1 INNER JOIN OACP T2 ON T1.Category = "
      "T2.PeriodCat WHERE (T1.AbsEntry=14)"},
     nullptr,
     {PeriodsOfYear(2024)[1]}},
    {"fiscal year of a date (last day of a period)",
     {"SELECT T1.Category from OFPR T1 WHERE (T1.F_RefDate <= TIMESTAMP_ISO('2024-02-29')) AND "
      "(T1.T_RefDate >= TIMESTAMP_ISO('2024-02-29'))",
      "SELECT T1.Category from OFPR T1 WHERE (T1.F_RefDate <= CONVERT(datetime,'20240229',112)) "
      "AND (T1.T_RefDate >= CONVERT(datetime,'20240229',112))",
      "SELECT \"Category\" from OFPR WHERE (\"F_RefDate\" <= TIMESTAMP('2024-02-29 00:00:00')) AND "
      "(\"T_RefDate\" >= TIMESTAMP('2024-02-29 00:00:00'))",
      "SELECT T1.Category from OFPR T1 WHERE (T1.F_RefDate <= CONVERT(datetime,'20240229',112)) "
      "AND (T1.T_RefDate >= CONVERT(datetime,'20240229',112))"},
     nullptr,
     {{"2024"}}},
    {"fiscal year of a date outside every period",
     {"SELECT T1.Category from OFPR T1 WHERE (T1.F_RefDate <= TIMESTAMP_ISO('2026-01-01')) AND "
      "(T1.T_RefDate >= TIMESTAMP_ISO('2026-01-01'))",
      "SELECT T1.Category from OFPR T1 WHERE (T1.F_RefDate <= CONVERT(datetime,'20260101',112)) "
      "AND (T1.T_RefDate >= CONVERT(datetime,'20260101',112))",
      "SELECT \"Category\" from OFPR WHERE (\"F_RefDate\" <= TIMESTAMP('2026-01-01 00:00:00')) AND "
      "(\"T_RefDate\" >= TIMESTAMP('2026-01-01 00:00:00'))",
      "SELECT T1.Category from OFPR T1 WHERE (T1.F_RefDate <= CONVERT(datetime,'20260101',112)) "
      "AND (T1.T_RefDate >= CONVERT(datetime,'20260101',112))"},
     nullptr,
     {}},
    {"periods of a category",
     {"SELECT T1.*,T2.SubType,T2.PeriodNum FROM OFPR T1 INNER JOIN OACP T2 ON T1.Category = "
      "T2.PeriodCat WHERE T1.Category = '2024' ORDER BY T1.F_RefDate",
      "SELECT T1.*,T2.SubType,T2.PeriodNum FROM OFPR T1 INNER JOIN OACP T2 ON T1.Category = "
      "T2.PeriodCat WHERE T1.Category = '2024' ORDER BY T1.F_RefDate",
      "SELECT T1.*,T2.\"SubType\",T2.\"PeriodNum\" FROM OFPR T1 INNER JOIN OACP T2 ON "
      "T1.\"Category\" = T2.\"PeriodCat\" WHERE T1.\"Category\" = '2024' ORDER BY T1.\"F_RefDate\"",
      "SELECT T1.*,T2.SubType,T2.PeriodNum FROM OFPR T1 INNER JOIN OACP T2 ON T1.Category = "
      "T2.PeriodCat WHERE T1.Category = N'2024' ORDER BY T1.F_RefDate"},
     nullptr,
     PeriodsOfYear(2024)},
    // tax codes: the rate valid on a date, the day before and the day of a rate change
    {"VAT rate the day before a change",
     {"SELECT Code, Rate, EffecDate, EquVatPr FROM VTG1 WHERE (Code = 'V2') AND (EffecDate<= "
      "TIMESTAMP_ISO('2024-06-30')) ORDER BY EffecDate DESC",
      "SELECT Code, Rate, EffecDate, EquVatPr FROM VTG1 WHERE (Code = 'V2') AND "
      "(EffecDate<=CONVERT(datetime,'20240630',112)) ORDER BY EffecDate DESC",
      "SELECT \"Code\", \"Rate\", \"EffecDate\", \"EquVatPr\" FROM VTG1 WHERE (\"Code\" = 'V2') "
      "AND (\"EffecDate\"<= '2024-06-30 00:00:00') ORDER BY \"EffecDate\" DESC",
      "SELECT Code, Rate, EffecDate, EquVatPr FROM VTG1 WHERE (Code = 'V2') AND "
      "(EffecDate<=CONVERT(datetime,'20240630',112)) ORDER BY EffecDate DESC"},
     nullptr,
     {{"V2", "17", "2023-01-01", "0"}}},
    {"VAT rate on the day of a change",
     {"SELECT Code, Rate, EffecDate, EquVatPr FROM VTG1 WHERE (Code = 'V2') AND (EffecDate<= "
      "TIMESTAMP_ISO('2024-07-01')) ORDER BY EffecDate DESC",
      "SELECT Code, Rate, EffecDate, EquVatPr FROM VTG1 WHERE (Code = 'V2') AND "
      "(EffecDate<=CONVERT(datetime,'20240701',112)) ORDER BY EffecDate DESC",
      "SELECT \"Code\", \"Rate\", \"EffecDate\", \"EquVatPr\" FROM VTG1 WHERE (\"Code\" = 'V2') "
      "AND (\"EffecDate\"<= '2024-07-01 00:00:00') ORDER BY \"EffecDate\" DESC",
      "SELECT Code, Rate, EffecDate, EquVatPr FROM VTG1 WHERE (Code = 'V2') AND "
      "(EffecDate<=CONVERT(datetime,'20240701',112)) ORDER BY EffecDate DESC"},
     nullptr,
     {{"V2", "19", "2024-07-01", "0"}, {"V2", "17", "2023-01-01", "0"}}},
    {"VAT rate with surcharge",
     {"SELECT Code, Rate, EffecDate, EquVatPr FROM VTG1 WHERE (Code = 'ZSI') AND (EffecDate<= "
      "TIMESTAMP_ISO('2024-07-01')) ORDER BY EffecDate DESC",
      "SELECT Code, Rate, EffecDate, EquVatPr FROM VTG1 WHERE (Code = 'ZSI') AND "
      "(EffecDate<=CONVERT(datetime,'20240701',112)) ORDER BY EffecDate DESC",
      "SELECT \"Code\", \"Rate\", \"EffecDate\", \"EquVatPr\" FROM VTG1 WHERE (\"Code\" = 'ZSI') "
      "AND (\"EffecDate\"<= '2024-07-01 00:00:00') ORDER BY \"EffecDate\" DESC",
      "SELECT Code, Rate, EffecDate, EquVatPr FROM VTG1 WHERE (Code = 'ZSI') AND "
      "(EffecDate<=CONVERT(datetime,'20240701',112)) ORDER BY EffecDate DESC"},
     nullptr,
     {{"ZSI", "7.5", "2023-01-01", "0.5"}}},
    // segmented account codes (two segments: number and location)
    {"segment definitions",
     {"SELECT * FROM OASG", "SELECT * FROM OASG", "SELECT * FROM OASG", "SELECT * FROM OASG"},
     nullptr,
     {{"1", "Account", "4", "A"}, {"2", "Location", "2", "N"}}},
    {"segmented account code",
     {"SELECT (segment_0||'-'||segment_1) FROM OACT WHERE AcctCode = '0210'",
      "SELECT (segment_0 + '-' + segment_1) FROM OACT WHERE AcctCode = '0210'",
      "SELECT (segment_0 + '-' + segment_1) FROM OACT WHERE AcctCode = '0210'",
      "SELECT (segment_0 + '-' + segment_1) FROM OACT WHERE AcctCode = '0210'"},
     nullptr,
     {{"0210-01"}}},
    // G/L account determination: choose-from lists of accounts and determinations
    {"segmented account list",
     {"SELECT T0.segment_0||'-'||T0.segment_1 AS \"Account\" FROM OACT T0 WHERE T0.Postable = 'Y' "
      "AND T0.FormatCode LIKE '02%'",
      "SELECT T0.segment_0 + '-' + T0.segment_1 AS 'Account' FROM OACT T0 WHERE T0.Postable = 'Y' "
      "AND T0.FormatCode LIKE '02%'",
      "SELECT T0.\"segment_0\" + '-' + T0.\"segment_1\" AS \"Account\" FROM OACT T0 WHERE "
      "T0.\"Postable\" = 'Y' AND T0.\"FormatCode\" LIKE '02%'",
      "SELECT T0.segment_0 + '-' + T0.segment_1 AS 'Account' FROM OACT T0 WHERE T0.Postable = 'Y' "
      "AND T0.FormatCode LIKE N'02%'"},
     nullptr,
     {{"0210-01"}, {"0215-01"}, {"0240-01"}}},
    {"postable accounts",
     {"SELECT AcctCode, AcctName FROM OACT WHERE  Postable = 'Y' AND AcctCode LIKE '02%'",
      "SELECT AcctCode, AcctName FROM OACT WHERE  Postable = 'Y' AND AcctCode LIKE '02%'",
      "SELECT \"AcctCode\", \"AcctName\" FROM OACT WHERE  \"Postable\" = 'Y' AND \"AcctCode\" LIKE "
      "'02%'",
      "SELECT AcctCode, AcctName FROM OACT WHERE  Postable = 'Y' AND AcctCode LIKE '02%'"},
     nullptr,
     {{"0210", "Maschinen"},
      {"0215", "Unbebaute Grundstücke (SKR04)"},
      {"0240", "Geschäftsbauten (SKR04)"}}},
    {"account determinations of a search text",
     {"SELECT U_AcctDetn AS \"Determination\", U_Desc AS \"Description\" FROM @KX_CDTN WHERE  "
      "U_AcctDetn = 2",
      "SELECT U_AcctDetn AS \"Determination\", U_Desc AS \"Description\" FROM [@KX_CDTN] WHERE  "
      "U_AcctDetn = 2",
      "SELECT \"U_AcctDetn\" AS \"Determination\", \"U_Desc\" AS \"Description\" FROM @KX_CDTN "
      "WHERE  U_AcctDetn = 2",
      "SELECT U_AcctDetn AS \"Determination\", U_Desc AS \"Description\" FROM [@KX_CDTN] WHERE  "
      "U_AcctDetn = 2"},
     nullptr,
     {{"2", "Machines SKR04"}}},
    // fixed asset: postings, removal of an imported asset, default distribution rule
    {"asset documents posted to the ledger",
     {"SELECT @KX_ODOC.U_GLDocNum AS GLDOC FROM @KX_ODOC, @KX_ODOC2 WHERE @KX_ODOC2.U_Account = "
      "'A1' AND @KX_ODOC.U_DocNum = @KX_ODOC2.U_DocNum AND (@KX_ODOC.U_GLDocNum <>'' AND "
      "@KX_ODOC.U_GLDocNum IS NOT NULL) ",
      "SELECT [@KX_ODOC].U_GLDocNum AS GLDOC FROM [@KX_ODOC], [@KX_ODOC2] WHERE "
      "[@KX_ODOC2].U_Account = 'A1' AND [@KX_ODOC].U_DocNum = [@KX_ODOC2].U_DocNum AND "
      "([@KX_ODOC].U_GLDocNum <>'' AND [@KX_ODOC].U_GLDocNum IS NOT NULL) ",
      "SELECT @KX_ODOC.\"U_GLDocNum\" AS GLDOC FROM @KX_ODOC, @KX_ODOC2 WHERE "
      "@KX_ODOC2.\"U_Account\" = 'A1' AND @KX_ODOC.\"U_DocNum\" = @KX_ODOC2.\"U_DocNum\" AND "
      "(@KX_ODOC.\"U_GLDocNum\" <>'' AND @KX_ODOC.\"U_GLDocNum\" IS NOT NULL) ",
      "SELECT [@KX_ODOC].U_GLDocNum AS GLDOC FROM [@KX_ODOC], [@KX_ODOC2] WHERE "
      "[@KX_ODOC2].U_Account = 'A1' AND [@KX_ODOC].U_DocNum = [@KX_ODOC2].U_DocNum AND "
      "([@KX_ODOC].U_GLDocNum <>'' AND [@KX_ODOC].U_GLDocNum IS NOT NULL) "},
     nullptr,
     {{"100"}}},
    {"run postings of an asset",
     {"SELECT @KX_ODRN2.U_GLDocNum AS GLDOC FROM @KX_ODRN2, @KX_ODRN3 WHERE @KX_ODRN3.U_AsstNum = "
      "'A1' AND @KX_ODRN2.U_RunID = @KX_ODRN3.U_RunID AND @KX_ODRN2.U_AcctDetn = "
      "@KX_ODRN3.U_AcctDetn AND (@KX_ODRN2.U_GLDocNum <>'' AND @KX_ODRN2.U_GLDocNum IS NOT NULL) ",
      "SELECT [@KX_ODRN2].U_GLDocNum AS GLDOC FROM [@KX_ODRN2], [@KX_ODRN3] WHERE "
      "[@KX_ODRN3].U_AsstNum = 'A1' AND [@KX_ODRN2].U_RunID = [@KX_ODRN3].U_RunID AND "
      "[@KX_ODRN2].U_AcctDetn = [@KX_ODRN3].U_AcctDetn AND ([@KX_ODRN2].U_GLDocNum <>'' AND "
      "[@KX_ODRN2].U_GLDocNum IS NOT NULL) ",
      "SELECT @KX_ODRN2.\"U_GLDocNum\" AS GLDOC FROM @KX_ODRN2, @KX_ODRN3 WHERE "
      "@KX_ODRN3.\"U_AsstNum\" = 'A1' AND @KX_ODRN2.\"U_RunID\" = @KX_ODRN3.\"U_RunID\" AND "
      "@KX_ODRN2.\"U_AcctDetn\" = @KX_ODRN3.\"U_AcctDetn\" AND (@KX_ODRN2.\"U_GLDocNum\" <>'' AND "
      "@KX_ODRN2.\"U_GLDocNum\" IS NOT NULL) ",
      "SELECT [@KX_ODRN2].U_GLDocNum AS GLDOC FROM [@KX_ODRN2], [@KX_ODRN3] WHERE "
      "[@KX_ODRN3].U_AsstNum = 'A1' AND [@KX_ODRN2].U_RunID = [@KX_ODRN3].U_RunID AND "
      "[@KX_ODRN2].U_AcctDetn = [@KX_ODRN3].U_AcctDetn AND ([@KX_ODRN2].U_GLDocNum <>'' AND "
      "[@KX_ODRN2].U_GLDocNum IS NOT NULL) "},
     nullptr,
     {{"200"}}},
    {"imported asset removed (period values)",
     {"DELETE FROM @KX_ODPV WHERE U_AsstNum = 'A1' ",
      "DELETE FROM [@KX_ODPV] WHERE U_AsstNum = N'A1' ",
      "DELETE FROM @KX_ODPV WHERE \"U_AsstNum\" = 'A1' ",
      "DELETE FROM [@KX_ODPV] WHERE U_AsstNum = N'A1' "},
     "SELECT U_AsstNum, COUNT(*) FROM [@KX_ODPV] GROUP BY U_AsstNum",
     {{"A2", "2"}}},
    {"imported asset removed (planned values)",
     {"DELETE FROM @KX_ODPVN WHERE U_AsstNum = 'A3' ",
      "DELETE FROM [@KX_ODPVN] WHERE U_AsstNum = N'A3' ",
      "DELETE FROM @KX_ODPVN WHERE \"U_AsstNum\" = 'A3' ",
      "DELETE FROM [@KX_ODPVN] WHERE U_AsstNum = N'A3' "},
     "SELECT Code, U_AsstNum FROM [@KX_ODPVN] ORDER BY Code",
     {{"1", "A1"}, {"3", "A2"}}},
    {"default distribution rule",
     {"SELECT OverCode FROM OACT WHERE AcctCode='4830'",
      "SELECT OverCode FROM OACT WHERE AcctCode='4830'",
      "SELECT \"OverCode\" FROM OACT WHERE \"AcctCode\"='4830'",
      "SELECT OverCode FROM OACT WHERE AcctCode='4830'"},
     nullptr,
     {{"ADMIN"}}},
    // further statements of the add-on
    {"from-period list (date against a subquery)",
     {"select Code, Name from OFPR where F_RefDate <= TIMESTAMP_ISO('2024-02-01') and F_RefDate >= "
      "(select U_DateFrom from @KX_OFPR where U_FisYear = '2024')",
      "select Code, Name from OFPR where F_RefDate <= N'20240201' and F_RefDate >= (select "
      "U_DateFrom from [@KX_OFPR] where U_FisYear = N'2024')",
      "select \"Code\", \"Name\" from OFPR where \"F_RefDate\" <= '2024-02-01 00:00:00' and "
      "\"F_RefDate\" >= (select \"U_DateFrom\" from [@KX_OFPR] where \"U_FisYear\" = '2024')",
      "select Code, Name from OFPR where F_RefDate <= N'20240201' and F_RefDate >= (select "
      "U_DateFrom from [@KX_OFPR] where U_FisYear = N'2024')"},
     nullptr,
     {{"2024-01", "2024-01"}, {"2024-02", "2024-02"}}},
    {"to-period list (date against a subquery)",
     {"select Code, Name from OFPR where F_RefDate >= TIMESTAMP_ISO('2024-11-01') and T_RefDate <= "
      "(select U_DateTo from @KX_OFPR where U_FisYear = '2024')",
      "select Code, Name from OFPR where F_RefDate >= N'20241101' and T_RefDate <= (select "
      "U_DateTo from [@KX_OFPR] where U_FisYear = N'2024')",
      "select \"Code\", \"Name\" from OFPR where \"F_RefDate\" >= '2024-11-01 00:00:00' and "
      "\"T_RefDate\" <= (select \"U_DateTo\" from [@KX_OFPR] where \"U_FisYear\" = '2024')",
      "select Code, Name from OFPR where F_RefDate >= N'20241101' and T_RefDate <= (select "
      "U_DateTo from [@KX_OFPR] where U_FisYear = N'2024')"},
     nullptr,
     {{"2024-11", "2024-11"}, {"2024-12", "2024-12"}}},
    {"sums per asset up to a period (NUMC compared as a number)",
     {"SELECT U_AsstNum, SUM(U_OrDpPlan) AS SumOrdPlan FROM @KX_ODPV WHERE  U_FisYear = '2024' AND "
      "U_DprArID = 100 AND U_Period <= 3 GROUP BY U_AsstNum HAVING (SUM(U_OrDpPlan) != "
      "SUM(U_OrDpAct)) OR (SUM(U_SpDpPlan) !=  SUM(U_SpDpAct)) ORDER BY U_AsstNum ASC ",
      "SELECT U_AsstNum, SUM(U_OrDpPlan) AS SumOrdPlan FROM [@KX_ODPV] WHERE  U_FisYear = '2024' "
      "AND U_DprArID = 100 AND U_Period <= 3 GROUP BY U_AsstNum HAVING (SUM(U_OrDpPlan) != "
      "SUM(U_OrDpAct)) OR (SUM(U_SpDpPlan) !=  SUM(U_SpDpAct)) ORDER BY U_AsstNum ASC ",
      "SELECT \"U_AsstNum\", SUM(\"U_OrDpPlan\") AS \"SumOrdPlan\" FROM @KX_ODPV WHERE  "
      "\"U_FisYear\" = '2024' AND \"U_DprArID\" = 100 AND \"U_Period\" <= 3 GROUP BY \"U_AsstNum\" "
      "HAVING (SUM(\"U_OrDpPlan\") != SUM(\"U_OrDpAct\")) OR (SUM(\"U_SpDpPlan\") !=  "
      "SUM(\"U_SpDpAct\")) ORDER BY \"U_AsstNum\" ASC ",
      "SELECT U_AsstNum, SUM(U_OrDpPlan) AS SumOrdPlan FROM [@KX_ODPV] WHERE  U_FisYear = N'2024' "
      "AND U_DprArID = 100 AND U_Period <= 3 GROUP BY U_AsstNum HAVING (SUM(U_OrDpPlan) != "
      "SUM(U_OrDpAct)) OR (SUM(U_SpDpPlan) !=  SUM(U_SpDpAct)) ORDER BY U_AsstNum ASC "},
     nullptr,
     {{"A1", "30"}}},
    {"country of text rows (empty text matches a blank)",
     {"UPDATE @KX_CDPT1 SET U_Country = 'DE' WHERE U_Country = '' OR U_Country IS NULL",
      "UPDATE [@KX_CDPT1] SET U_Country = 'DE' WHERE U_Country = '' OR U_Country IS NULL",
      "UPDATE @KX_CDPT1 SET \"U_Country\" = 'DE' WHERE \"U_Country\" = '' OR \"U_Country\" IS NULL",
      "UPDATE [@KX_CDPT1] SET U_Country = 'DE' WHERE U_Country = '' OR U_Country IS NULL"},
     "SELECT Code, U_Country FROM [@KX_CDPT1] ORDER BY Code",
     {{"1", "DE"}, {"2", "AT"}, {"3", "DE"}}},
    {"assets from a restart point in ascending order",
     {"SELECT U_AsstNum FROM @KX_ODPVN WHERE U_AsstNum >= 'A2' GROUP BY U_AsstNum",
      "SELECT U_AsstNum FROM [@KX_ODPVN] WHERE U_AsstNum >= 'A2' GROUP BY U_AsstNum",
      "SELECT \"U_AsstNum\" FROM @KX_ODPVN WHERE \"U_AsstNum\" >= 'A2' GROUP BY \"U_AsstNum\"",
      "SELECT U_AsstNum FROM [@KX_ODPVN] WHERE U_AsstNum >= N'A2' GROUP BY U_AsstNum"},
     nullptr,
     {{"A2"}, {"A3"}}},
    {"last period with posted depreciation",
     {"SELECT U_Period FROM @KX_ODPV WHERE U_AsstNum = 'A1' AND U_FisYear = '2024' AND U_DprArID = "
      "100 AND ( (U_OrDpAct > 0) OR (U_SpDpAct > 0) ) ORDER BY U_Period DESC",
      "SELECT U_Period FROM [@KX_ODPV] WHERE U_AsstNum = 'A1' AND U_FisYear = '2024' AND "
      "U_DprArID = 100 AND ( (U_OrDpAct > 0) OR (U_SpDpAct > 0) ) ORDER BY U_Period DESC",
      "SELECT \"U_Period\" FROM @KX_ODPV WHERE \"U_AsstNum\" = 'A1' AND \"U_FisYear\" = '2024' "
      "AND \"U_DprArID\" = 100 AND ( (\"U_OrDpAct\" > 0) OR (\"U_SpDpAct\" > 0) ) ORDER BY "
      "\"U_Period\" DESC",
      "SELECT U_Period FROM [@KX_ODPV] WHERE U_AsstNum = N'A1' AND U_FisYear = N'2024' AND "
      "U_DprArID = 100 AND ( (U_OrDpAct > 0) OR (U_SpDpAct > 0) ) ORDER BY U_Period DESC"},
     nullptr,
     {{"3"}, {"1"}}},
    {"periods taken over up to the last posted one",
     {"UPDATE @KX_ODPV SET U_OrDpArd = U_OrDpPlan, U_SpDpArd = U_SpDpPlan WHERE U_AsstNum = 'A1' "
      "AND U_FisYear = '2024' AND U_DprArID = 100 AND U_Period <= 2 ",
      "UPDATE [@KX_ODPV] SET U_OrDpArd = U_OrDpPlan, U_SpDpArd = U_SpDpPlan WHERE U_AsstNum = "
      "'A1' AND U_FisYear = '2024' AND U_DprArID = 100 AND U_Period <= 2 ",
      "UPDATE @KX_ODPV SET \"U_OrDpArd\" = \"U_OrDpPlan\", \"U_SpDpArd\" = \"U_SpDpPlan\" WHERE "
      "\"U_AsstNum\" = 'A1' AND \"U_FisYear\" = '2024' AND \"U_DprArID\" = 100 AND \"U_Period\" <= "
      "2 ",
      "UPDATE [@KX_ODPV] SET U_OrDpArd = U_OrDpPlan, U_SpDpArd = U_SpDpPlan WHERE U_AsstNum = "
      "N'A1' AND U_FisYear = N'2024' AND U_DprArID = 100 AND U_Period <= 2 "},
     "SELECT U_Period, U_OrDpArd, U_SpDpArd FROM [@KX_ODPV] WHERE U_AsstNum = 'A1' ORDER BY Code",
     {{"1", "10", "0"}, {"2", "10", "0"}, {"3", "1", "1"}}},
    {"newest stored values first (Code in creation order)",
     {"SELECT U_AsstNum FROM @KX_ODPV ORDER BY Code DESC",
      "SELECT U_AsstNum FROM [@KX_ODPV] ORDER BY Code DESC",
      "SELECT \"U_AsstNum\" FROM @KX_ODPV ORDER BY \"Code\" DESC",
      "SELECT U_AsstNum FROM [@KX_ODPV] ORDER BY Code DESC"},
     nullptr,
     {{"A2"}, {"A2"}, {"A1"}, {"A1"}, {"A1"}}},
    {"imported asset check",
     {"SELECT * FROM @KX_ODPVN WHERE U_AsstNum = 'A3'",
      "SELECT * FROM [@KX_ODPVN] WHERE U_AsstNum = 'A3'",
      "SELECT * FROM @KX_ODPVN WHERE \"U_AsstNum\" = 'A3'",
      "SELECT * FROM [@KX_ODPVN] WHERE U_AsstNum = N'A3'"},
     nullptr,
     {{"2", "2", "A3"}, {"4", "4", "A3"}}},
    {"all assets in the order of numbers",
     {"SELECT U_AsstNum FROM @KX_OAMD ORDER BY U_AsstNum",
      "SELECT U_AsstNum FROM [@KX_OAMD] ORDER BY U_AsstNum",
      "SELECT \"U_AsstNum\" FROM @KX_OAMD ORDER BY \"U_AsstNum\"",
      "SELECT U_AsstNum FROM [@KX_OAMD] ORDER BY U_AsstNum"},
     nullptr,
     {{"A1"}, {"A2"}}},
    {"asset list under captions",
     {"SELECT U_AsstNum AS \"Asset No.\", U_ToBeDeact AS \"Deactivate\" FROM @KX_OAMD WHERE "
      "(U_AsstNum LIKE 'A%') OR (U_ToBeDeact LIKE 'A%')",
      "SELECT U_AsstNum AS 'Asset No.', U_ToBeDeact AS 'Deactivate' FROM [@KX_OAMD] WHERE "
      "(U_AsstNum LIKE 'A%') OR (U_ToBeDeact LIKE 'A%')",
      "SELECT \"U_AsstNum\" AS \"Asset No.\", \"U_ToBeDeact\" AS \"Deactivate\" FROM @KX_OAMD "
      "WHERE (\"U_AsstNum\" LIKE 'A%') OR (\"U_ToBeDeact\" LIKE 'A%')",
      "SELECT U_AsstNum AS 'Asset No.', U_ToBeDeact AS 'Deactivate' FROM [@KX_OAMD] WHERE "
      "(U_AsstNum LIKE N'A%') OR (U_ToBeDeact LIKE N'A%')"},
     nullptr,
     {{"A1", "<null>"}, {"A2", "Y"}}},
    {"asset found by its number (the key compared with =)",
     {"SELECT U_AsstNum AS \"Fixed Asset\", U_ToBeDeact AS \"Deactivate\" FROM @KX_OAMD WHERE "
      "U_AsstNum = 'A2'",
      "SELECT U_AsstNum AS [Fixed Asset], U_ToBeDeact AS [Deactivate] FROM [@KX_OAMD] WHERE "
      "U_AsstNum = 'A2'",
      "SELECT \"U_AsstNum\" AS \"Fixed Asset\", \"U_ToBeDeact\" AS \"Deactivate\" FROM "
      "@KX_OAMD WHERE \"U_AsstNum\" = 'A2'",
      "SELECT U_AsstNum AS [Fixed Asset], U_ToBeDeact AS [Deactivate] FROM [@KX_OAMD] WHERE "
      "U_AsstNum = 'A2'"},
     nullptr,
     {{"A2", "Y"}}},
    {"types by code with texts of a language none has (left join, condition in ON)",
     {"SELECT A.U_DprTypID AS Code, B.U_Country AS Description FROM @KX_CDPT A LEFT JOIN "
      "@KX_CDPT1 B ON A.U_DprTypID = B.U_DprTypID AND B.U_Lang = 'FR' WHERE A.U_DprTypID LIKE "
      "'LI%'",
      "SELECT A.U_DprTypID AS Code, B.U_Country AS Description FROM [@KX_CDPT] A LEFT JOIN "
      "[@KX_CDPT1] B ON A.U_DprTypID = B.U_DprTypID AND B.U_Lang = 'FR' WHERE A.U_DprTypID LIKE "
      "'LI%'",
      "SELECT A.\"U_DprTypID\" AS Code, B.\"U_Country\" AS Description FROM @KX_CDPT A LEFT "
      "OUTER JOIN @KX_CDPT1 B ON A.\"U_DprTypID\" = B.\"U_DprTypID\" AND B.\"U_Lang\" = 'FR' ",
      "SELECT A.U_DprTypID AS Code, B.U_Country AS Description FROM [@KX_CDPT] A LEFT OUTER JOIN "
      "[@KX_CDPT1] B ON A.U_DprTypID = B.U_DprTypID AND B.U_Lang = 'FR' WHERE A.U_DprTypID LIKE "
      "'LI%'"},
     nullptr,
     {{"LINP", "<null>"}}},
    {"credit-memo document list (captions, IN list)",
     {"SELECT @KX_ODOC.U_DocNum AS \"Document No.\", @KX_ODOC.U_PostDate AS \"Posting Date\" "
      "FROM @KX_ODOC, @KX_ODOC2 WHERE @KX_ODOC.U_DocNum = @KX_ODOC2.U_DocNum AND "
      "@KX_ODOC2.U_TrnsID IN ('110', '230', '110') AND @KX_ODOC2.U_Account = 'A2' ",
      "SELECT [@KX_ODOC].U_DocNum AS \"Document No.\", [@KX_ODOC].U_PostDate AS \"Posting Date\" "
      "FROM [@KX_ODOC], [@KX_ODOC2] WHERE [@KX_ODOC].U_DocNum = [@KX_ODOC2].U_DocNum AND "
      "[@KX_ODOC2].U_TrnsID IN ('110', '230', '110') AND [@KX_ODOC2].U_Account = 'A2' ",
      "SELECT @KX_ODOC.\"U_DocNum\" AS \"Document No.\", @KX_ODOC.\"U_PostDate\" AS \"Posting "
      "Date\" FROM @KX_ODOC, @KX_ODOC2 WHERE @KX_ODOC.\"U_DocNum\" = @KX_ODOC2.\"U_DocNum\" AND "
      "@KX_ODOC2.\"U_TrnsID\" IN ('110', '230', '110') AND @KX_ODOC2.\"U_Account\" = 'A2' ",
      "SELECT [@KX_ODOC].U_DocNum AS \"Document No.\", [@KX_ODOC].U_PostDate AS \"Posting Date\" "
      "FROM [@KX_ODOC], [@KX_ODOC2] WHERE [@KX_ODOC].U_DocNum = [@KX_ODOC2].U_DocNum AND "
      "[@KX_ODOC2].U_TrnsID IN ('110', '230', '110') AND [@KX_ODOC2].U_Account = N'A2' "},
     nullptr,
     {{"D1", "2024-01-15"}}},
    // asset documents: transfer and manual depreciation lists (captions quoted)
    {"transfer document list",
     {"SELECT @KX_ODOC.U_DocNum AS \"Document No.\", @KX_ODOC.U_PostDate AS \"Document Date\", "
      "@KX_ODOC.U_PostDesc AS \"Description\"  FROM @KX_ODOC, @KX_ODOC2 WHERE @KX_ODOC.U_DocNum "
      "= @KX_ODOC2.U_DocNum AND ((@KX_ODOC2.U_TrnsID = '310' AND @KX_ODOC.U_DocNum like 'D%' "
      ")OR (@KX_ODOC2.U_TrnsID = '320' AND @KX_ODOC.U_DocNum like 'D%' ))",
      "SELECT [@KX_ODOC].U_DocNum AS [Document No.], [@KX_ODOC].U_PostDate AS [Document "
      "Date], [@KX_ODOC].U_PostDesc AS [Description]  FROM [@KX_ODOC], [@KX_ODOC2] WHERE "
      "[@KX_ODOC].U_DocNum = [@KX_ODOC2].U_DocNum AND (([@KX_ODOC2].U_TrnsID = '310' AND "
      "[@KX_ODOC].U_DocNum like 'D%' )OR ([@KX_ODOC2].U_TrnsID = '320' AND [@KX_ODOC].U_DocNum "
      "like 'D%' ))",
      "SELECT @KX_ODOC.\"U_DocNum\" AS \"Document No.\", @KX_ODOC.\"U_PostDate\" AS \"Document "
      "Date\", @KX_ODOC.\"U_PostDesc\" AS \"Description\"  FROM @KX_ODOC, @KX_ODOC2 WHERE "
      "@KX_ODOC.\"U_DocNum\" = @KX_ODOC2.\"U_DocNum\" AND ((@KX_ODOC2.\"U_TrnsID\" = '310' AND "
      "@KX_ODOC.\"U_DocNum\" like 'D%' )OR (@KX_ODOC2.\"U_TrnsID\" = '320' AND "
      "@KX_ODOC.\"U_DocNum\" like 'D%' ))",
      "SELECT [@KX_ODOC].U_DocNum AS [Document No.], [@KX_ODOC].U_PostDate AS [Document "
      "Date], [@KX_ODOC].U_PostDesc AS [Description]  FROM [@KX_ODOC], [@KX_ODOC2] WHERE "
      "[@KX_ODOC].U_DocNum = [@KX_ODOC2].U_DocNum AND (([@KX_ODOC2].U_TrnsID = '310' AND "
      "[@KX_ODOC].U_DocNum like 'D%' )OR ([@KX_ODOC2].U_TrnsID = '320' AND [@KX_ODOC].U_DocNum "
      "like 'D%' ))"},
     nullptr,
     {{"D2", "2024-01-16", "Transfer"}, {"D2", "2024-01-16", "Transfer"}}},
    {"manual depreciation document list",
     {"SELECT @KX_ODOC.U_DocNum AS \"Document No.\", @KX_ODOC.U_PostDate AS \"Document Date\", "
      "@KX_ODOC.U_PostDesc AS \"Description\"  FROM @KX_ODOC, @KX_ODOC2 WHERE @KX_ODOC.U_DocNum "
      "= @KX_ODOC2.U_DocNum AND ((@KX_ODOC2.U_TrnsID = '410' AND @KX_ODOC.U_DocNum like 'D3%' "
      ")OR (@KX_ODOC2.U_TrnsID = '420' AND @KX_ODOC.U_DocNum like 'D3%' )OR "
      "(@KX_ODOC2.U_TrnsID = '430' AND @KX_ODOC.U_DocNum like 'D3%' ))",
      "SELECT [@KX_ODOC].U_DocNum AS [Document No.], [@KX_ODOC].U_PostDate AS [Document "
      "Date], [@KX_ODOC].U_PostDesc AS [Description]  FROM [@KX_ODOC], [@KX_ODOC2] WHERE "
      "[@KX_ODOC].U_DocNum = [@KX_ODOC2].U_DocNum AND (([@KX_ODOC2].U_TrnsID = '410' AND "
      "[@KX_ODOC].U_DocNum like 'D3%' )OR ([@KX_ODOC2].U_TrnsID = '420' AND [@KX_ODOC].U_DocNum "
      "like 'D3%' )OR ([@KX_ODOC2].U_TrnsID = '430' AND [@KX_ODOC].U_DocNum like 'D3%' ))",
      "SELECT @KX_ODOC.\"U_DocNum\" AS \"Document No.\", @KX_ODOC.\"U_PostDate\" AS \"Document "
      "Date\", @KX_ODOC.\"U_PostDesc\" AS \"Description\"  FROM @KX_ODOC, @KX_ODOC2 WHERE "
      "@KX_ODOC.\"U_DocNum\" = @KX_ODOC2.\"U_DocNum\" AND ((@KX_ODOC2.\"U_TrnsID\" = '410' AND "
      "@KX_ODOC.\"U_DocNum\" like 'D3%' )OR (@KX_ODOC2.\"U_TrnsID\" = '420' AND "
      "@KX_ODOC.\"U_DocNum\" like 'D3%' )OR (@KX_ODOC2.\"U_TrnsID\" = '430' AND "
      "@KX_ODOC.\"U_DocNum\" like 'D3%' ))",
      "SELECT [@KX_ODOC].U_DocNum AS [Document No.], [@KX_ODOC].U_PostDate AS [Document "
      "Date], [@KX_ODOC].U_PostDesc AS [Description]  FROM [@KX_ODOC], [@KX_ODOC2] WHERE "
      "[@KX_ODOC].U_DocNum = [@KX_ODOC2].U_DocNum AND (([@KX_ODOC2].U_TrnsID = '410' AND "
      "[@KX_ODOC].U_DocNum like 'D3%' )OR ([@KX_ODOC2].U_TrnsID = '420' AND [@KX_ODOC].U_DocNum "
      "like 'D3%' )OR ([@KX_ODOC2].U_TrnsID = '430' AND [@KX_ODOC].U_DocNum like 'D3%' ))"},
     nullptr,
     {{"D3", "<null>", "Manual"}, {"D3", "<null>", "Manual"}}},
    {"journal entry number written back",
     {"UPDATE @KX_ODOC SET U_GLDocNum = '300' WHERE U_DocNum = 'D3' ",
      "UPDATE [@KX_ODOC] SET U_GLDocNum = '300' WHERE U_DocNum = 'D3' ",
      "UPDATE @KX_ODOC SET \"U_GLDocNum\" = '300' WHERE \"U_DocNum\" = 'D3' ",
      "UPDATE [@KX_ODOC] SET U_GLDocNum = '300' WHERE U_DocNum = 'D3' "},
     "SELECT U_DocNum, U_GLDocNum FROM [@KX_ODOC] ORDER BY Code",
     {{"D1", "100"}, {"D2", ""}, {"D3", "300"}}},
};

// Runs each case under the four server types, on the one company that SetUp made for this test.
// The texts differ in quoting, row limits, date calls and the joining of texts, but the rows may
// not.
TEST_F(AddOnStatements, EveryDialectGivesTheSameRows) {
  for (const AddOnStatementCase& c : kAddOnStatementCases) {
    for (int i = 0; i < 4; ++i) {
      // Names the case and the type in a failure message. Some cases have the same text for two or
      // more types, so the text printed by the comparison would not tell which run failed.
      SCOPED_TRACE(std::string(c.what) + " / server type " + std::to_string(kServerTypes[i]));
      // The type is set before the statement runs. The calls of the rewriter in the unit tests
      // take no type, so there the forms are told apart by the text itself; the type-5 text of the
      // deactivation flag, for instance, mixes brackets with double quotes.
      company_->SetDbServerType(kServerTypes[i]);
      // The cases share the rows of a single SetUp, so each write has to be undone. Without that,
      // the case that deletes the period values of A1 would leave the later case "last period with
      // posted depreciation" without rows.
      company_->StartTransaction();
      try {
        Rows rows = hostdata_test::Query(*company_, c.texts[i]);
        // For a write the result of the statement itself is dropped and replaced by the rows of
        // the check text. This runs inside the same transaction, where the uncommitted change is
        // visible.
        if (c.check != nullptr) rows = hostdata_test::Query(*company_, c.check);
        EXPECT_EQ(rows, c.expected) << c.texts[i];
      } catch (const _com_error& error) {
        // A COM error is recorded as a failure of this one run, with its description, and the loop
        // goes on with the next type.
        ADD_FAILURE() << error.Description();
      }
      // Reached after a match, a mismatch and a caught COM error alike, because EXPECT and
      // ADD_FAILURE do not leave the function. If it were skipped, the next StartTransaction would
      // meet a transaction that is still open.
      company_->EndTransaction(QELtvbsCOM::TransactionEnd::RollBack);
    }
  }
}

// Balance tests in SQL give the currency type's answer in every dialect.
TEST_F(AddOnStatements, SumsOfAmountsAreExactInEveryDialect) {
  // A1 gets 0.1 and 0.2 against 0.3. Added as doubles, 0.1 + 0.2 is 0.30000000000000004, so a
  // plain sum could report a balanced asset as unequal. A9 gets 100,000 generated rows: 100,000 *
  // 123456789012.34 is 12345678901234000, which is above 2^53 = 9007199254740992, where doubles no
  // longer hold every whole number. Nothing is rolled back, as the company belongs to this test
  // alone.
  company_->Execute(
      "UPDATE \"@KX_ODPV\" SET U_OrDpPlan = 0.1, U_OrDpAct = 0.3 WHERE Code = '1';"
      "UPDATE \"@KX_ODPV\" SET U_OrDpPlan = 0.2, U_OrDpAct = 0 WHERE Code = '2';"
      "UPDATE \"@KX_ODPV\" SET U_OrDpPlan = 0, U_OrDpAct = 0 WHERE Code = '3';"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)"
      " INSERT INTO \"@KX_ODPV\" (Code, Name, U_AsstNum, U_OrDpPlan, U_OrDpAct)"
      " SELECT 'C' || i, 'C' || i, 'A9', 0.01, 123456789012.34 FROM n;");
  // None of these texts has an ORDER BY. The rewriter adds one on U_AsstNum because of the GROUP
  // BY, and that puts A2 before A9 in the expected rows. Both spellings of unequal occur, != in
  // the first text and <> in the others.
  const char* const unequal[] = {
      "SELECT U_AsstNum FROM @KX_ODPV GROUP BY U_AsstNum HAVING SUM(U_OrDpPlan) != "
      "SUM(U_OrDpAct)",
      "SELECT U_AsstNum FROM [@KX_ODPV] GROUP BY U_AsstNum HAVING SUM(U_OrDpPlan) <> "
      "SUM(U_OrDpAct)",
      "SELECT \"U_AsstNum\" FROM @KX_ODPV GROUP BY \"U_AsstNum\" HAVING SUM(\"U_OrDpPlan\") <> "
      "SUM(\"U_OrDpAct\")",
      "SELECT U_AsstNum FROM [@KX_ODPV] GROUP BY U_AsstNum HAVING SUM(U_OrDpPlan) <> "
      "SUM(U_OrDpAct)"};
  // Shows the aggregates themselves and not just the outcome of a comparison. The average must be
  // exact as well: 1000 / 100,000 = 0.01.
  const char* const sums[] = {
      "SELECT SUM(U_OrDpPlan), SUM(U_OrDpAct), AVG(U_OrDpPlan) FROM @KX_ODPV WHERE U_AsstNum = "
      "'A9'",
      "SELECT SUM(U_OrDpPlan), SUM(U_OrDpAct), AVG(U_OrDpPlan) FROM [@KX_ODPV] WHERE U_AsstNum = "
      "N'A9'",
      "SELECT SUM(\"U_OrDpPlan\"), SUM(\"U_OrDpAct\"), AVG(\"U_OrDpPlan\") FROM @KX_ODPV WHERE "
      "\"U_AsstNum\" = 'A9'",
      "SELECT SUM(U_OrDpPlan), SUM(U_OrDpAct), AVG(U_OrDpPlan) FROM [@KX_ODPV] WHERE U_AsstNum = "
      "N'A9'"};
  // The rows are written once, before the loop, and only read inside it, so no transaction is
  // needed here, unlike in the tests that write per server type.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(kServerTypes[i]);
    company_->SetDbServerType(kServerTypes[i]);
    // A1 plans {0.10, 0.20, 0} against {0.30, 0, 0}: equal; A2 plans 15 against 10.
    EXPECT_EQ(hostdata_test::Query(*company_, unequal[i]), (Rows{{"A2"}, {"A9"}}));
    // 100,000 cents and 100,000 amounts of a large forint company.
    EXPECT_EQ(hostdata_test::Query(*company_, sums[i]),
              (Rows{{"1000", "12345678901234000", "0.01"}}));
  }
}

// Dates written through SQL are stored as dates, so the rate in force is read right.
TEST_F(AddOnStatements, DatesWrittenThroughSqlAreStoredAsDatesInEveryDialect) {
  // For each server type, an UPDATE of one period's tax date and an INSERT of one rate, with the
  // date in different forms: hyphenated with and without a time, through a date function, compact
  // with a time, and as the bare number 20241001. The INSERT without a column list depends on the
  // real column order of VTG1, where the second value is EffecDate. Whatever the form, the same
  // dates must be stored.
  const char* const writes[4][2] = {
      {"UPDATE OFPR SET F_TaxDate = TIMESTAMP('2024-01-01 10:30:00') WHERE Code = '2024-01'",
       "INSERT INTO VTG1 (Code, EffecDate, Rate) VALUES ('V9', '2024-10-01', 19)"},
      {"UPDATE OFPR SET F_TaxDate = CONVERT(datetime, '20240101', 112) WHERE Code = N'2024-01'",
       "INSERT INTO [VTG1] VALUES (N'V9', N'2024-10-01', 19, 0)"},
      {"UPDATE OFPR SET \"F_TaxDate\" = TIMESTAMP_ISO('2024-01-01 10:30:00') WHERE \"Code\" = "
       "'2024-01'",
       "INSERT INTO VTG1 (\"Code\", \"EffecDate\", \"Rate\") VALUES ('V9', "
       "TIMESTAMP('2024-10-01 00:00:00'), 19)"},
      {"UPDATE OFPR SET F_TaxDate = '20240101 10:30:00' WHERE Code = N'2024-01'",
       "INSERT INTO VTG1 (Code, EffecDate, Rate) VALUES (N'V9', 20241001, 19)"}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(kServerTypes[i]);
    company_->SetDbServerType(kServerTypes[i]);
    // Each type starts from the company as it was created. Without the rollback at the end of the
    // loop, the V9 rows of the first type would still be there for the second, and the list of
    // three dates would no longer fit.
    company_->StartTransaction();
    // Gives V9 a rate of 7 from 1 July, already in the stored form. The lookup below then has an
    // older rate that it could wrongly return if the October row were stored in another form.
    company_->Execute("INSERT INTO VTG1 (Code, EffecDate, Rate) VALUES ('V9', '20240701', 7)");
    // These go through Query, and so through the rewriter, while the Execute calls of this test
    // pass their text on as it stands.
    for (const char* write : writes[i]) hostdata_test::Query(*company_, write);
    // Reads the updated tax date and both V9 dates as one list, sorted by its single column. The
    // 10:30 of the UPDATE texts has to be gone, and the middle entry is the July row written
    // above.
    EXPECT_EQ(hostdata_test::Query(*company_,
                                   "SELECT F_TaxDate FROM OFPR WHERE Code = '2024-01' UNION ALL "
                                   "SELECT EffecDate FROM VTG1 WHERE Code = 'V9' ORDER BY 1"),
              (Rows{{"2024-01-01"}, {"2024-07-01"}, {"2024-10-01"}}));
    // On 31 December the October rate applies, so 19 is expected. Stored as '2024-10-01', that row
    // would sort before '20240701', because '-' comes before '0' in text order, and the July rate
    // of 7 would look like the newest.
    EXPECT_EQ(QELtvbsCOM::VatGroupRateOn(*company_, "V9", platform::OleDateFromText("20241231")),
              19.0);
    company_->EndTransaction(QELtvbsCOM::TransactionEnd::RollBack);
  }
  // No path stores another form: the storage check refuses what the rewriter does not see.
  for (const char* raw :
       {"UPDATE OFPR SET F_TaxDate = '2024-01-01'", "UPDATE OFPR SET F_TaxDate = 45000",
        "UPDATE OFPR SET F_TaxDate = F_TaxDate || ' 10:30'",
        "UPDATE \"@KX_ODOC\" SET U_PostDate = 'x'"}) {
    // The error has to come from the storage itself, as Execute does not rewrite the text. The
    // third text shows why converting literals would not be enough: its value comes into being
    // only when the row is computed.
    EXPECT_THROW(company_->Execute(raw), _com_error) << raw;
  }
  // Here the text does go through the rewriter. Its refusal must reach the caller as a _com_error,
  // the error type of the company interface, and not as the SqlRewriteError that the unit tests
  // expect.
  EXPECT_THROW(hostdata_test::Query(*company_, "UPDATE OFPR SET F_TaxDate = 'soon'"), _com_error);
  EXPECT_THROW(hostdata_test::Query(*company_,
                                    "SELECT 1 FROM OFPR WHERE F_RefDate > "
                                    "'20241301 00:00:00'"),
               _com_error);
}

// Drives a recordset into errors and checks the places where a caller can look: the thrown
// description, the company's last error code and text, and the record count.
TEST_F(AddOnStatements, FailuresQuoteTheStatementAndSetTheLastError) {
  struct Failure {
    const char* text;
    // Tells the two stages apart. CONVERT to varchar is refused by the rewriter and gives
    // herrSqlNotRewritable; a query on the unknown table @KX_NONE can be rewritten but fails when
    // it runs, which gives herrSqlFailed.
    int code;
  };
  const Failure failures[] = {
      // unquoted captions and wildcard conditions fail in every dialect
      {"SELECT [@KX_ODOC].U_DocNum AS Document No. FROM [@KX_ODOC]", QELtvbsCOM::herrSqlFailed},
      {"SELECT Code FROM [@KX_CDPT] WHERE U_PerDpRev = 1%", QELtvbsCOM::herrSqlFailed},
      {"SELECT CONVERT(varchar, Code) FROM OFPR", QELtvbsCOM::herrSqlNotRewritable},
      {"SELECT * FROM [@KX_NONE]", QELtvbsCOM::herrSqlFailed},
  };
  // One recordset serves the whole loop, so a failed DoQuery must leave it fit for the next one.
  auto recordset = company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  for (const Failure& f : failures) {
    try {
      recordset->DoQuery(f.text);
      // Reached only if DoQuery did not throw. Without this line a statement that succeeds would
      // leave the try block unnoticed, and the checks in the catch block would not run.
      ADD_FAILURE() << "no error for " << f.text;
    } catch (const _com_error& error) {
      // The text must be quoted as the caller typed it, brackets included, and not in the
      // rewritten form that SQLite gets.
      EXPECT_NE(error.Description().find(f.text), std::string::npos) << error.Description();
      // The expected code changes between the second, third and fourth text, so a code left over
      // from the previous round would be noticed there.
      EXPECT_EQ(company_->LastErrorCode(), f.code) << f.text;
      EXPECT_EQ(company_->LastErrorText(), error.Description());
    }
    // Stands after the catch block so that it also runs once the error has been handled: a caller
    // that loops over the records after a failure must find none.
    EXPECT_EQ(recordset->RecordCount(), 0);
  }
}

// The first statement would be valid by itself, so the refusal is due to the second one and has to
// come before either of them runs.
TEST_F(AddOnStatements, ASecondStatementIsRefusedWithTheTextQuotedAndNothingRuns) {
  auto recordset = company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  // Kept in a variable because the check below looks for this whole text between double quotes in
  // the error description, with the part after the semicolon included.
  const std::string typed = "SELECT PrjCode FROM OPRJ WHERE PrjCode = 5; DELETE FROM OPRJ";
  // Counted beforehand and not written as a fixed number, because the rows of OPRJ come from the
  // company tool and not from kAddOnRows.
  const Rows before = hostdata_test::Query(*company_, "SELECT COUNT(*) FROM OPRJ");
  try {
    recordset->DoQuery(typed);
    ADD_FAILURE() << "no error";
  } catch (const _com_error& error) {
    EXPECT_NE(error.Description().find("\"" + typed + "\""), std::string::npos)
        << error.Description();
  }
  EXPECT_EQ(hostdata_test::Query(*company_, "SELECT COUNT(*) FROM OPRJ"), before);
}

// The first UPDATE is valid and would succeed by itself, while the second names a table that does
// not exist. The text has to fail as a whole, so neither may take effect.
TEST_F(AddOnStatements, TwoStatementsOfOneTextFailTogether) {
  auto recordset = company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  EXPECT_THROW(
      recordset->DoQuery("UPDATE [@KX_SMOD] SET U_SysInit = 7; UPDATE [@KX_NONE] SET x = 1"),
      _com_error);
  // U_SysInit is 1 and 0 in the two rows of the fixture. Had the first UPDATE run, both would be 7
  // and so would the maximum.
  EXPECT_EQ(hostdata_test::Query(*company_, "SELECT MAX(U_SysInit) FROM [@KX_SMOD]"), Rows{{"1"}});
  // The caller started no transaction and would not know that one has to be ended, so a failed
  // text may not leave one open.
  EXPECT_FALSE(company_->InTransaction());
}

}  // namespace

// The dialect rewriter: unit cases on the rewritten text, and the Parts' own statements run
// in all four dialects against one company with the same rows as result.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "host/data/schema.h"
#include "host/data/sql_dialect.h"
#include "host/data/sqlite_statement.h"
#include "hostdata_fixture.h"

namespace {

using host::data::RewriteSqlForSqlite;
using host::data::SqlDialectContext;
using host::data::SqlRewriteError;
using hostdata_test::Rows;

SqlDialectContext FakeContext() {
  static const std::set<std::string> dates = {"F_REFDATE", "T_REFDATE", "EFFECDATE", "U_DATEFROM",
                                              "U_POSTDATE"};
  static const std::set<std::string> texts = {"SEGMENT_0", "SEGMENT_1", "SEGMENT_2", "ACCTCODE",
                                              "CODE"};
  SqlDialectContext context;
  context.is_date_column = [](const std::string& n) { return dates.count(QELtvbsCOM::UpperAscii(n)) > 0; };
  context.is_text_column = [](const std::string& n) { return texts.count(QELtvbsCOM::UpperAscii(n)) > 0; };
  context.resolve_table = [](const std::string& n) {
    return n == "@KX_CCLSD" ? std::string("@KX_CCLSDPA") : n;
  };
  return context;
}

std::string RewriteOne(const std::string& text) {
  const auto statements = RewriteSqlForSqlite(text, FakeContext());
  EXPECT_EQ(statements.size(), 1u) << text;
  return statements.empty() ? std::string() : statements.front();
}

struct RewriteCase {
  const char* input;
  const char* expected;
};

TEST(SqlDialectRewrite, RewritesEachConstruct) {
  const RewriteCase cases[] = {
      // names, row limits
      {"SELECT TOP 1 * FROM [@KX_ODOC] ", "SELECT * FROM \"@KX_ODOC\" LIMIT 1"},
      {"SELECT TOP 1 * FROM @KX_ODOC ", "SELECT * FROM \"@KX_ODOC\" LIMIT 1"},
      {"SELECT DISTINCT TOP (5) Code FROM OFPR ORDER BY Code", "SELECT DISTINCT Code FROM OFPR ORDER BY Code LIMIT 5"},
      {"SELECT A.* FROM @KX_ODOC A FETCH FIRST 1 ROWS ONLY ", "SELECT A.* FROM \"@KX_ODOC\" A LIMIT 1"},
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
      // a time of day keeps its meaning against a date without time
      {"SELECT 1 FROM OFPR WHERE F_RefDate < '2024-02-15 10:30:00'",
       "SELECT 1 FROM OFPR WHERE F_RefDate <= '20240215'"},
      {"SELECT 1 FROM OFPR WHERE '2024-02-15 10:30' <= F_RefDate",
       "SELECT 1 FROM OFPR WHERE '20240215' < F_RefDate"},
      {"SELECT 1 FROM OFPR WHERE F_RefDate = TIMESTAMP('2024-02-15 10:30:00')",
       "SELECT 1 FROM OFPR WHERE F_RefDate = '20240215 time'"},
      // texts that are no dates, or not compared with a date column, stay
      {"SELECT U_SysInit FROM [@KX_SMOD] WHERE Code ='00000000'",
       "SELECT U_SysInit FROM \"@KX_SMOD\" WHERE Code ='00000000'"},
      {"SELECT 1 FROM OFPR WHERE Code = '2024-02-15'", "SELECT 1 FROM OFPR WHERE Code = '2024-02-15'"},
      {"SELECT 1 FROM OFPR WHERE F_RefDate <= '20240215'", "SELECT 1 FROM OFPR WHERE F_RefDate <= '20240215'"},
      // concatenation
      {"SELECT (segment_0 + '-' + segment_1) FROM OACT", "SELECT (segment_0 || '-' || segment_1) FROM OACT"},
      {"SELECT T0.segment_0 + T0.segment_1 FROM OACT T0", "SELECT T0.segment_0 || T0.segment_1 FROM OACT T0"},
      {"SELECT (segment_0||'-'||segment_1) FROM OACT", "SELECT (segment_0||'-'||segment_1) FROM OACT"},
      {"UPDATE t SET U_PerDpRev = U_PerDpRev + 1, U_X = +2", "UPDATE t SET U_PerDpRev = U_PerDpRev + 1, U_X = +2"},
      // GROUP BY gets its order
      {"SELECT U_AsstNum FROM [@KX_ODPVN] WHERE U_AsstNum >= N'A2' GROUP BY U_AsstNum",
       "SELECT U_AsstNum FROM \"@KX_ODPVN\" WHERE U_AsstNum >= 'A2' GROUP BY U_AsstNum ORDER BY U_AsstNum"},
      {"SELECT a, SUM(b) FROM t GROUP BY a HAVING SUM(b) != 0 ORDER BY a DESC",
       "SELECT a, SUM(b) FROM t GROUP BY a HAVING SUM(b) != 0 ORDER BY a DESC"},
      // comments and blanks are kept
      {"SELECT /* first */ TOP 1 x -- note\nFROM t", "SELECT /* first */ x -- note\nFROM t LIMIT 1"},
  };
  for (const RewriteCase& c : cases) {
    EXPECT_EQ(RewriteOne(c.input), c.expected) << c.input;
  }
}

TEST(SqlDialectRewrite, RowCountBatchLimitsItsSelects) {
  const auto statements =
      RewriteSqlForSqlite("SET ROWCOUNT 1; SELECT * FROM [@KX_ODOC]; SET ROWCOUNT 0 ; SELECT 2",
                          FakeContext());
  ASSERT_EQ(statements.size(), 2u);
  EXPECT_EQ(statements[0], "SELECT * FROM \"@KX_ODOC\" LIMIT 1");
  EXPECT_EQ(statements[1], "SELECT 2");
}

TEST(SqlDialectRewrite, RefusesWhatItCannotPlace) {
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
  };
  for (const char* text : cases) {
    EXPECT_THROW(RewriteSqlForSqlite(text, FakeContext()), SqlRewriteError) << text;
  }
}

// ---- the Parts' statements against a company ---------------------------------------------

using QELtvbsCOM::UserFieldType;

class PartStatements : public ::testing::Test {
 protected:
  void SetUp() override {
    company_ = hostdata_test::CreateCompany(folder_.File("company.db"));
    CreateHostTables();
    CreateUserTables();
    FillRows();
  }

  void CreateHostTables() {
    company_->Execute(
        "CREATE TABLE OFPR (AbsEntry INTEGER PRIMARY KEY, Code NVARCHAR(20) COLLATE RTRIM,"
        " Name NVARCHAR(100) COLLATE RTRIM, Category NVARCHAR(10) COLLATE RTRIM, SubNum INTEGER,"
        " F_RefDate DATE TEXT, T_RefDate DATE TEXT, PeriodStat NVARCHAR(1) COLLATE RTRIM);"
        "CREATE TABLE OACP (PeriodCat NVARCHAR(10) COLLATE RTRIM, SubType NVARCHAR(1) COLLATE RTRIM,"
        " PeriodNum INTEGER);"
        "CREATE TABLE VTG1 (Code NVARCHAR(8) COLLATE RTRIM, Rate REAL, EffecDate DATE TEXT,"
        " EquVatPr REAL);"
        "CREATE TABLE OACT (AcctCode NVARCHAR(15) COLLATE RTRIM PRIMARY KEY,"
        " AcctName NVARCHAR(100) COLLATE RTRIM, FormatCode NVARCHAR(210) COLLATE RTRIM,"
        " Postable NVARCHAR(1) COLLATE RTRIM, OverCode NVARCHAR(8) COLLATE RTRIM,"
        " segment_0 NVARCHAR(10) COLLATE RTRIM, segment_1 NVARCHAR(10) COLLATE RTRIM,"
        " segment_2 NVARCHAR(10) COLLATE RTRIM);"
        "CREATE TABLE OASG (AbsEntry INTEGER PRIMARY KEY, Name NVARCHAR(30) COLLATE RTRIM);"
        "CREATE TABLE OITB (ItmsGrpCod INTEGER PRIMARY KEY, ItmsGrpNam NVARCHAR(100) COLLATE RTRIM);"
        "CREATE TABLE OITM (ItemCode NVARCHAR(20) COLLATE RTRIM PRIMARY KEY,"
        " ItemName NVARCHAR(100) COLLATE RTRIM);");
    hostdata_test::AddField(*company_, "OITM", "KX_LVAFrom", UserFieldType::CURR);
  }

  void CreateUserTables() {
    using hostdata_test::AddField;
    using hostdata_test::AddUserTable;
    auto& c = *company_;
    AddUserTable(c, "KX_SMOD");
    AddField(c, "@KX_SMOD", "SysInit", UserFieldType::INT);
    AddUserTable(c, "KX_CDPA");
    AddField(c, "@KX_CDPA", "DprArID", UserFieldType::ID);
    AddField(c, "@KX_CDPA", "PostGL", UserFieldType::FLAG, 0, "N", true);
    AddUserTable(c, "KX_CDPT");
    AddField(c, "@KX_CDPT", "DprTypID", UserFieldType::CHAR, 6);
    AddField(c, "@KX_CDPT", "DprRtMon", UserFieldType::FLAG);
    AddField(c, "@KX_CDPT", "PerDpRev", UserFieldType::INT);
    AddField(c, "@KX_CDPT", "AcqPRTyp", UserFieldType::CHAR, 4);
    AddField(c, "@KX_CDPT", "SubPRTyp", UserFieldType::CHAR, 4);
    AddField(c, "@KX_CDPT", "RtPRTyp", UserFieldType::CHAR, 4);
    AddUserTable(c, "KX_CDPT1");
    AddField(c, "@KX_CDPT1", "DprTypID", UserFieldType::CHAR, 6);
    AddField(c, "@KX_CDPT1", "Lang", UserFieldType::CHAR, 4);
    AddField(c, "@KX_CDPT1", "Country", UserFieldType::CHAR, 2);
    AddUserTable(c, "KX_ODOC");
    AddField(c, "@KX_ODOC", "DocNum", UserFieldType::CHAR, 20);
    AddField(c, "@KX_ODOC", "GLDocNum", UserFieldType::CHAR, 20);
    AddField(c, "@KX_ODOC", "PostDate", UserFieldType::DATE);
    AddUserTable(c, "KX_ODOC2");
    AddField(c, "@KX_ODOC2", "DocNum", UserFieldType::CHAR, 20);
    AddField(c, "@KX_ODOC2", "Account", UserFieldType::CHAR, 12);
    AddField(c, "@KX_ODOC2", "TrnsID", UserFieldType::CHAR, 3);
    AddUserTable(c, "KX_ODRN2");
    AddField(c, "@KX_ODRN2", "RunID", UserFieldType::ID);
    AddField(c, "@KX_ODRN2", "AcctDetn", UserFieldType::CHAR, 20);
    AddField(c, "@KX_ODRN2", "GLDocNum", UserFieldType::CHAR, 20);
    AddUserTable(c, "KX_ODRN3");
    AddField(c, "@KX_ODRN3", "RunID", UserFieldType::ID);
    AddField(c, "@KX_ODRN3", "AcctDetn", UserFieldType::CHAR, 20);
    AddField(c, "@KX_ODRN3", "AsstNum", UserFieldType::CHAR, 12);
    AddUserTable(c, "KX_ODPV");
    AddField(c, "@KX_ODPV", "AsstNum", UserFieldType::CHAR, 12);
    AddField(c, "@KX_ODPV", "FisYear", UserFieldType::CHAR, 10);
    AddField(c, "@KX_ODPV", "DprArID", UserFieldType::ID);
    AddField(c, "@KX_ODPV", "Period", UserFieldType::NUMC, 2);
    for (const char* f : {"OrDpPlan", "OrDpAct", "SpDpPlan", "SpDpAct", "OrDpArd", "SpDpArd"}) {
      AddField(c, "@KX_ODPV", f, UserFieldType::CURR);
    }
    AddUserTable(c, "KX_ODPVN");
    AddField(c, "@KX_ODPVN", "AsstNum", UserFieldType::CHAR, 12);
    AddUserTable(c, "KX_OAMD");
    AddField(c, "@KX_OAMD", "AsstNum", UserFieldType::CHAR, 12);
    AddField(c, "@KX_OAMD", "ToBeDeact", UserFieldType::FLAG);
    AddUserTable(c, "KX_CCLSDPA");
    AddField(c, "@KX_CCLSDPA", "ItemCode", UserFieldType::CHAR, 20);
    AddUserTable(c, "KX_OFPR");
    AddField(c, "@KX_OFPR", "FisYear", UserFieldType::CHAR, 10);
    AddField(c, "@KX_OFPR", "DateFrom", UserFieldType::DATE);
    AddField(c, "@KX_OFPR", "DateTo", UserFieldType::DATE);
  }

  void FillRows() {
    company_->Execute(
        "INSERT INTO OFPR VALUES (1,'2023-12','Dec 2023','2023',12,'20231201','20231231','N'),"
        " (2,'2024-01','Jan 2024','2024',1,'20240101','20240131','N'),"
        " (3,'2024-02','Feb 2024','2024',2,'20240201','20240229','N'),"
        " (4,'2024-03','Mar 2024','2024',3,'20240301','20240331','N');"
        "INSERT INTO OACP VALUES ('2023','M',12), ('2024','M',12);"
        "INSERT INTO VTG1 VALUES ('V1',16,'20070101',0), ('V1',19,'20240101',0), ('V2',7,'20070101',0);"
        "INSERT INTO OACT VALUES ('_SYS00000001','Machines','100001001','Y','DR1','1000','01','001'),"
        " ('_SYS00000002','Vehicles','100002001','N','','1000','02','001');"
        "INSERT INTO OASG VALUES (1,'Account'), (2,'Branch'), (3,'Cost');"
        "INSERT INTO OITB VALUES (1,'Items'), (7,'Diriz Izovor');"
        "INSERT INTO OITM (ItemCode, ItemName, U_KX_LVAFrom) VALUES ('C1','Class 1',NULL), ('C2','Class 2',5);"
        "INSERT INTO \"@KX_SMOD\" VALUES ('00000000','00000000',1), ('00000001','00000001',0);"
        "INSERT INTO \"@KX_CDPA\" VALUES ('1','1',100,'Y'), ('2','2',200,'N');"
        "INSERT INTO \"@KX_CDPT\" VALUES ('1','1','LINP','N',1,'X','X','X');"
        "INSERT INTO \"@KX_CDPT1\" VALUES ('1','1','LINP','EN',' '), ('2','2','LINP','DE','AT'),"
        " ('3','3','D20','EN',NULL);"
        "INSERT INTO \"@KX_ODOC\" VALUES ('1','1','D1','100','20240115'), ('2','2','D2','','20240116'),"
        " ('3','3','D3',NULL,NULL);"
        "INSERT INTO \"@KX_ODOC2\" VALUES ('1','1','D1','A1','110'), ('2','2','D2','A1','110'),"
        " ('3','3','D3','A1','110'), ('4','4','D1','A2','110');"
        "INSERT INTO \"@KX_ODRN2\" VALUES ('1','1',7,'1001','200'), ('2','2',8,'1001','');"
        "INSERT INTO \"@KX_ODRN3\" VALUES ('1','1',7,'1001','A1'), ('2','2',8,'1001','A1');"
        "INSERT INTO \"@KX_ODPV\" (Code, Name, U_AsstNum, U_FisYear, U_DprArID, U_Period,"
        " U_OrDpPlan, U_OrDpAct, U_SpDpPlan, U_SpDpAct, U_OrDpArd, U_SpDpArd) VALUES"
        " ('1','1','A1','2024',100,'1',10,10,0,0,1,1), ('2','2','A1','2024',100,'2',10,0,0,0,1,1),"
        " ('3','3','A1','2024',100,'3',10,10,0,0,1,1), ('4','4','A2','2024',100,'3',10,10,0,0,1,1),"
        " ('5','5','A2','2024',100,'10',5,0,0,0,1,1);"
        "INSERT INTO \"@KX_ODPVN\" VALUES ('1','1','A1'), ('2','2','A3'), ('3','3','A2'), ('4','4','A3');"
        "INSERT INTO \"@KX_OAMD\" VALUES ('1','1','A1',NULL), ('2','2','A2','Y');"
        "INSERT INTO \"@KX_CCLSDPA\" VALUES ('1','1','C1');"
        "INSERT INTO \"@KX_OFPR\" VALUES ('1','1','2024','20240101','20241231');");
  }

  hostdata_test::TempFolder folder_;
  std::shared_ptr<QELtvbsCOM::ICompany> company_;
};

// Texts for server types 2, 3, 5 and any other type; `check` reads the effect of a write.
struct PartCase {
  const char* what;
  std::array<const char*, 4> texts;
  const char* check;
  Rows expected;
};

const int kServerTypes[4] = {2, 3, 5, QELtvbsCOM::kDefaultServerType};

const PartCase kPartCases[] = {
    {"area posting to the ledger",
     {"SELECT U_DprArID FROM @KX_CDPA WHERE U_PostGL = 'Y'",
      "SELECT U_DprArID FROM [@KX_CDPA] WHERE U_PostGL = 'Y'",
      "SELECT \"U_DprArID\" FROM @KX_CDPA WHERE \"U_PostGL\" = 'Y'",
      "SELECT U_DprArID FROM [@KX_CDPA] WHERE U_PostGL = 'Y'"},
     nullptr, {{"100"}}},
    {"has postings",
     {"SELECT A.* FROM @KX_ODOC A FETCH FIRST 1 ROWS ONLY ",
      "SET ROWCOUNT 1; SELECT * FROM [@KX_ODOC]; SET ROWCOUNT 0 ",
      "SELECT TOP 1 * FROM @KX_ODOC ", "SELECT TOP 1 * FROM [@KX_ODOC] "},
     nullptr, {{"1", "1", "D1", "100", "2024-01-15"}}},
    {"clean-up of the class areas",
     {"DELETE FROM @KX_CCLSD ", "DELETE FROM [@KX_CCLSDPA] ", "DELETE FROM @KX_CCLSDPA ",
      "DELETE FROM [@KX_CCLSDPA] "},
     "SELECT COUNT(*) FROM [@KX_CCLSDPA]", {{"0"}}},
    {"default values of depreciation types",
     {"Update @KX_CDPT Set U_DprRtMon = 'Y', U_PerDpRev = 0, U_AcqPRTyp = 'EDB', U_SubPRTyp = 'EDB', U_RtPRTyp = 'EDB'",
      "Update [@KX_CDPT] Set U_DprRtMon = 'Y', U_PerDpRev = 0, U_AcqPRTyp = 'EDB', U_SubPRTyp = 'EDB', U_RtPRTyp = 'EDB'",
      "Update @KX_CDPT Set \"U_DprRtMon\" = 'Y', \"U_PerDpRev\" = 0, \"U_AcqPRTyp\" = 'EDB', \"U_SubPRTyp\" = 'EDB', \"U_RtPRTyp\" = 'EDB'",
      "Update [@KX_CDPT] Set U_DprRtMon = N'Y', U_PerDpRev = 0, U_AcqPRTyp = N'EDB', U_SubPRTyp = N'EDB', U_RtPRTyp = N'EDB'"},
     "SELECT U_DprRtMon, U_PerDpRev, U_AcqPRTyp, U_SubPRTyp, U_RtPRTyp FROM [@KX_CDPT]",
     {{"Y", "0", "EDB", "EDB", "EDB"}}},
    {"default values of stored depreciation",
     {"Update @KX_ODPV Set U_OrDpArd =0, U_SpDpArd = 0", "Update [@KX_ODPV] Set U_OrDpArd =0, U_SpDpArd = 0",
      "Update @KX_ODPV Set \"U_OrDpArd\" =0, \"U_SpDpArd\" = 0", "Update [@KX_ODPV] Set U_OrDpArd =0, U_SpDpArd = 0"},
     "SELECT SUM(U_OrDpArd) + SUM(U_SpDpArd) FROM [@KX_ODPV]", {{"0"}}},
    {"low-value amount of classes",
     {"UPDATE OITM SET U_KX_LVAFrom = 0 WHERE U_KX_LVAFrom IS NULL",
      "UPDATE OITM SET U_KX_LVAFrom = 0 WHERE U_KX_LVAFrom IS NULL",
      "UPDATE OITM SET \"U_KX_LVAFrom\" = 0 WHERE \"U_KX_LVAFrom\" IS NULL",
      "UPDATE OITM SET U_KX_LVAFrom = 0 WHERE U_KX_LVAFrom IS NULL"},
     "SELECT ItemCode, U_KX_LVAFrom FROM OITM ORDER BY ItemCode", {{"C1", "0"}, {"C2", "5"}}},
    {"deactivation flag (type-5 text with brackets)",
     {"UPDATE @KX_OAMD SET U_ToBeDeact = 'N' WHERE U_ToBeDeact IS NULL",
      "UPDATE [@KX_OAMD] SET U_ToBeDeact = 'N' WHERE U_ToBeDeact IS NULL",
      "UPDATE [@KX_OAMD] SET \"U_ToBeDeact\" = N'N' WHERE \"U_ToBeDeact\" IS NULL",
      "UPDATE [@KX_OAMD] SET U_ToBeDeact = N'N' WHERE U_ToBeDeact IS NULL"},
     "SELECT U_AsstNum, U_ToBeDeact FROM [@KX_OAMD] ORDER BY U_AsstNum", {{"A1", "N"}, {"A2", "Y"}}},
    {"system initialised",
     {"SELECT U_SysInit FROM @KX_SMOD WHERE Code ='00000000'",
      "SELECT U_SysInit FROM [@KX_SMOD] WHERE Code ='00000000'",
      "SELECT \"U_SysInit\" FROM @KX_SMOD WHERE \"Code\" ='00000000'",
      "SELECT U_SysInit FROM [@KX_SMOD] WHERE Code ='00000000'"},
     nullptr, {{"1"}}},
    {"default item group renumbered",
     {"UPDATE OITB SET ItmsGrpCod = 100 WHERE ItmsGrpNam = 'Diriz Izovor'",
      "UPDATE OITB SET ItmsGrpCod = 100 WHERE ItmsGrpNam = 'Diriz Izovor'",
      "UPDATE OITB SET \"ItmsGrpCod\" = 100 WHERE \"ItmsGrpNam\" = 'Diriz Izovor'",
      "UPDATE OITB SET ItmsGrpCod = 100 WHERE ItmsGrpNam = N'Diriz Izovor'"},
     "SELECT ItmsGrpCod FROM OITB WHERE ItmsGrpCod = 100", {{"100"}}},
    {"period by key",
     {"SELECT T1.*,T2.SubType,T2.PeriodNum FROM OFPR T1 INNER JOIN OACP T2 ON T1.Category = T2.PeriodCat WHERE (T1.AbsEntry=3)",
      "SELECT T1.*,T2.SubType,T2.PeriodNum FROM OFPR T1 INNER JOIN OACP T2 ON T1.Category = T2.PeriodCat WHERE (T1.AbsEntry=3)",
      "SELECT T1.*,T2.\"SubType\",T2.\"PeriodNum\" FROM OFPR T1 INNER JOIN OACP T2 ON T1.\"Category\" = T2.\"PeriodCat\" WHERE (T1.\"AbsEntry\"=3)",
      "SELECT T1.*,T2.SubType,T2.PeriodNum FROM OFPR T1 INNER JOIN OACP T2 ON T1.Category = T2.PeriodCat WHERE (T1.AbsEntry=3)"},
     nullptr, {{"3", "2024-02", "Feb 2024", "2024", "2", "2024-02-01", "2024-02-29", "N", "M", "12"}}},
    {"fiscal year of a date (last day of a period)",
     {"SELECT T1.Category from OFPR T1 WHERE (T1.F_RefDate <= TIMESTAMP_ISO('2024-02-29')) AND (T1.T_RefDate >= TIMESTAMP_ISO('2024-02-29'))",
      "SELECT T1.Category from OFPR T1 WHERE (T1.F_RefDate <= CONVERT(datetime,'20240229',112)) AND (T1.T_RefDate >= CONVERT(datetime,'20240229',112))",
      "SELECT \"Category\" from OFPR WHERE (\"F_RefDate\" <= TIMESTAMP('2024-02-29 00:00:00')) AND (\"T_RefDate\" >= TIMESTAMP('2024-02-29 00:00:00'))",
      "SELECT T1.Category from OFPR T1 WHERE (T1.F_RefDate <= CONVERT(datetime,'20240229',112)) AND (T1.T_RefDate >= CONVERT(datetime,'20240229',112))"},
     nullptr, {{"2024"}}},
    {"periods of a category",
     {"SELECT T1.AbsEntry,T2.SubType FROM OFPR T1 INNER JOIN OACP T2 ON T1.Category = T2.PeriodCat WHERE T1.Category = '2024' ORDER BY T1.F_RefDate",
      "SELECT T1.AbsEntry,T2.SubType FROM OFPR T1 INNER JOIN OACP T2 ON T1.Category = T2.PeriodCat WHERE T1.Category = '2024' ORDER BY T1.F_RefDate",
      "SELECT T1.\"AbsEntry\",T2.\"SubType\" FROM OFPR T1 INNER JOIN OACP T2 ON T1.\"Category\" = T2.\"PeriodCat\" WHERE T1.\"Category\" = '2024' ORDER BY T1.\"F_RefDate\"",
      "SELECT T1.AbsEntry,T2.SubType FROM OFPR T1 INNER JOIN OACP T2 ON T1.Category = T2.PeriodCat WHERE T1.Category = N'2024' ORDER BY T1.F_RefDate"},
     nullptr, {{"2", "M"}, {"3", "M"}, {"4", "M"}}},
    {"VAT rate at a date",
     {"SELECT Code, Rate, EffecDate, EquVatPr FROM VTG1 WHERE (Code = 'V1') AND (EffecDate<= TIMESTAMP_ISO('2024-01-01')) ORDER BY EffecDate DESC",
      "SELECT Code, Rate, EffecDate, EquVatPr FROM VTG1 WHERE (Code = 'V1') AND (EffecDate<=CONVERT(datetime,'20240101',112)) ORDER BY EffecDate DESC",
      "SELECT \"Code\", \"Rate\", \"EffecDate\", \"EquVatPr\" FROM VTG1 WHERE (\"Code\" = 'V1') AND (\"EffecDate\"<= '2024-01-01 00:00:00') ORDER BY \"EffecDate\" DESC",
      "SELECT Code, Rate, EffecDate, EquVatPr FROM VTG1 WHERE (Code = 'V1') AND (EffecDate<=CONVERT(datetime,'20240101',112)) ORDER BY EffecDate DESC"},
     nullptr, {{"V1", "19", "2024-01-01", "0"}, {"V1", "16", "2007-01-01", "0"}}},
    {"segmented account code",
     {"SELECT (segment_0||'-'||segment_1||'-'||segment_2) FROM OACT WHERE AcctCode = '_SYS00000001'",
      "SELECT (segment_0 + '-' + segment_1 + '-' + segment_2) FROM OACT WHERE AcctCode = '_SYS00000001'",
      "SELECT (segment_0 + '-' + segment_1 + '-' + segment_2) FROM OACT WHERE AcctCode = '_SYS00000001'",
      "SELECT (segment_0 + '-' + segment_1 + '-' + segment_2) FROM OACT WHERE AcctCode = '_SYS00000001'"},
     nullptr, {{"1000-01-001"}}},
    {"segmented account list",
     {"SELECT T0.segment_0||'-'||T0.segment_1||'-'||T0.segment_2 AS \"Account\" FROM OACT T0 WHERE T0.FormatCode LIKE '100001%'",
      "SELECT T0.segment_0 + '-' + T0.segment_1 + '-' + T0.segment_2 AS 'Account' FROM OACT T0 WHERE T0.FormatCode LIKE '100001%'",
      "SELECT T0.\"segment_0\" + '-' + T0.\"segment_1\" + '-' + T0.\"segment_2\" AS \"Account\" FROM OACT T0 WHERE T0.\"FormatCode\" LIKE '100001%'",
      "SELECT T0.segment_0 + '-' + T0.segment_1 + '-' + T0.segment_2 AS 'Account' FROM OACT T0 WHERE T0.FormatCode LIKE N'100001%'"},
     nullptr, {{"1000-01-001"}}},
    {"postable accounts",
     {"SELECT AcctCode, AcctName FROM OACT WHERE  Postable = 'Y' AND AcctCode LIKE '_SYS%'",
      "SELECT AcctCode, AcctName FROM OACT WHERE  Postable = 'Y' AND AcctCode LIKE '_SYS%'",
      "SELECT \"AcctCode\", \"AcctName\" FROM OACT WHERE  \"Postable\" = 'Y' AND \"AcctCode\" LIKE '_SYS%'",
      "SELECT AcctCode, AcctName FROM OACT WHERE  Postable = 'Y' AND AcctCode LIKE '_SYS%'"},
     nullptr, {{"_SYS00000001", "Machines"}}},
    {"asset documents posted to the ledger",
     {"SELECT @KX_ODOC.U_GLDocNum AS GLDOC FROM @KX_ODOC, @KX_ODOC2 WHERE @KX_ODOC2.U_Account = 'A1' AND @KX_ODOC.U_DocNum = @KX_ODOC2.U_DocNum AND (@KX_ODOC.U_GLDocNum <>'' AND @KX_ODOC.U_GLDocNum IS NOT NULL) ",
      "SELECT [@KX_ODOC].U_GLDocNum AS GLDOC FROM [@KX_ODOC], [@KX_ODOC2] WHERE [@KX_ODOC2].U_Account = 'A1' AND [@KX_ODOC].U_DocNum = [@KX_ODOC2].U_DocNum AND ([@KX_ODOC].U_GLDocNum <>'' AND [@KX_ODOC].U_GLDocNum IS NOT NULL) ",
      "SELECT @KX_ODOC.\"U_GLDocNum\" AS GLDOC FROM @KX_ODOC, @KX_ODOC2 WHERE @KX_ODOC2.\"U_Account\" = 'A1' AND @KX_ODOC.\"U_DocNum\" = @KX_ODOC2.\"U_DocNum\" AND (@KX_ODOC.\"U_GLDocNum\" <>'' AND @KX_ODOC.\"U_GLDocNum\" IS NOT NULL) ",
      "SELECT [@KX_ODOC].U_GLDocNum AS GLDOC FROM [@KX_ODOC], [@KX_ODOC2] WHERE [@KX_ODOC2].U_Account = 'A1' AND [@KX_ODOC].U_DocNum = [@KX_ODOC2].U_DocNum AND ([@KX_ODOC].U_GLDocNum <>'' AND [@KX_ODOC].U_GLDocNum IS NOT NULL) "},
     nullptr, {{"100"}}},
    {"run postings of an asset",
     {"SELECT @KX_ODRN2.U_GLDocNum AS GLDOC FROM @KX_ODRN2, @KX_ODRN3 WHERE @KX_ODRN3.U_AsstNum = 'A1' AND @KX_ODRN2.U_RunID = @KX_ODRN3.U_RunID AND @KX_ODRN2.U_AcctDetn = @KX_ODRN3.U_AcctDetn AND (@KX_ODRN2.U_GLDocNum <>'' AND @KX_ODRN2.U_GLDocNum IS NOT NULL) ",
      "SELECT [@KX_ODRN2].U_GLDocNum AS GLDOC FROM [@KX_ODRN2], [@KX_ODRN3] WHERE [@KX_ODRN3].U_AsstNum = 'A1' AND [@KX_ODRN2].U_RunID = [@KX_ODRN3].U_RunID AND [@KX_ODRN2].U_AcctDetn = [@KX_ODRN3].U_AcctDetn AND ([@KX_ODRN2].U_GLDocNum <>'' AND [@KX_ODRN2].U_GLDocNum IS NOT NULL) ",
      "SELECT @KX_ODRN2.\"U_GLDocNum\" AS GLDOC FROM @KX_ODRN2, @KX_ODRN3 WHERE @KX_ODRN3.\"U_AsstNum\" = 'A1' AND @KX_ODRN2.\"U_RunID\" = @KX_ODRN3.\"U_RunID\" AND @KX_ODRN2.\"U_AcctDetn\" = @KX_ODRN3.\"U_AcctDetn\" AND (@KX_ODRN2.\"U_GLDocNum\" <>'' AND @KX_ODRN2.\"U_GLDocNum\" IS NOT NULL) ",
      "SELECT [@KX_ODRN2].U_GLDocNum AS GLDOC FROM [@KX_ODRN2], [@KX_ODRN3] WHERE [@KX_ODRN3].U_AsstNum = 'A1' AND [@KX_ODRN2].U_RunID = [@KX_ODRN3].U_RunID AND [@KX_ODRN2].U_AcctDetn = [@KX_ODRN3].U_AcctDetn AND ([@KX_ODRN2].U_GLDocNum <>'' AND [@KX_ODRN2].U_GLDocNum IS NOT NULL) "},
     nullptr, {{"200"}}},
    {"imported asset removed",
     {"DELETE FROM @KX_ODPV WHERE U_AsstNum = 'A1' ", "DELETE FROM [@KX_ODPV] WHERE U_AsstNum = 'A1' ",
      "DELETE FROM @KX_ODPV WHERE \"U_AsstNum\" = 'A1' ", "DELETE FROM [@KX_ODPV] WHERE U_AsstNum = N'A1' "},
     "SELECT U_AsstNum, COUNT(*) FROM [@KX_ODPV] GROUP BY U_AsstNum", {{"A2", "2"}}},
    {"default distribution rule",
     {"SELECT OverCode FROM OACT WHERE AcctCode='_SYS00000001'",
      "SELECT OverCode FROM OACT WHERE AcctCode='_SYS00000001'",
      "SELECT \"OverCode\" FROM OACT WHERE \"AcctCode\"='_SYS00000001'",
      "SELECT OverCode FROM OACT WHERE AcctCode='_SYS00000001'"},
     nullptr, {{"DR1"}}},
    {"periods from the add-on year start (date against a subquery)",
     {"select Code, Name from OFPR where F_RefDate <= '20240229' and F_RefDate >= (select U_DateFrom from @KX_OFPR where U_FisYear = '2024')",
      "select Code, Name from OFPR where F_RefDate <= '20240229' and F_RefDate >= (select U_DateFrom from [@KX_OFPR] where U_FisYear = '2024')",
      "select \"Code\", \"Name\" from OFPR where \"F_RefDate\" <= '2024-02-29' and \"F_RefDate\" >= (select \"U_DateFrom\" from [@KX_OFPR] where \"U_FisYear\" = '2024')",
      "select Code, Name from OFPR where F_RefDate <= N'20240229' and F_RefDate >= (select U_DateFrom from [@KX_OFPR] where U_FisYear = N'2024')"},
     nullptr, {{"2024-01", "Jan 2024"}, {"2024-02", "Feb 2024"}}},
    {"sums per asset up to a period (NUMC compared as a number)",
     {"SELECT U_AsstNum, SUM(U_OrDpPlan) AS SumOrdPlan FROM @KX_ODPV WHERE  U_FisYear = '2024' AND U_DprArID = 100 AND U_Period <= 3 GROUP BY U_AsstNum HAVING (SUM(U_OrDpPlan) != SUM(U_OrDpAct)) OR (SUM(U_SpDpPlan) !=  SUM(U_SpDpAct)) ORDER BY U_AsstNum ASC ",
      "SELECT U_AsstNum, SUM(U_OrDpPlan) AS SumOrdPlan FROM [@KX_ODPV] WHERE  U_FisYear = '2024' AND U_DprArID = 100 AND U_Period <= 3 GROUP BY U_AsstNum HAVING (SUM(U_OrDpPlan) != SUM(U_OrDpAct)) OR (SUM(U_SpDpPlan) !=  SUM(U_SpDpAct)) ORDER BY U_AsstNum ASC ",
      "SELECT \"U_AsstNum\", SUM(\"U_OrDpPlan\") AS \"SumOrdPlan\" FROM @KX_ODPV WHERE  \"U_FisYear\" = '2024' AND \"U_DprArID\" = 100 AND \"U_Period\" <= 3 GROUP BY \"U_AsstNum\" HAVING (SUM(\"U_OrDpPlan\") != SUM(\"U_OrDpAct\")) OR (SUM(\"U_SpDpPlan\") !=  SUM(\"U_SpDpAct\")) ORDER BY \"U_AsstNum\" ASC ",
      "SELECT U_AsstNum, SUM(U_OrDpPlan) AS SumOrdPlan FROM [@KX_ODPV] WHERE  U_FisYear = N'2024' AND U_DprArID = 100 AND U_Period <= 3 GROUP BY U_AsstNum HAVING (SUM(U_OrDpPlan) != SUM(U_OrDpAct)) OR (SUM(U_SpDpPlan) !=  SUM(U_SpDpAct)) ORDER BY U_AsstNum ASC "},
     nullptr, {{"A1", "30"}}},
    {"country of text rows (empty text matches a blank)",
     {"UPDATE @KX_CDPT1 SET U_Country = 'DE' WHERE U_Country = '' OR U_Country IS NULL",
      "UPDATE [@KX_CDPT1] SET U_Country = 'DE' WHERE U_Country = '' OR U_Country IS NULL",
      "UPDATE @KX_CDPT1 SET \"U_Country\" = 'DE' WHERE \"U_Country\" = '' OR \"U_Country\" IS NULL",
      "UPDATE [@KX_CDPT1] SET U_Country = 'DE' WHERE U_Country = '' OR U_Country IS NULL"},
     "SELECT Code, U_Country FROM [@KX_CDPT1] ORDER BY Code", {{"1", "DE"}, {"2", "AT"}, {"3", "DE"}}},
    {"assets from a restart point in ascending order",
     {"SELECT U_AsstNum FROM @KX_ODPVN WHERE U_AsstNum >= 'A2' GROUP BY U_AsstNum",
      "SELECT U_AsstNum FROM [@KX_ODPVN] WHERE U_AsstNum >= 'A2' GROUP BY U_AsstNum",
      "SELECT \"U_AsstNum\" FROM @KX_ODPVN WHERE \"U_AsstNum\" >= 'A2' GROUP BY \"U_AsstNum\"",
      "SELECT U_AsstNum FROM [@KX_ODPVN] WHERE U_AsstNum >= N'A2' GROUP BY U_AsstNum"},
     nullptr, {{"A2"}, {"A3"}}},
};

TEST_F(PartStatements, EveryDialectGivesTheSameRows) {
  for (const PartCase& c : kPartCases) {
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(std::string(c.what) + " / server type " + std::to_string(kServerTypes[i]));
      company_->SetDbServerType(kServerTypes[i]);
      company_->StartTransaction();
      try {
        Rows rows = hostdata_test::Query(*company_, c.texts[i]);
        if (c.check != nullptr) rows = hostdata_test::Query(*company_, c.check);
        EXPECT_EQ(rows, c.expected) << c.texts[i];
      } catch (const _com_error& error) {
        ADD_FAILURE() << error.Description();
      }
      company_->EndTransaction(QELtvbsCOM::TransactionEnd::RollBack);
    }
  }
}

TEST_F(PartStatements, FailuresQuoteTheStatementAndSetTheLastError) {
  struct Failure {
    const char* text;
    int code;
  };
  const Failure failures[] = {
      // unquoted captions and wildcard conditions fail in every dialect
      {"SELECT [@KX_ODOC].U_DocNum AS Document No. FROM [@KX_ODOC]", QELtvbsCOM::herrSqlFailed},
      {"SELECT Code FROM [@KX_CDPT] WHERE U_PerDpRev = 1%", QELtvbsCOM::herrSqlFailed},
      {"SELECT CONVERT(varchar, Code) FROM OFPR", QELtvbsCOM::herrSqlNotRewritable},
      {"SELECT * FROM [@KX_NONE]", QELtvbsCOM::herrSqlFailed},
  };
  auto recordset = company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  for (const Failure& f : failures) {
    try {
      recordset->DoQuery(f.text);
      ADD_FAILURE() << "no error for " << f.text;
    } catch (const _com_error& error) {
      EXPECT_NE(error.Description().find(f.text), std::string::npos) << error.Description();
      EXPECT_EQ(company_->LastErrorCode(), f.code) << f.text;
      EXPECT_EQ(company_->LastErrorText(), error.Description());
    }
    EXPECT_EQ(recordset->RecordCount(), 0);
  }
}

TEST_F(PartStatements, TwoStatementsOfOneTextFailTogether) {
  auto recordset = company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  EXPECT_THROW(recordset->DoQuery("UPDATE [@KX_SMOD] SET U_SysInit = 7; UPDATE [@KX_NONE] SET x = 1"),
               _com_error);
  EXPECT_EQ(hostdata_test::Query(*company_, "SELECT MAX(U_SysInit) FROM [@KX_SMOD]"), Rows{{"1"}});
  EXPECT_FALSE(company_->InTransaction());
}

}  // namespace

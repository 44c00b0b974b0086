// The company connection, the recordset's cursor and values, and the utility object.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "host/data/representation.h"
#include "host/data/sql_quote.h"
#include "host/data/sqlite_statement.h"
#include "host/data/utility_object.h"
#include "hostdata_fixture.h"
#include "platform/ole_date.h"

namespace {

using hostdata_test::Rows;
using namespace QELtvbsCOM;

TEST(Company, CreateStoresTheSettingsAndOpenReadsThem) {
  hostdata_test::TempFolder folder;
  const std::string path = folder.File("c.db");
  CompanySettings settings;
  settings.name = "Demo";
  settings.country = "CA";
  settings.server_type = 5;
  settings.language = 35;
  settings.local_currency = "CAD";
  settings.system_currency = "USD";
  settings.segmented_accounts = true;
  // The empty thousands separator and the 0 are legal values, not gaps: Create accepts them, and
  // the comparison of the formats at the end shows that they come back from the file as they were.
  settings.formats = {DisplayFormats::DateOrder::YearMonthDay, '-', '.', "", 0, 3};
  // The returned company is dropped at once, so every check below goes through a second object
  // that Open fills from the file. The two user names differ to show that UserName comes from the
  // call to Open.
  ICompany::Create(path, settings, "creator").reset();

  auto company = ICompany::Open(path, "clerk");
  EXPECT_EQ(company->DbServerType(), 5);
  EXPECT_EQ(company->LanguageNumber(), 35);
  EXPECT_EQ(company->UserName(), "clerk");
  EXPECT_EQ(company->CompanyName(), "Demo");
  EXPECT_EQ(company->Country(), "CA");
  EXPECT_EQ(company->GetCompanyService()->GetAdminData()->Segmentation(), 1);
  auto utility = company->GetBusinessObjectAs<IUtilityObject>(oBridge);
  // A fatal check, because the next lines dereference the pointer.
  ASSERT_NE(utility, nullptr);
  EXPECT_EQ(utility->GetLocalCurrency()->FieldValue(0).ToString(), "CAD");
  EXPECT_EQ(utility->GetSystemCurrency()->FieldValue(0).ToString(), "USD");
  EXPECT_EQ(company->GetDisplayFormats(), settings.formats);
  EXPECT_FALSE(company->InTransaction());
}

TEST(Company, DisplayFormatsRefuseUnreadableSettingsAndDefaultInOlderFiles) {
  hostdata_test::TempFolder folder;
  // Starts from default settings and changes one field, so the error can only come from that
  // field. The file must not be left behind: Create also refuses an existing file, and a leftover
  // bad.db would make the next case throw for the wrong reason.
  const auto refused = [&](auto change) {
    CompanySettings settings;
    change(settings.formats);
    EXPECT_THROW(ICompany::Create(folder.File("bad.db"), settings, "u"), _com_error);
    EXPECT_FALSE(std::filesystem::exists(folder.File("bad.db")));
  };
  refused([](DisplayFormats& f) { f.decimal_separator = ' '; });
  refused([](DisplayFormats& f) { f.thousands_separator = ","; });  // the decimal one
  refused([](DisplayFormats& f) { f.thousands_separator = " "; });
  refused([](DisplayFormats& f) { f.date_separator = '7'; });
  refused([](DisplayFormats& f) { f.amount_decimals = 7; });
  refused([](DisplayFormats& f) { f.percent_decimals = -1; });

  // A file made before the settings existed shows the defaults.
  const std::string path = folder.File("old.db");
  CompanySettings settings;
  settings.formats.date_order = DisplayFormats::DateOrder::MonthDayYear;
  {
    // The company lives in this inner block so that it is released before the file is opened again
    // below.
    auto company = ICompany::Create(path, settings, "u");
    // SQLite drops one column per ALTER TABLE, hence a statement for each format column. The rest
    // of OADM stays, so the file still opens as a company.
    for (const char* column :
         {"DateOrder", "DateSep", "DecSep", "ThousSep", "SumDec", "PercentDec"}) {
      company->Execute(std::string("ALTER TABLE OADM DROP COLUMN ") + column);
    }
  }
  EXPECT_EQ(ICompany::Open(path, "u")->GetDisplayFormats(), DisplayFormats{});
}

TEST(Company, RefusesMissingFilesExistingFilesAndUnknownObjects) {
  hostdata_test::TempFolder folder;
  // SQLite itself creates a missing file on opening by default; Open has to report an error
  // instead.
  EXPECT_THROW(ICompany::Open(folder.File("missing.db"), "u"), _com_error);
  auto company = hostdata_test::CreateCompany(folder.File("c.db"));
  EXPECT_THROW(hostdata_test::CreateCompany(folder.File("c.db")), _com_error);
  try {
    // 9999 is cast into the enum to get a number no business object has. The error is reported
    // twice, thrown to the caller and kept on the company, and both must carry the same text.
    company->GetBusinessObject(static_cast<BoObjectTypes>(9999));
    ADD_FAILURE() << "no error";
  } catch (const _com_error& error) {
    EXPECT_EQ(company->LastErrorCode(), herrUnknownObject);
    EXPECT_EQ(company->LastErrorText(), error.Description());
  }
  // A file that is no company
  hostdata_test::TempFolder other;
  {
    auto plain = hostdata_test::CreateCompany(other.File("x.db"));
    // Without OADM the file is still a sound SQLite database, so the refusal below rests on the
    // missing settings table and not on damage.
    plain->Execute("DROP TABLE OADM");
  }
  EXPECT_THROW(ICompany::Open(other.File("x.db"), "u"), _com_error);
}

// Reads in binary mode so that no line ends are translated and two results can be compared byte
// for byte. A file that can't be opened gives an empty string.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the statements on the database file through a plain connection of its own.
bool ExecuteOnFile(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  // The statements run only if the open succeeded, and sqlite3_exec stops at the first one that
  // fails. SQLite usually hands out a handle even when opening fails, so the close below runs in
  // either case; closing a null handle does nothing.
  const bool done = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return done;
}

// A file that is no company is refused before anything of it changes (no switch to WAL).
TEST(Company, OpeningAFileThatIsNoCompanyLeavesItAsItWas) {
  hostdata_test::TempFolder folder;
  const std::string database = folder.File("other.db");
  ASSERT_TRUE(ExecuteOnFile(database, "CREATE TABLE T (A INTEGER); INSERT INTO T VALUES (1)"));
  const std::string text = folder.File("notes.txt");
  // The stream is a temporary, closed at the end of this statement, so the whole text is on disk
  // before its bytes are read.
  std::ofstream(text) << "not a database at all, but long enough to look at its header\n";
  for (const std::string& path : {database, text}) {
    const std::string before = FileBytes(path);
    EXPECT_THROW(ICompany::Open(path, "u"), _com_error) << path;
    // SQLite records write-ahead mode in the database header, so the switch alone, without any
    // change to a table, would show up in this comparison.
    EXPECT_EQ(FileBytes(path), before) << path;
    EXPECT_FALSE(std::filesystem::exists(path + "-wal")) << path;
  }
}

// A new company gets pages larger than SQLite's default; a file made with other pages keeps
// them when it is opened, and is used in the write-ahead log as every company is.
TEST(Company, NewFilesGetLargePagesAndOlderFilesKeepTheirs) {
  hostdata_test::TempFolder folder;
  const std::string path = folder.File("c.db");
  const auto pageSize = [](ICompany& company) {
    return host::data::ReadIntPragma(company, "PRAGMA page_size");
  };
  // The company is a temporary and is released at the end of this statement. That matters for the
  // next step, since leaving write-ahead mode needs the file without other connections.
  EXPECT_EQ(pageSize(*hostdata_test::CreateCompany(path)), 8192);

  // The order counts: SQLite can't change the page size in write-ahead mode, so the journal mode
  // goes first, and the new size takes effect only when VACUUM rebuilds the file.
  ASSERT_TRUE(ExecuteOnFile(path, "PRAGMA journal_mode=DELETE; PRAGMA page_size=4096; VACUUM"));
  auto company = ICompany::Open(path, "u");
  EXPECT_EQ(pageSize(*company), 4096);
  EXPECT_EQ(company->CompanyName(), CompanySettings{}.name);
  sqlite3_stmt* mode = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(company->Connection(), "PRAGMA journal_mode", -1, &mode, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
  sqlite3_finalize(mode);
}

// Each test gets a fresh company with table T and a recordset on it, so tests may change or delete
// rows freely. Row 1 has a value in every column, row 2 has trailing blanks and nulls, and row 3
// has a quote in its text, a dashed date, a negative amount and a zero.
class RecordsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    company_ = hostdata_test::CreateCompany(folder_.File("c.db"));
    using host::data::TextColumnType;
    company_->Execute(
        "CREATE TABLE T (K INTEGER PRIMARY KEY, Txt " + TextColumnType(20) + ", D " +
        host::data::kDateColumnType + ", Tm " + host::data::kTimeColumnType +
        ", Amt REAL, Big INTEGER);"
        "INSERT INTO T VALUES (1, 'one', '20240229', 1430, 12.5, 5000000000),"
        " (2, 'two  ', NULL, NULL, NULL, NULL), (3, 'O''Brien', '2024-03-01', 5, -1, 0);");
    recordset_ = company_->GetBusinessObjectAs<IRecordset>(oRecordset);
    // A fatal failure in SetUp keeps the test body from running, so the tests use the recordset
    // without checking it again.
    ASSERT_NE(recordset_, nullptr);
  }

  // Declared first and so destroyed last: the recordset and the company are released before the
  // folder that holds their file.
  hostdata_test::TempFolder folder_;
  std::shared_ptr<ICompany> company_;
  std::shared_ptr<IRecordset> recordset_;
};

TEST_F(RecordsetTest, ValuesComeTypedAsTheHostGivesThem) {
  recordset_->DoQuery("SELECT K, Txt, D, Tm, Amt, Big FROM T ORDER BY K");
  ASSERT_EQ(recordset_->RecordCount(), 3);
  EXPECT_EQ(recordset_->FieldValue(0).vt(), VT_I4);
  // Column names are found without regard to case: "txt" reads the column Txt.
  EXPECT_EQ(recordset_->FieldValue("txt").ToString(), "one");
  const _variant_t date = recordset_->FieldValue("D");
  EXPECT_EQ(date.vt(), VT_DATE);
  EXPECT_EQ(platform::OleDateToIsoText(date.ToDate()), "2024-02-29");
  EXPECT_EQ(recordset_->FieldValue("Tm"), _variant_t(1430));
  EXPECT_EQ(recordset_->FieldValue("Amt"), _variant_t(12.5));
  // 5000000000 is above 2147483647, the largest 32-bit integer, so it comes as a double, while the
  // small K above comes as VT_I4.
  EXPECT_EQ(recordset_->FieldValue("Big"), _variant_t(5000000000.0));
  recordset_->MoveNext();
  for (const char* column : {"D", "Tm", "Amt", "Big"}) {
    EXPECT_TRUE(recordset_->FieldValue(column).IsNull()) << column;
  }
  recordset_->MoveNext();
  // Row 3 stores its date with dashes and row 1 as eight digits; both forms read as dates.
  EXPECT_EQ(platform::OleDateToIsoText(recordset_->FieldValue("D").ToDate()), "2024-03-01");
}

TEST_F(RecordsetTest, CursorMovesOverTheRowsAndStopsAtTheEnd) {
  recordset_->DoQuery("SELECT K FROM T ORDER BY K DESC");
  std::vector<int> keys;
  // No MoveFirst is needed here, as DoQuery leaves the cursor on the first row.
  for (; !recordset_->EoF(); recordset_->MoveNext())
    keys.push_back(recordset_->FieldValue(0).ToLong());
  EXPECT_EQ(keys, (std::vector<int>{3, 2, 1}));
  // Moving on from the end is no error and stays at the end; only reading a value there fails.
  recordset_->MoveNext();
  EXPECT_TRUE(recordset_->EoF());
  EXPECT_THROW(recordset_->FieldValue(0), _com_error);
  EXPECT_EQ(company_->LastErrorCode(), herrNoData);
  recordset_->MoveFirst();
  EXPECT_EQ(recordset_->FieldValue("K").ToLong(), 3);
  EXPECT_EQ(recordset_->Fields().Item(0).Name(), "K");
  EXPECT_THROW(recordset_->Fields().Item("Nope"), _com_error);
  // Indexes start at 0, so 1 is already out of range for a result of one column.
  EXPECT_THROW(recordset_->Fields().Item(1), _com_error);

  recordset_->DoQuery("SELECT K FROM T WHERE K > 10");
  EXPECT_EQ(recordset_->RecordCount(), 0);
  EXPECT_TRUE(recordset_->EoF());
}

// A forward-only result gives the rows and values DoQuery gives, one row at a time; it cannot
// go back, and a second query on the recordset ends it.
TEST_F(RecordsetTest, AForwardResultReadsTheSameRowsOneAtATime) {
  const std::string sql = "SELECT K, Txt, D, Tm, Amt, Big FROM T ORDER BY K";
  // Writes each row as type and value pairs, so a value of the right text but the wrong type also
  // counts as a difference. K of row 1 becomes "3:1 ", 3 being VT_I4.
  const auto rows = [&](bool forward) {
    forward ? recordset_->DoQueryForward(sql) : recordset_->DoQuery(sql);
    std::vector<std::string> read;
    // MoveFirst is allowed on a forward result as long as the cursor has not left the first row.
    for (recordset_->MoveFirst(); !recordset_->EoF(); recordset_->MoveNext()) {
      if (forward) {
        // A forward result counts only the row it stands on, not the rows of the whole query.
        EXPECT_EQ(recordset_->RecordCount(), 1);
      }
      std::string row;
      for (int i = 0; i < recordset_->Fields().Count(); ++i) {
        const _variant_t value = recordset_->FieldValue(i);
        // A null adds its type and no text, which keeps it apart from an empty text.
        row += std::to_string(value.vt()) + ":" + (value.IsNull() ? "" : value.ToString()) + " ";
      }
      read.push_back(row);
    }
    return read;
  };
  EXPECT_EQ(rows(true), rows(false));
  // This run also leaves the recordset at the end of a forward result, which the next two checks
  // depend on: no row is held, so the count is 0 and reading throws.
  EXPECT_EQ(rows(true).size(), 3u);
  EXPECT_EQ(recordset_->RecordCount(), 0);
  EXPECT_THROW(recordset_->FieldValue(0), _com_error);

  recordset_->DoQueryForward(sql);
  recordset_->MoveNext();
  // The refused move leaves the cursor where it was, on the row with K = 2.
  EXPECT_THROW(recordset_->MoveFirst(), _com_error);
  EXPECT_EQ(recordset_->FieldValue("K").ToLong(), 2);
  recordset_->DoQuery("SELECT K FROM T ORDER BY K DESC");
  EXPECT_EQ(recordset_->RecordCount(), 3);
  recordset_->MoveNext();
  recordset_->MoveFirst();
  EXPECT_EQ(recordset_->FieldValue("K").ToLong(), 3);

  recordset_->DoQueryForward("SELECT K FROM T WHERE K > 10");
  EXPECT_TRUE(recordset_->EoF());
  // A query that fails leaves no rows of an earlier one behind.
  EXPECT_THROW(recordset_->DoQueryForward("SELECT Nope FROM T"), _com_error);
  EXPECT_EQ(recordset_->RecordCount(), 0);
}

// A transaction a text opened itself (not through the company) is read as it stands: the
// read of a SELECT does not try to open one of its own inside it.
TEST_F(RecordsetTest, ASelectInATransactionATextOpenedSeesItsRows) {
  company_->Execute("BEGIN");
  // Seen only from inside the open transaction. SQLite refuses a BEGIN within another, so a read
  // that opened its own would fail on the next line.
  company_->Execute("UPDATE T SET K = 7 WHERE K = 3");
  EXPECT_NO_THROW(recordset_->DoQuery("SELECT K FROM T WHERE K = 7")) << company_->LastErrorText();
  EXPECT_EQ(recordset_->RecordCount(), 1);
  company_->Execute("ROLLBACK");
  EXPECT_EQ(hostdata_test::Query(*company_, "SELECT K FROM T WHERE K = 7"), Rows{});
}

TEST_F(RecordsetTest, WritesReportChangedRowsAndNoRecords) {
  recordset_->DoQuery("UPDATE T SET Amt = Amt * 2 WHERE Amt IS NOT NULL");
  EXPECT_EQ(recordset_->RecordCount(), 0);
  EXPECT_TRUE(recordset_->EoF());
  // Two of the three amounts are not null, 12.5 and -1. The count is of rows changed and is kept
  // apart from RecordCount, which stays 0 for a write.
  EXPECT_EQ(recordset_->ChangedRows(), 2);
  EXPECT_THROW(recordset_->DoQuery("   "), _com_error);
}

TEST_F(RecordsetTest, TextsIgnoreTrailingBlanksAndQuotedInputStaysAValue) {
  // The row holds 'two' with two blanks after it; the column's collation leaves trailing blanks
  // out of the comparison.
  EXPECT_EQ(hostdata_test::Query(*company_, "SELECT K FROM T WHERE Txt = N'two'"), Rows{{"2"}});
  const std::string typed = "O'Brien";
  EXPECT_EQ(hostdata_test::Query(*company_,
                                 "SELECT K FROM T WHERE Txt = " + host::data::QuoteSqlText(typed)),
            Rows{{"3"}});
  // Put in unescaped, the quote would close the literal and the OR would match every row. Escaped,
  // the whole input is one text that no row holds. EscapeSqlText leaves the outer quotes to the
  // caller, while QuoteSqlText above supplies them.
  const std::string attack = "x' OR '1'='1";
  EXPECT_TRUE(hostdata_test::Query(*company_, "SELECT K FROM T WHERE Txt = N'" +
                                                  host::data::EscapeSqlText(attack) + "'")
                  .empty());
}

TEST_F(RecordsetTest, TextSqliteWouldOnlyPartlyRunIsRefused) {
  // A second statement, or a NUL that would end the text early, is an error: nothing runs.
  EXPECT_THROW(host::data::Statement(*company_, "UPDATE T SET Amt = 0 WHERE K = 1; DELETE FROM T"),
               _com_error);
  // SQLite stops reading at the NUL, so it would run the part before it and silently lose the
  // condition on the line after.
  const std::string cut = std::string("SELECT K FROM T WHERE K = 1 --") + '\0' + "\n OR K = 2";
  EXPECT_THROW(recordset_->DoQuery(cut), _com_error);
  EXPECT_EQ(company_->LastErrorCode(), herrSqlFailed);
  // Rows 1 and 3 have an amount other than 0, and the null of row 2 doesn't count. Had the refused
  // UPDATE run, the answer would be 1; with the DELETE as well, 0.
  EXPECT_EQ(hostdata_test::Query(*company_, "SELECT COUNT(*) FROM T WHERE Amt <> 0"), Rows{{"2"}});
  // Blanks and comments after the statement are no second statement.
  host::data::Statement(*company_, "SELECT 1; -- done\n").Run();
}

// SQLite would read a double-quoted name that matches no column as a text: a misspelt
// column would turn into a constant. Here it is an error that quotes the statement.
TEST_F(RecordsetTest, DoubleQuotedUnknownNamesAreErrorsNotTexts) {
  company_->SetDbServerType(kServerTypeQuoted);
  // The unknown name stands as a value to store, on the left of a comparison and, as "one", on its
  // right. Read as a text, the DELETE's condition would compare 'Txtx' with itself and empty the
  // table.
  for (const std::string sql : {"UPDATE \"T\" SET \"Txt\" = \"Txtx\" WHERE \"K\" = 1",
                                "DELETE FROM \"T\" WHERE \"Txtx\" = 'Txtx'",
                                "SELECT \"K\" FROM \"T\" WHERE \"Txt\" <> \"one\""}) {
    try {
      recordset_->DoQuery(sql);
      ADD_FAILURE() << "no error: " << sql;
    } catch (const _com_error& error) {
      EXPECT_EQ(company_->LastErrorCode(), herrSqlFailed);
      EXPECT_NE(error.Description().find("no such column"), std::string::npos);
      EXPECT_NE(error.Description().find("in statement: \"" + sql + "\""), std::string::npos)
          << error.Description();
    }
  }
  EXPECT_EQ(hostdata_test::Query(*company_, "SELECT Txt FROM T ORDER BY K"),
            (Rows{{"one"}, {"two  "}, {"O'Brien"}}));
  // Quoted names that exist keep working.
  recordset_->DoQuery("SELECT \"K\" FROM \"T\" WHERE \"Txt\" = 'one'");
  EXPECT_EQ(recordset_->RecordCount(), 1);
}

TEST_F(RecordsetTest, UtilityFindsAnAccountKeyByFormatCode) {
  company_->Execute(
      "CREATE TABLE OACT (AcctCode NVARCHAR(15) COLLATE RTRIM, FormatCode NVARCHAR(210) COLLATE "
      "RTRIM);"
      "INSERT INTO OACT VALUES ('_SYS1', '100001001'), ('_SYS2', '100002001');");
  auto utility = company_->GetBusinessObjectAs<IUtilityObject>(oBridge);
  auto found = utility->GetObjectKeyBySingleValue(oChartOfAccounts, "FormatCode", "100002001", 0);
  ASSERT_EQ(found->RecordCount(), 1);
  EXPECT_EQ(found->FieldValue(0).ToString(), "_SYS2");
  // The value is only compared, so quotes in it find nothing. The column name can't be passed as a
  // value and is checked instead: one with a quote in it is refused.
  EXPECT_EQ(utility->GetObjectKeyBySingleValue(oChartOfAccounts, "FormatCode", "1' OR '1'='1", 0)
                ->RecordCount(),
            0);
  EXPECT_THROW(
      utility->GetObjectKeyBySingleValue(oChartOfAccounts, "FormatCode\" OR 1=1 --", "x", 0),
      _com_error);
  EXPECT_EQ(company_->LastErrorCode(), herrInvalidArgument);
}

TEST(Representation, DatesConvertBothWays) {
  platform::DateParts parts{2024, 2, 29};
  const double date = platform::OleDateFromParts(parts);
  EXPECT_EQ(host::data::DateToStorage(date), "20240229");
  // 0 stands for no date and is stored as the empty text. As an OLE date it is 30 December 1899,
  // so the 1899 case below is the day right after it.
  EXPECT_EQ(host::data::DateToStorage(0), "");
  // Zero-padded at both ends of the range and on one-digit months and days.
  const std::pair<platform::DateParts, const char*> stored[] = {{{100, 1, 1}, "01000101"},
                                                                {{1899, 12, 31}, "18991231"},
                                                                {{1900, 1, 9}, "19000109"},
                                                                {{2009, 10, 10}, "20091010"},
                                                                {{9999, 12, 31}, "99991231"}};
  for (const auto& [day, text] : stored) {
    EXPECT_EQ(host::data::DateToStorage(platform::OleDateFromParts(day)), text) << text;
  }
  EXPECT_EQ(host::data::DateFromStorage("20240229"), date);
  // A time after the day is dropped, leaving the same whole number as the eight digits give.
  EXPECT_EQ(host::data::DateFromStorage("2024-02-29 10:00:00"), date);
  EXPECT_EQ(host::data::DateFromStorage("00000000"), 0);
  EXPECT_TRUE(host::data::IsDateColumnType("DATE TEXT"));
  // The type name contains both words, and the date rule wins, so a column is never treated as
  // both.
  EXPECT_FALSE(host::data::IsTextColumnType("DATE TEXT"));
  EXPECT_TRUE(host::data::IsTextColumnType("NVARCHAR(8) COLLATE RTRIM"));
}

// Every stored form of a date column reads the same whether the column's date rule is looked
// up per value or once per statement; texts that are no date read as the null date.
TEST(Representation, DateColumnsReadAlikeWithTheRuleKnownOnce) {
  hostdata_test::TempFolder folder;
  const auto company = hostdata_test::CreateCompany(folder.File("c.db"));
  // A bare DATE column has numeric affinity: eight digits are stored as an integer there.
  company->Execute(
      "CREATE TABLE D (K INTEGER PRIMARY KEY, Txt DATE TEXT, Num DATE);"
      "INSERT INTO D VALUES (1, '20240229', '20240229'), (2, '2024-03-01', 20240301),"
      " (3, '20240230', 20240230), (4, '2024022', 0), (5, 'abcdefgh', NULL),"
      " (6, '2024022x', 202402290);");
  // One pair per row, Txt then Num. The nulls come from 30 February, from seven digits and a plain
  // 0, from letters and a real NULL, and from a letter at the end and nine digits.
  const char* expected[][2] = {{"2024-02-29", "2024-02-29"},
                               {"2024-03-01", "2024-03-01"},
                               {"null", "null"},
                               {"null", "null"},
                               {"null", "null"},
                               {"null", "null"}};
  host::data::Statement read(*company, "SELECT Txt, Num FROM D ORDER BY K");
  for (const auto& row : expected) {
    ASSERT_TRUE(read.Step());
    for (int column = 0; column < 2; ++column) {
      const _variant_t value = host::data::ReadColumnValue(read.Handle(), column);
      // Without the third argument the call looks up the column's date rule itself; with it the
      // caller states the rule, here true for a date column.
      EXPECT_EQ(value, host::data::ReadColumnValue(read.Handle(), column, true)) << row[column];
      EXPECT_EQ(value.IsNull() ? "null" : platform::OleDateToIsoText(value.ToDate()), row[column]);
    }
  }
  // Texts come whole, the empty text as a text.
  host::data::Statement texts(*company, "SELECT '', 'Größe', 'a' || char(0) || 'b'");
  ASSERT_TRUE(texts.Step());
  EXPECT_EQ(host::data::ReadColumnValue(texts.Handle(), 0, false), _variant_t(std::string()));
  EXPECT_EQ(host::data::ReadColumnValue(texts.Handle(), 1, false), _variant_t("Größe"));
  // The length is given because a string built from the literal alone would end at the NUL and
  // hold only "a".
  EXPECT_EQ(host::data::ReadColumnValue(texts.Handle(), 2, false),
            _variant_t(std::string("a\0b", 3)));
}

}  // namespace

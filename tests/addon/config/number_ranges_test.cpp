/*
 * Runs the number range object against a real SQLite company and checks both its return values and
 * the rows it leaves behind. The suite installs the range table once into a template database.
 * Each test then works on its own copy, with empty record caches and its own log file. The tests
 * add, draw, update, delete and compare ranges through the object, then read the table with plain
 * SQL, so a wrong value held in memory cannot hide a wrong row. Transaction state is checked after
 * successes and failures alike, because a level left open would swallow later writes.
 */
#include "addon/config/number_ranges.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "addon/base/business_object_frame.h"
#include "common/child_processes.h"
#include "common/test_files.h"
#include "framework/db_def.h"
#include "framework/log.h"
#include "framework/persistence_exception.h"
#include "framework/persistent_collection_cache.h"
#include "framework/transaction.h"
#include "framework/version.h"
#include "host/data/company.h"
#include "host/data/sqlite_statement.h"
#include "platform/com_error.h"

namespace {

using QELtvbsCOM::ICompanyPtr;

// A file that cannot be opened gives an empty text, not an error, so a search in a missing log
// fails as an ordinary expectation that prints the empty text.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::filesystem::path BaseDocumentPath() {
  return test_support::SourceFolder() / "addon" / "resources" / "db" / "19501_base.xml";
}

// The add-on's base document cut down to its number-range table (declaration, fields, key and
// base rows as they stand), so that each test program installs it quickly.
std::string NumberRangeDocument() {
  const std::string document = ReadFile(BaseDocumentPath());
  // The text before the list keeps the declaration and the opening of the root element. The search
  // for the closing tag starts at the table, so it finds the end of this table and not that of an
  // earlier one.
  const std::string::size_type lists = document.find("<usertables>");
  const std::string::size_type table = document.find("<usertable TableName=\"KX_CNUM\"");
  const std::string::size_type end = document.find("</usertable>", table);
  // One check after all three searches is enough: a search that starts at npos finds nothing and
  // returns npos itself.
  if (lists == std::string::npos || table == std::string::npos || end == std::string::npos) {
    throw std::runtime_error("no KX_CNUM in " + BaseDocumentPath().string());
  }
  // The cut stops just before the closing tag of the table, which is why the tail writes that tag
  // again before closing the list and the root.
  return document.substr(0, lists) + "<usertables>" + document.substr(table, end - table) +
         "</usertable></usertables></database>";
}

// A company holding the number-range table installed by the framework's database definition,
// made once and copied for each test.
std::string MakeTemplateCompany() {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("kx_cnum_template_" + std::to_string(::getpid()) + ".db"))
                               .string();
  // The name holds only the process id, and ids are reused, so a template left by an earlier
  // process could still lie here.
  std::filesystem::remove(path);
  ICompanyPtr company =
      QELtvbsCOM::ICompany::Create(path, QELtvbsCOM::CompanySettings{}, "manager");
  const std::string document = NumberRangeDocument();
  // The loader serves the one document under 19501 and reports each other id as absent. It
  // captures the text by reference, so the document has to outlive the definition.
  CNQDbDef definition(
      nullptr, company,
      [&](long id) { return id == 19501 ? std::optional<std::string>(document) : std::nullopt; },
      "KX", 3);
  if (definition.Create(19501, false, CNQVersion()) != S_OK)
    throw _com_error(E_FAIL, "19501 not installed");
  // SetUp copies only the main database file, so the company is let go and the side files are
  // removed before the path is handed out.
  company.reset();
  for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(path + suffix);
  return path;
}

// Fixture that gives each test a private copy of the template. The file names join the test name
// and the process id, so tests running in parallel processes do not touch each other's database or
// log.
class NumberRangesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { template_ = MakeTemplateCompany(); }
  static void TearDownTestSuite() { std::filesystem::remove(template_); }

  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string stem = "kx_cnum_" + name + "_" + std::to_string(::getpid());
    path_ = (folder / (stem + ".db")).string();
    log_ = (folder / (stem + ".log")).string();
    // Leftovers must go first: copy_file without options throws when the target exists, and an old
    // write-ahead file must not be paired with the new copy.
    RemoveFiles();
    std::filesystem::copy_file(template_, path_);
    company_ = QELtvbsCOM::ICompany::Open(path_, "manager");
    // The caches are cleared through a static call and do not belong to one company, so records of
    // the previous test's database could otherwise answer for this one.
    Persistence::CDBRecordCache::ClearAllCaches();
    ASSERT_EQ(CNQLogFile::Open(log_, NQLogLevel::kInfo), S_OK);
  }

  // The log is closed and the caches and the company are released before the files are deleted, so
  // nothing in the fixture still holds them open.
  void TearDown() override {
    CNQLogFile::Close();
    Persistence::CDBRecordCache::ClearAllCaches();
    company_.reset();
    RemoveFiles();
  }

  // Removing a file that does not exist is no error, so this serves before the first copy as well
  // as after the test.
  void RemoveFiles() {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path_ + suffix);
    std::filesystem::remove(log_);
  }

  std::string Log() const { return ReadFile(log_); }

  // Returns the first column of the first row. The marker for no row keeps a missing range apart
  // from one whose text is empty.
  std::string Scalar(const std::string& sql) {
    host::data::Statement statement(*company_, sql);
    return statement.Step() ? statement.ColumnValue(0).ToString() : "<none>";
  }

  // The stored row as "Next/ReadOnly/Name".
  std::string StoredRange(int type, int id) {
    return Scalar(
        "SELECT U_Next || '/' || U_ReadOnly || '/' || U_Name FROM \"@KX_CNUM\" WHERE U_Key = " +
        std::to_string(type) + " AND U_ID = " + std::to_string(id));
  }

  // Stores a range through an object of its own, so the current range of the object under test
  // does not move. The in-use flag is left at its default, which is stored as N.
  void AddRange(int type, int id, int first, int last, int next, const std::string& prefix = "",
                const std::string& suffix = "") {
    CKXNumberRanges ranges(company_, type);
    CKXNumberRangesCntr range;
    range.SetKey(type);
    range.SetID(id);
    range.SetName("range " + std::to_string(id));
    range.SetFirst(first);
    range.SetLast(last);
    range.SetNext(next);
    range.SetPrefix(prefix);
    range.SetSuffix(suffix);
    ranges.SetData(range);
    // A failed assertion here leaves only this helper; the calling test goes on and fails at its
    // next check.
    ASSERT_EQ(ranges.Add(), S_OK) << Log();
  }

  static inline std::string template_;
  std::string path_;
  std::string log_;
  ICompanyPtr company_;
};

TEST_F(NumberRangesTest, DefaultRangeDrawsPrefixNumberSuffixAndIsThenInUse) {
  CKXNumberRanges ranges(company_, kxRangeMasterData);
  std::string number;
  // The draw hands out the stored next number and then moves it on by one: 900001 goes out between
  // prefix and suffix, 900002 is stored, and the range is flagged as in use.
  ASSERT_EQ(ranges.GetNextNumberFromRange(99, number), S_OK);
  EXPECT_EQ(number, "A-900001T");
  EXPECT_EQ(StoredRange(1, 99), "900002/Y/900001-999999");
  EXPECT_FALSE(company_->InTransaction());

  // The current range shows the stored row; a fresh object reads the same.
  CKXNumberRangesCntr range;
  ranges.GetData(range);
  EXPECT_EQ(range.GetNext(), 900002);
  EXPECT_TRUE(range.GetReadOnly());
  CKXNumberRanges other(company_, kxRangeMasterData);
  ASSERT_EQ(other.GetNextNumberFromRange(99, number), S_OK);
  EXPECT_EQ(number, "A-900002T");

  // Drawing never looks at other ranges: one overlapping range 10 hands out its own numbers.
  AddRange(1, 41, 100001, 100005, 100001);
  // Ranges 41 and 10 both start at 100001 without prefix or suffix, so both return the same text.
  // Keeping ranges apart is the job of CheckOverlap, not of the draw.
  ASSERT_EQ(ranges.GetNextNumberFromRange(41, number), S_OK);
  EXPECT_EQ(number, "100001");
  ASSERT_EQ(ranges.GetNextNumberFromRange(10, number), S_OK);
  EXPECT_EQ(number, "100001");
}

// A draw inside a caller's transaction is part of it: the caller's rollback gives the number
// back.
TEST_F(NumberRangesTest, DrawBelongsToTheCallersTransaction) {
  {
    const auto outer = Persistence::CNQTransactionManager::Start(company_);
    EXPECT_EQ(KXGetNextNumberFromRange(company_, 1, 99), "A-900001T");
    // The level opened by the draw is closed again, and only the caller's own remains.
    EXPECT_EQ(company_->TransactionDepth(), 1);
    ASSERT_EQ(outer->Rollback(), S_OK);
  }
  // The rollback restores the counter and the in-use flag together, and the next draw returns
  // 900001 again, so no cached row keeps the undone value.
  EXPECT_EQ(StoredRange(1, 99), "900001/N/900001-999999");
  EXPECT_EQ(KXGetNextNumberFromRange(company_, 1, 99), "A-900001T");
}

TEST_F(NumberRangesTest, LastNumberIsNeverHandedOut) {
  // With the interval 1 to 2, the first draw returns 1 and stores 2 as next. The second finds last
  // 2 less than or equal to next 2 and refuses, so this range yields a single number.
  AddRange(1, 5, 1, 2, 1, "P", "S");
  CKXNumberRanges ranges(company_, kxRangeMasterData);
  std::string number;
  ASSERT_EQ(ranges.GetNextNumberFromRange(5, number), S_OK);
  EXPECT_EQ(number, "P1S");

  // The marker shows that a refused draw leaves the caller's output text alone.
  number = "unchanged";
  EXPECT_EQ(ranges.GetNextNumberFromRange(5, number), E_FAIL);
  EXPECT_EQ(number, "unchanged");
  EXPECT_NE(Log().find("The last Number 2 is less or equal than the next Number 2"),
            std::string::npos)
      << Log();
  // The Y comes from the successful first draw; the refused one changes nothing in the row.
  EXPECT_EQ(StoredRange(1, 5), "2/Y/range 5");
  EXPECT_FALSE(company_->InTransaction());

  // A missing range draws nothing either.
  EXPECT_EQ(ranges.GetNextNumberFromRange(6, number), E_FAIL);
  EXPECT_EQ(number, "unchanged");
}

TEST_F(NumberRangesTest, GotoOfMissingRangeFailsWithClearedContainer) {
  CKXNumberRanges ranges(company_, kxRangeMasterData);
  // A range is loaded first, so that the failed Goto has old values to clear.
  ASSERT_EQ(ranges.Goto(99), S_OK);
  EXPECT_EQ(ranges.Goto(98), E_FAIL);
  CKXNumberRangesCntr range;
  // The preset name shows that GetData overwrites the caller's container. Of the members read,
  // only the key keeps a value, the type the object was made for.
  range.SetName("caller's");
  ranges.GetData(range);
  EXPECT_EQ(range.GetKey(), 1);
  EXPECT_EQ(range.GetID(), 0);
  EXPECT_EQ(range.GetName(), "");
  EXPECT_EQ(range.GetPrefix(), "");
  EXPECT_EQ(range.GetSuffix(), "");
  EXPECT_EQ(range.GetFirst(), 0);
  EXPECT_EQ(range.GetLast(), 0);
  EXPECT_EQ(range.GetNext(), 0);
  EXPECT_FALSE(range.GetReadOnly());

  // The object holds one type: id 1 of type 2 is not a type-1 range.
  EXPECT_EQ(ranges.Goto(1), E_FAIL);
  CKXNumberRanges transactions(company_, kxRangeTransaction);
  EXPECT_EQ(transactions.Goto(1), S_OK);
}

TEST_F(NumberRangesTest, FailedWritesReturnTheErrorAndStoreNothing) {
  CKXNumberRanges ranges(company_, kxRangeMasterData);
  ASSERT_EQ(ranges.Goto(10), S_OK);
  CKXNumberRangesCntr range;
  ranges.GetData(range);
  range.SetName("duplicate");
  ranges.SetData(range);
  // Type and id together form the key, so adding the loaded range 10 again collides whatever its
  // name is.
  EXPECT_EQ(ranges.Add(), Persistence::NQ_E_DUPLICATEKEY);
  EXPECT_NE(Log().find("PersistenceException: "), std::string::npos) << Log();
  // The count runs over all types: the base data holds six rows, and a refused write must not add
  // a seventh.
  EXPECT_EQ(Scalar("SELECT count(*) FROM \"@KX_CNUM\""), "6");
  EXPECT_EQ(StoredRange(1, 10), "100001/N/100001-199999");
  ranges.GetData(range);
  EXPECT_EQ(range.GetName(), "duplicate");  // the caller's values stay
  EXPECT_FALSE(company_->InTransaction());

  // An update of a range that is not stored.
  range.SetID(555);
  ranges.SetData(range);
  // An update does not fall back to an insert when the id is unknown.
  EXPECT_EQ(ranges.Update(), Persistence::NQ_E_RECORDNOTFOUND);
  EXPECT_EQ(Scalar("SELECT count(*) FROM \"@KX_CNUM\""), "6");
  EXPECT_FALSE(company_->InTransaction());
}

// A step that throws anything else than a data error rolls its level back on the way out:
// otherwise the object's next write would commit only into that level and vanish with it.
TEST_F(NumberRangesTest, AWriteStepThatThrowsLeavesNoLevelOpen) {
  {
    CKXNumberRanges ranges(company_, kxRangeMasterData);
    CLogBase<CReturnValue<void>> scope("test", 0, false);
    EXPECT_THROW(KXWriteInTransaction(ranges, scope,
                                      []() -> HRESULT { throw std::runtime_error("unexpected"); }),
                 std::runtime_error);
    EXPECT_FALSE(ranges.IsInTransaction());
    EXPECT_FALSE(company_->InTransaction());
    // No key is set on this container, yet the row is found under type 1 below: the write takes
    // the type from the object.
    CKXNumberRangesCntr range;
    range.SetID(60);
    range.SetFirst(1);
    range.SetLast(9);
    range.SetNext(1);
    ranges.SetData(range);
    ASSERT_EQ(ranges.Add(), S_OK) << Log();
  }
  // Read after the object is gone, so a row that was written only into an open level would be
  // missing here.
  EXPECT_EQ(StoredRange(1, 60), "1/N/");
}

TEST_F(NumberRangesTest, AddAndUpdateStoreEveryMember) {
  // The prefix holds a letter outside ASCII, so the round trip covers the text conversion too.
  AddRange(2, 7, 10, 99, 12, "ÄB", "-Z");
  CKXNumberRanges ranges(company_, kxRangeTransaction);
  ASSERT_EQ(ranges.Goto(7), S_OK);
  CKXNumberRangesCntr range;
  ranges.GetData(range);
  EXPECT_EQ(range.GetKey(), 2);
  EXPECT_EQ(range.GetName(), "range 7");
  EXPECT_EQ(range.GetFirst(), 10);
  EXPECT_EQ(range.GetLast(), 99);
  EXPECT_EQ(range.GetNext(), 12);
  EXPECT_EQ(range.GetPrefix(), "ÄB");
  EXPECT_EQ(range.GetSuffix(), "-Z");
  EXPECT_FALSE(range.GetReadOnly());

  range.SetName("renamed");
  range.SetLast(50);
  ranges.SetData(range);
  ASSERT_EQ(ranges.Update(), S_OK);
  EXPECT_EQ(Scalar("SELECT U_Last || '/' || U_Name || '/' || U_ReadOnly FROM \"@KX_CNUM\" WHERE "
                   "U_Key = 2 AND U_ID = 7"),
            "50/renamed/N");
}

TEST_F(NumberRangesTest, DeleteRefusesRangeInUse) {
  std::string number;
  CKXNumberRanges ranges(company_, kxRangeMasterData);
  // The draw is what puts the range in use; a fresh range 99 has the flag N.
  ASSERT_EQ(ranges.GetNextNumberFromRange(99, number), S_OK);
  ASSERT_EQ(ranges.Goto(99), S_OK);
  EXPECT_EQ(ranges.Delete(), E_FAIL);
  EXPECT_NE(Log().find("Range 99 cannot be deleted because it is in use."), std::string::npos)
      << Log();
  EXPECT_EQ(StoredRange(1, 99), "900002/Y/900001-999999");
  EXPECT_FALSE(company_->InTransaction());

  // A free range is removed; the object then stands on the first range.
  ASSERT_EQ(ranges.Goto(20), S_OK);
  EXPECT_EQ(ranges.Delete(), S_OK);
  EXPECT_EQ(StoredRange(1, 20), "<none>");
  CKXNumberRangesCntr range;
  ranges.GetData(range);
  // After the delete, 10 is the lowest id left in type 1.
  EXPECT_EQ(range.GetID(), 10);

  // A range that is gone meanwhile.
  CKXNumberRangesCntr missing;
  // Only the id is set. The delete has to notice the missing row itself, and the count below stays
  // at 5, the six base rows less range 20.
  missing.SetID(20);
  ranges.SetData(missing);
  EXPECT_EQ(ranges.Delete(), E_FAIL);
  EXPECT_EQ(Scalar("SELECT count(*) FROM \"@KX_CNUM\""), "5");
}

TEST_F(NumberRangesTest, CheckOverlapComparesIntervalsOfEqualPrefixAndSuffix) {
  struct Case {
    int first, last;
    std::string prefix;
    bool overlaps;
  };
  // Against a new range 5-15 without prefix.
  const std::vector<Case> cases = {
      {1, 10, "", true},  {10, 20, "", true}, {8, 9, "", true},    {16, 20, "", false},
      {15, 15, "", true}, {1, 4, "", false},  {1, 10, "X", false}, {8, 9, "X", false},
  };
  // Both ends belong to an interval: 15-15 touches the new range 5-15 in one number and overlaps,
  // while 16-20 and 1-4 stop just short of it. The prefix X makes the same 1-10 harmless, since
  // the texts drawn differ.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + "-" + std::to_string(c.last) + " '" + c.prefix + "'");
    AddRange(3, 50, c.first, c.last, c.first, c.prefix);
    CKXNumberRanges ranges(company_, kxRangeDepreciationRun);
    EXPECT_EQ(ranges.CheckOverlap(60, 5, 15, "", ""), c.overlaps);
    EXPECT_FALSE(ranges.CheckOverlap(60, 5, 15, "", "T"));       // another suffix
    EXPECT_FALSE(ranges.CheckOverlap(50, 5, 15, c.prefix, ""));  // the range itself
    ASSERT_EQ(ranges.Goto(50), S_OK);
    // The stored range has to go before the next pass, which adds id 50 again.
    ASSERT_EQ(ranges.Delete(), S_OK);
  }

  // Ranges of other types never take part.
  AddRange(2, 10, 100001, 199999, 100001);
  CKXNumberRanges transactions(company_, kxRangeTransaction);
  // Id 10 is the range just stored in type 2, so it is left out as the range itself, and the equal
  // interval in type 1 is not looked at.
  EXPECT_FALSE(transactions.CheckOverlap(10, 100001, 199999, "", ""));
  CKXNumberRanges masterData(company_, kxRangeMasterData);
  EXPECT_TRUE(masterData.CheckOverlap(11, 100001, 199999, "", ""));
  CKXNumberRangesCntr at;
  masterData.GetData(at);
  EXPECT_EQ(at.GetID(), 10);  // left on the overlapping range
}

TEST_F(NumberRangesTest, NumberLengthCountsCharacters) {
  // The digits of the number and the characters of both texts are added: 9 + 3 + 2 = 14. In the
  // last case 6 + 2 + 1 = 9, where counting UTF-8 bytes would give 6 + 3 + 2 = 11.
  EXPECT_EQ(CKXNumberRanges::GetNumberLength(999999999, "ABC", "DE"), 14);
  EXPECT_EQ(CKXNumberRanges::GetNumberLength(1, "", ""), 1);
  EXPECT_EQ(CKXNumberRanges::GetNumberLength(100001, "Ä-", "ß"), 9);
}

TEST_F(NumberRangesTest, UpperCaseFieldMapFillsEveryMember) {
  CKXNumberRangesPCol collection(company_, kxRangeTransaction);
  CKXNumberRangesCntr range;
  collection.MapToContainer({{"U_KEY", _variant_t(2)},
                             {"U_ID", _variant_t(7)},
                             {"U_NAME", _variant_t("n")},
                             {"U_FIRST", _variant_t(1)},
                             {"U_LAST", _variant_t(9)},
                             {"U_NEXT", _variant_t(3)},
                             {"U_PREFIX", _variant_t("p")},
                             {"U_SUFFIX", _variant_t("s")},
                             {"U_READONLY", _variant_t("Y")}},
                            range);
  EXPECT_EQ(range.GetKey(), 2);
  EXPECT_EQ(range.GetID(), 7);
  EXPECT_EQ(range.GetName(), "n");
  EXPECT_EQ(range.GetFirst(), 1);
  EXPECT_EQ(range.GetLast(), 9);
  EXPECT_EQ(range.GetNext(), 3);
  EXPECT_EQ(range.GetPrefix(), "p");
  EXPECT_EQ(range.GetSuffix(), "s");
  EXPECT_TRUE(range.GetReadOnly());

  // Unknown types read as 0; absent fields as 0, empty texts and false; "y" is no yes.
  collection.MapToContainer({{"U_Key", _variant_t(4)}, {"U_ReadOnly", _variant_t("y")}}, range);
  // The container still carries the values of the first call, so these checks also prove that
  // absent fields are reset and not skipped.
  EXPECT_EQ(range.GetKey(), 0);
  EXPECT_EQ(range.GetID(), 0);
  EXPECT_EQ(range.GetName(), "");
  EXPECT_FALSE(range.GetReadOnly());
}

TEST_F(NumberRangesTest, DrawingFunctionDrawsOrLogsTheMissingRange) {
  EXPECT_EQ(KXGetNextNumberFromRange(company_, 2, 1), "100000001");
  // A failed draw shows as an empty text and a log entry, not as an exception, so callers have to
  // test for it. It does not disturb the other range, which goes on with 100000002.
  EXPECT_EQ(KXGetNextNumberFromRange(company_, 1, 77), "");
  EXPECT_NE(Log().find("Failed to get next number from the range ID = 77, range type = 1"),
            std::string::npos)
      << Log();
  EXPECT_EQ(KXGetNextNumberFromRange(company_, 2, 1), "100000002");
}

// Two processes drawing from one range at the same time never get the same number.
TEST_F(NumberRangesTest, TwoProcessesNeverDrawTheSameNumber) {
  constexpr int kDraws = 200;
  AddRange(1, 40, 1, 100000, 1);
  const std::vector<std::string> outputs = {log_ + ".numbers0", log_ + ".numbers1"};
  const std::vector<int> codes = test_support::RunInChildProcesses(2, [&](int child) {
    // Each child opens the company for itself, so the draws run over separate connections and only
    // the database can keep them in order.
    const ICompanyPtr company = QELtvbsCOM::ICompany::Open(path_, "manager");
      std::ofstream out(outputs[child]);
    for (int i = 0; i < kDraws; ++i) out << KXGetNextNumberFromRange(company, 1, 40) << "\n";
    return 0;
  });
  EXPECT_EQ(codes, (std::vector<int>{0, 0}));

  std::set<std::string> numbers;
  std::size_t drawn = 0;
  for (const std::string& output : outputs) {
    std::istringstream lines(ReadFile(output));
    // A failed draw still writes its line break and is counted as drawn, so the check for an empty
    // line is what reveals it.
    for (std::string line; std::getline(lines, line); ++drawn) {
      EXPECT_FALSE(line.empty());
      numbers.insert(line);
    }
    // These files lie outside the names RemoveFiles knows, so the test deletes them itself.
    std::filesystem::remove(output);
  }
  EXPECT_EQ(drawn, 2u * kDraws);
  // 400 lines and 400 different texts mean no number was given twice. The stored next number 401
  // adds that none was skipped.
  EXPECT_EQ(numbers.size(), 2u * kDraws);
  EXPECT_EQ(StoredRange(1, 40), std::to_string(2 * kDraws + 1) + "/Y/range 40");
}

}  // namespace

/*
 * Checks the log by the text it leaves on disk, along with the error texts and level names around
 * it. The fixture opens a fresh file at Info for each of its tests; scopes then write records that
 * Lines reads back without time stamps. A scope writes its leave record when it is destroyed, so
 * tests end the scope's block before comparing. File and threshold are static state of CNQLogFile
 * shared by all scopes, which is why every fixture test opens and closes the file around itself.
 */
#include "framework/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace {

// Opens a fresh log file; the lines written are read back without their time stamps.
class LogFileTest : public ::testing::Test {
 protected:
  // Naming the file after the running test keeps tests apart, and removing a leftover from an
  // earlier run keeps its lines out of Lines. If Open fails, the ASSERT stops the test before its
  // body runs.
  void SetUp() override {
    path_ = ::testing::TempDir() + "nq_log_test_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
    std::remove(path_.c_str());
    ASSERT_EQ(CNQLogFile::Open(path_, NQLogLevel::kInfo), S_OK);
  }
  // Some tests have already closed the file themselves, so Close must accept a repeated call.
  void TearDown() override {
    CNQLogFile::Close();
    std::remove(path_.c_str());
  }

  // "LEVEL [context] scope: text" of every record line; continuation lines as they are.
  std::vector<std::string> Lines() const {
    // The file is still open for writing when most tests read it, so records must reach it without
    // waiting for Close.
    std::ifstream in(path_);
    std::vector<std::string> lines;
    // A record starts with a time stamp that takes 24 characters with its separator, and these are
    // cut off. Continuation lines start with a tab and carry no stamp. An unexpected line shorter
    // than 24 characters would make substr throw, failing the test.
    for (std::string line; std::getline(in, line);)
      lines.push_back(line.starts_with("\t") ? line : line.substr(24));
    return lines;
  }

  std::string path_;
};

}  // namespace

TEST(Xstrerror, CodeAndSystemText) {
  EXPECT_EQ(xstrerror(E_FAIL), "0x80004005 - 'Unspecified error'");
  EXPECT_EQ(xstrerror(S_OK), "0x00000000 - 'The operation completed successfully.'");
  EXPECT_EQ(CLogScope::xstrerror(E_INVALIDARG), "0x80070057 - 'The parameter is incorrect.'");
}

TEST_F(LogFileTest, ScopeRecordsItsResultAndLevelsRespectTheThreshold) {
  {
    // The arguments are the scope's name, the number shown in brackets, whether enter and leave
    // are traced, and the initial result.
    CLogBase<CReturnValue<long>> log("CTest::Run", 7, false, 0);
    EXPECT_EQ(log.GetReturnValue(), 0);
    log.SetReturnValue(S_FALSE);
    EXPECT_EQ(log.SetReturnValue(E_FAIL), E_FAIL);  // the last value set wins
    EXPECT_EQ(log.GetReturnValue(), E_FAIL);
    // The line break at the end of the text is dropped, so the record reads "Failed: x 5" with no
    // empty continuation line.
    log.LogError("Failed: %s %d\n", "x", 5);
    log.LogWarning("warned %02d", 3);
    log.LogInfo("rate %lf", 1.5);
    log.LogDbg0("not written %d", 1);
    log.LogDbg2("not written either");
  }
  // There is no enter record, since this untraced scope would write it at Debug2, above the Info
  // threshold. Leave appears all the same, because a failed result such as E_FAIL raises it to a
  // warning.
  const std::vector<std::string> expected = {
      "ERROR [7] CTest::Run: Failed: x 5",
      "WARN  [7] CTest::Run: warned 03",
      "INFO  [7] CTest::Run: rate 1.500000",
      "WARN  [7] CTest::Run: leave, result -2147467259 (0x80004005 - 'Unspecified error')",
  };
  EXPECT_EQ(Lines(), expected);
}

TEST_F(LogFileTest, TracedScopesAndResultTypes) {
  CNQLogFile::SetThreshold(NQLogLevel::kDebug0);
  {
    CLogBase<CReturnValue<void>> traced("CTest::Traced", -1, true);
    traced.LogDbg1("debug 1 is above the threshold");
    // The result 5 is no failure, so leave stays at Debug2 and this scope adds nothing to the
    // expected lines.
    CLogBase<CReturnValue<long>> quiet("CTest::Quiet", 0, false, 5);  // enter/leave at Debug2
  }
  {
    CLogBase<CReturnValue<std::string>> text("CTest::Text", 0, true);
    text.SetReturnValue("abc");
    // The inner line break starts a tabbed continuation line, while the last one is dropped.
    text.LogDbg0("two\nlines\n");
  }
  const std::vector<std::string> expected = {
      "DBG0  [-1] CTest::Traced: enter",
      "DBG0  [-1] CTest::Traced: leave",
      "DBG0  [0] CTest::Text: enter",
      "DBG0  [0] CTest::Text: two",
      "\tlines",
      "DBG0  [0] CTest::Text: leave, result 'abc'",
  };
  EXPECT_EQ(Lines(), expected);
}

TEST_F(LogFileTest, OffClosedAndUnopenableFilesWriteNothing) {
  CNQLogFile::SetThreshold(NQLogLevel::kOff);
  // The unnamed scope is destroyed at the end of the statement. Its E_FAIL would normally write a
  // leave warning, so Off is shown to drop that as well as the error.
  CLogBase<CReturnValue<long>>("CTest::Off", 0, true, E_FAIL).LogError("dropped");
  EXPECT_TRUE(Lines().empty());

  CNQLogFile::Close();
  EXPECT_FALSE(CNQLogFile::IsEnabled(NQLogLevel::kError));
  CLogBase<CReturnValue<long>>("CTest::Closed", 0, false).LogError("dropped %s", "too");

  // Open does not create missing folders; it reports failure and leaves no file open.
  EXPECT_EQ(CNQLogFile::Open(::testing::TempDir() + "no/such/dir/x.log"), E_FAIL);
  EXPECT_FALSE(CNQLogFile::IsOpen());
  EXPECT_TRUE(Lines().empty());
}

// A scope's name made for it (a temporary text) is its own copy, a literal one is kept as it is:
// both stand in the records written after the temporary is gone.
TEST_F(LogFileTest, ScopeNamesOutliveTheTextsTheyWereMadeFrom) {
  CNQLogFile::SetThreshold(NQLogLevel::kDebug2);
  {
    // The joined text is gone after this statement, yet the name is needed for the record inside
    // and again at leave.
    CLogBase<CReturnValue<long>> built(std::string("CTest::") + "Built", 3, false, 1);
    CLogBase<CReturnValue<void>> literal("CTest::Literal", 3, false);
    built.LogInfo("inside");
  }
  // Scopes are destroyed in reverse order, so Literal leaves before Built.
  const std::vector<std::string> expected = {
      "DBG2  [3] CTest::Built: enter",   "DBG2  [3] CTest::Literal: enter",
      "INFO  [3] CTest::Built: inside",  "DBG2  [3] CTest::Literal: leave",
      "DBG2  [3] CTest::Built: leave, result 1",
  };
  EXPECT_EQ(Lines(), expected);
}

// What IsEnabled says follows every change of the file and the threshold: the levels up to the
// threshold while a file is open, none while it is closed or after an Open that failed.
TEST_F(LogFileTest, EnabledLevelsFollowTheFileAndTheThreshold) {
  // Gives one character per level in the order listed, so "-yyy--" means Error, Warning and Info
  // are enabled. Off is never enabled as a level of its own.
  const auto enabled = [] {
    std::string levels;
    for (NQLogLevel level : {NQLogLevel::kOff, NQLogLevel::kError, NQLogLevel::kWarning,
                             NQLogLevel::kInfo, NQLogLevel::kDebug0, NQLogLevel::kDebug2})
      levels += CNQLogFile::IsEnabled(level) ? 'y' : '-';
    return levels;
  };
  // Each step works on the state left by the one before, so their order matters. The last one
  // fails to open while a good file is open, and that file must no longer count.
  struct Step {
    const char* what;
    std::function<void()> change;
    const char* levels;
  } steps[] = {
      {"opened at Info", [] {}, "-yyy--"},
      {"threshold Debug2", [] { CNQLogFile::SetThreshold(NQLogLevel::kDebug2); }, "-yyyyy"},
      {"threshold Off", [] { CNQLogFile::SetThreshold(NQLogLevel::kOff); }, "------"},
      {"threshold Warning", [] { CNQLogFile::SetThreshold(NQLogLevel::kWarning); }, "-yy---"},
      {"closed", [] { CNQLogFile::Close(); }, "------"},
      {"threshold Debug0 while closed", [] { CNQLogFile::SetThreshold(NQLogLevel::kDebug0); },
       "------"},
      {"reopened at Debug0", [this] { CNQLogFile::Open(path_, NQLogLevel::kDebug0); }, "-yyyy-"},
      {"an Open that failed",
       [] { CNQLogFile::Open(::testing::TempDir() + "no/such/dir/x.log", NQLogLevel::kDebug2); },
       "------"},
  };
  for (const Step& step : steps) {
    step.change();
    EXPECT_EQ(enabled(), step.levels) << step.what;
  }
}

TEST(ParseLogLevel, NamesAndNumbers) {
  struct Case {
    const char* text;
    bool ok;
    NQLogLevel level;
  } cases[] = {{"error", true, NQLogLevel::kError},   {"Warning", true, NQLogLevel::kWarning},
               {"INFO", true, NQLogLevel::kInfo},     {"debug", true, NQLogLevel::kDebug0},
               {"debug2", true, NQLogLevel::kDebug2}, {"0", true, NQLogLevel::kOff},
               {"5", true, NQLogLevel::kDebug1},      {"7", false, NQLogLevel::kInfo},
               {"", false, NQLogLevel::kInfo},        {"verbose", false, NQLogLevel::kInfo}};
  for (const Case& c : cases) {
    // Refused texts such as "7" or "verbose" must leave level at kInfo, the value it starts with
    // here. Names are accepted in any case, and numbers count from 0 for Off, so 5 is Debug1.
    NQLogLevel level = NQLogLevel::kInfo;
    EXPECT_EQ(ParseLogLevel(c.text, level), c.ok) << c.text;
    EXPECT_EQ(level, c.level) << c.text;
  }
}

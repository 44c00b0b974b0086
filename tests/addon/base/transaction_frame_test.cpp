#include "addon/base/transaction_frame.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "addon/base/scratch_log.h"
#include "framework/business_object.h"
#include "framework/log.h"
#include "framework/persistence_exception.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "platform/com_error.h"

namespace {

class TransactionFrameTest : public ::testing::Test {
 protected:
  TransactionFrameTest()
      : company_(QELtvbsCOM::ICompany::Create(log_.Folder().File("frame.db"),
                                              QELtvbsCOM::CompanySettings{}, "manager")),
        object_(company_),
        other_(company_) {
    Query("CREATE TABLE T (v INTEGER)");
  }

  void Query(const std::string& sql) { QELtvbsCOM::IRecordset(company_).DoQuery(sql); }
  void Insert(int value) { Query("INSERT INTO T VALUES (" + std::to_string(value) + ")"); }
  std::string Stored() {
    QELtvbsCOM::IRecordset rows(company_);
    rows.DoQuery("SELECT v FROM T ORDER BY v");
    std::string values;
    for (; !rows.EoF(); rows.MoveNext()) values += rows.FieldValue(0).ToString() + ";";
    return values;
  }
  std::string Log() const { return log_.Text(); }

  base_test::ScratchLog log_;
  QELtvbsCOM::ICompanyPtr company_;
  Persistence::CNQBusinessObject object_;
  Persistence::CNQBusinessObject other_;
  CLogBase<CReturnValue<void>> scope_{"FrameTest", 0, false};
};

// One write: a row inserted, then the step's end. The frame decides what stays, what the write
// gives and what is logged; an exception that no mapping takes leaves the write after the
// rollback.
TEST_F(TransactionFrameTest, CommitsRollsBackAndMapsWhatTheStepsThrow) {
  const KXTransactionFrame texts{.committed = "done", .rolledBack = "undone"};
  const auto with = [&](KXErrorMapping mapping, bool failsUnlessOk = false) {
    KXTransactionFrame frame = texts;
    frame.mapError = std::move(mapping);
    frame.failsUnlessOk = failsUnlessOk;
    return frame;
  };
  struct Case {
    const char* name;
    KXTransactionFrame frame;
    std::function<HRESULT()> end;
    HRESULT result;
    const char* stored;
    const char* logged;
    bool escapes = false;
  };
  const std::vector<Case> cases = {
      {"ok", texts, [] { return S_OK; }, S_OK, "1;", "done"},
      {"positive commits", texts, [] { return S_FALSE; }, S_OK, "1;", "done"},
      {"positive fails when only S_OK passes", with({}, true), [] { return S_FALSE; }, S_FALSE, "",
       "undone"},
      {"negative", texts, [] { return E_ABORT; }, E_ABORT, "", "undone"},
      {"host error", with(KXMapDataErrors), []() -> HRESULT { throw _com_error(E_NOTIMPL, "x"); },
       E_NOTIMPL, "", "COM error: "},
      {"host error without a failure code", with(KXMapDataErrors),
       []() -> HRESULT { throw _com_error(S_FALSE); }, E_FAIL, "", "COM error: "},
      {"persistence error", with(KXMapDataErrors),
       []() -> HRESULT { throw Persistence::CNQPersistenceException(E_INVALIDARG, "bad row"); },
       E_INVALIDARG, "", "PersistenceException: "},
      {"other error passes the data mapping", with(KXMapDataErrors),
       []() -> HRESULT { throw std::runtime_error("x"); }, S_OK, "", "", true},
      {"no mapping", texts, []() -> HRESULT { throw _com_error(E_NOTIMPL); }, S_OK, "", "", true},
      {"any error", with(KXMapAnyError("Caught it!")),
       []() -> HRESULT { throw std::runtime_error("x"); }, E_FAIL, "", "Caught it!"},
      {"any error to E_FAIL", with(KXMapErrorsToFail),
       []() -> HRESULT { throw std::runtime_error("x"); }, E_FAIL, "", "Unexpected error!"},
      {"host error to E_FAIL", with(KXMapErrorsToFail),
       []() -> HRESULT { throw _com_error(E_NOTIMPL, "x"); }, E_FAIL, "", "COM error: ErrNo="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Query("DELETE FROM T");
    const std::size_t logged = Log().size();
    const auto write = [&] {
      return KXInTransaction(object_, scope_, c.frame, [&] {
        Insert(1);
        return c.end();
      });
    };
    if (c.escapes) {
      EXPECT_ANY_THROW(write());
    } else {
      EXPECT_EQ(write(), c.result);
    }
    EXPECT_EQ(Stored(), c.stored);
    EXPECT_NE(Log().find(c.logged, logged), std::string::npos) << Log().substr(logged);
    EXPECT_FALSE(object_.IsInTransaction());
    EXPECT_FALSE(company_->InTransaction());
  }
}

// A nested frame ends only its own level: its failure undoes its savepoint and the outer write
// commits the rest; the outer frame's failure undoes everything, the committed inner write too.
TEST_F(TransactionFrameTest, NestedFramesLeaveTheDecisionToTheOutermost) {
  struct Case {
    const char* name;
    Persistence::CNQBusinessObject* inner;
    HRESULT innerEnd;
    HRESULT outerEnd;
    const char* stored;
  };
  const std::vector<Case> cases = {
      {"inner fails", &other_, E_FAIL, S_OK, "1;"},
      {"inner of the same object fails", &object_, E_FAIL, S_OK, "1;"},
      {"outer fails", &other_, S_OK, E_FAIL, ""},
      {"both commit", &object_, S_OK, S_OK, "1;2;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Query("DELETE FROM T");
    HRESULT inner = S_OK;
    const HRESULT outer = KXInTransaction(object_, scope_, {}, [&] {
      Insert(1);
      inner = KXInTransaction(*c.inner, scope_, {}, [&] {
        Insert(2);
        return c.innerEnd;
      });
      EXPECT_TRUE(object_.IsInTransaction());
      return c.outerEnd;
    });
    EXPECT_EQ(inner, c.innerEnd);
    EXPECT_EQ(outer, c.outerEnd);
    EXPECT_EQ(Stored(), c.stored);
    EXPECT_FALSE(company_->InTransaction());
  }
}

// A nested level stores nothing before the outermost COMMIT: its committed text is logged once
// that COMMIT returned, and never when the transaction is rolled back or its commit refused.
TEST_F(TransactionFrameTest, ANestedCommitIsLoggedOnlyOnceTheTransactionCommitted) {
  const KXTransactionFrame inner{.committed = "inner COMMIT"};
  struct Case {
    const char* name;
    HRESULT middleEnd;  // a level between the outer and the inner one
    HRESULT outerEnd;
    bool refuseCommit;  // the database refuses the outermost COMMIT
    bool logged;
  };
  const std::vector<Case> cases = {
      {"all commit", S_OK, S_OK, false, true},
      {"the outer level rolls back", S_OK, E_FAIL, false, false},
      {"the level around it rolls back", E_FAIL, S_OK, false, false},
      {"the outermost commit is refused", S_OK, S_OK, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = Log().size();
    bool loggedInside = false;
    if (c.refuseCommit) {
      sqlite3_commit_hook(company_->Connection(), [](void*) { return 1; }, nullptr);
    }
    KXRunInTransaction(object_, scope_, {}, [&] {
      const HRESULT middle = KXInTransaction(other_, scope_, {}, [&] {
        EXPECT_EQ(KXInTransaction(object_, scope_, inner, [&] {
                    Insert(1);
                    return S_OK;
                  }),
                  S_OK);
        return c.middleEnd;
      });
      loggedInside = Log().find("inner COMMIT", before) != std::string::npos;
      return SUCCEEDED(middle) ? c.outerEnd : S_OK;
    });
    sqlite3_commit_hook(company_->Connection(), nullptr, nullptr);
    EXPECT_FALSE(loggedInside);
    const std::string log = Log().substr(before);
    EXPECT_EQ(log.find("inner COMMIT") != std::string::npos, c.logged) << log;
    EXPECT_EQ(Stored(), c.logged ? "1;" : "");
    EXPECT_FALSE(company_->InTransaction());
    Query("DELETE FROM T");
  }
  // Outside a transaction the text follows the commit at once, in the frame's scope.
  const std::size_t before = Log().size();
  EXPECT_EQ(KXInTransaction(company_, scope_, inner, [] { return S_OK; }), S_OK);
  EXPECT_NE(Log().find("FrameTest: inner COMMIT", before), std::string::npos) << Log();
}

// What the caller learns of the end: rolled back, committed, or a commit the database refused
// (which is no rollback of the frame's).
TEST_F(TransactionFrameTest, TellsHowTheWriteEnded) {
  const KXTransactionFrame frame{.commitFailed = "commit refused: %d"};
  KXTransactionResult result = KXRunInTransaction(object_, scope_, frame, [] { return E_FAIL; });
  EXPECT_EQ(result.end, KXTransactionEnd::kRolledBack);
  result = KXRunInTransaction(object_, scope_, frame, [] { return S_OK; });
  EXPECT_EQ(result.end, KXTransactionEnd::kCommitted);

  // The company's transaction ended underneath the frame's level: its commit is refused.
  result = KXRunInTransaction(object_, scope_, frame, [&] {
    Insert(1);
    company_->EndTransaction(QELtvbsCOM::TransactionEnd::RollBack);
    return S_OK;
  });
  EXPECT_EQ(result.end, KXTransactionEnd::kCommitRefused);
  EXPECT_TRUE(FAILED(result.result));
  EXPECT_NE(Log().find("commit refused: "), std::string::npos) << Log();
  EXPECT_EQ(Stored(), "");
  EXPECT_FALSE(object_.IsInTransaction());
}

// The company's refusals a user is told in plain words, each saying that nothing was saved;
// another error is none, and one an earlier write left is forgotten when the next write starts.
TEST_F(TransactionFrameTest, TheCompanysRefusalsInPlainWords) {
  struct Case {
    int code;
    long id;
    const char* text;
  };
  const Case cases[] = {
      {QELtvbsCOM::herrBusy, 25192,
       "The company database is busy with another user's work; nothing was saved. Try again "
       "when it has finished"},
      {QELtvbsCOM::herrReadOnly, 25193,
       "The company database is read-only: it can be read, but nothing can be saved in it; "
       "nothing was saved"},
      {QELtvbsCOM::herrSqlFailed, 0, ""},
  };
  for (const Case& c : cases) {
    company_->SetLastError(c.code, "SQLite's text");
    const auto refusal = KXReadCompanyRefusal(*company_);
    EXPECT_EQ(refusal ? refusal->id : 0, c.id) << c.code;
    EXPECT_EQ(refusal ? refusal->text : "", c.text) << c.code;
  }
  company_->SetLastError(QELtvbsCOM::herrBusy, "an earlier write's");
  const KXTransactionResult result =
      KXRunInTransaction(object_, scope_, KXTransactionFrame{}, [] { return E_FAIL; });
  EXPECT_EQ(result.end, KXTransactionEnd::kRolledBack);
  EXPECT_FALSE(KXReadCompanyRefusal(*company_));
}

// A start the database refuses (another connection holds the write lock) runs no step and
// ends no level; on the company's level the mapping reads the refusal.
TEST_F(TransactionFrameTest, ARefusedStartRunsNothing) {
  const auto other = QELtvbsCOM::ICompany::Open(log_.Folder().File("frame.db"), "other");
  sqlite3_busy_handler(
      company_->Connection(), [](void*, int) { return 0; }, nullptr);
  other->StartTransaction();
  bool ran = false;
  const auto steps = [&] {
    ran = true;
    return S_OK;
  };
  const KXTransactionFrame frame{.startFailed = "start refused: %d",
                                 .mapError = [](const CLogScope&) { return E_ABORT; }};
  const KXTransactionResult result = KXRunInTransaction(object_, scope_, frame, steps);
  EXPECT_EQ(result.end, KXTransactionEnd::kNotStarted);
  EXPECT_TRUE(FAILED(result.result));
  EXPECT_NE(Log().find("start refused: "), std::string::npos) << Log();
  // The object's error says that another user's work keeps the database, not SQLite's text.
  KXNoteCompanyError(object_, result.result);
  EXPECT_EQ(object_.GetLastErrorNumber(), 25192);
  EXPECT_EQ(object_.GetLastErrorMessage(),
            "The company database is busy with another user's work; nothing was saved. Try again "
            "when it has finished");
  EXPECT_EQ(KXInTransaction(company_, scope_, frame, steps), E_ABORT);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(object_.IsInTransaction());
  EXPECT_FALSE(company_->InTransaction());
  other->EndTransaction(QELtvbsCOM::TransactionEnd::RollBack);
}

// The company's own level: a thrown error is read by the mapping and rolls the level back.
TEST_F(TransactionFrameTest, RunsOnALevelOfTheCompany) {
  const KXTransactionFrame frame{.mapError = KXMapDataErrors};
  EXPECT_EQ(KXInTransaction(company_, scope_, frame,
                            [&] {
                              Insert(1);
                              return S_OK;
                            }),
            S_OK);
  EXPECT_EQ(KXInTransaction(company_, scope_, frame,
                            [&]() -> HRESULT {
                              Insert(2);
                              throw _com_error(E_NOTIMPL);
                            }),
            E_NOTIMPL);
  EXPECT_EQ(Stored(), "1;");
  EXPECT_FALSE(company_->InTransaction());
}

TEST_F(TransactionFrameTest, GuardMapsOrLetsThrough) {
  EXPECT_EQ(KXGuard(scope_, KXMapDataErrors, [] { return S_FALSE; }), S_FALSE);
  EXPECT_EQ(KXGuard(scope_, KXMapDataErrors, []() -> HRESULT { throw _com_error(E_NOTIMPL); }),
            E_NOTIMPL);
  EXPECT_THROW(KXGuard(scope_, {}, []() -> HRESULT { throw _com_error(E_NOTIMPL); }), _com_error);
}

}  // namespace

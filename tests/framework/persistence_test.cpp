#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/child_processes.h"
#include "framework/persistence_exception.h"
#include "framework/persistence_sql.h"
#include "framework/persistent_collection.h"
#include "framework/persistent_collection_cache.h"
#include "framework/transaction.h"
#include "host/data/sqlite_statement.h"
#include "persistence_test_family.h"

namespace {

using namespace test_family;

// A container that keeps the whole field map of the row it was filled from.
class CMapCntr : public CNQValueContainer {
 public:
  TyFieldValues values;
};

// An uncached collection over "@TST_ITEM" whose rows are read as raw field maps.
class CMapPCol : public CNQPersistentCollectionProxy {
 public:
  explicit CMapPCol(const ICompanyPtr& company) {
    Connect(company, kItemTable, true);
    SetCorrelationName("A");
    SetKeysOnly(false);
  }
  void MapToContainer(const TyFieldValues& values, CNQValueContainer& container) override {
    static_cast<CMapCntr&>(container).values = values;
  }
  void ContainerToMap(const CNQValueContainer& container, TyFieldValues& values) override {
    values = static_cast<const CMapCntr&>(container).values;
  }
  // The values of one field over every row, in the collection's order.
  std::vector<std::string> Column(const std::string& field) {
    std::vector<std::string> out;
    CMapCntr row;
    for (HRESULT hr = First(row); hr == S_OK; hr = Next(row))
      out.push_back(GetValue(row.values, field).ToString());
    return out;
  }
};

class PersistenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = TestCompanyPath(::testing::UnitTest::GetInstance()->current_test_info()->name());
    company_ = CreateTestCompany(path_);
    CreateItemTable(company_);
    CDBRecordCache::ClearAllCaches();
  }
  void TearDown() override {
    CDBRecordCache::ClearAllCaches();
    company_.reset();
    RemoveCompanyFiles(path_);
  }

  void AddItem(int key, int id, const std::string& text, bool flag = false) {
    CTstItems items(company_, key);
    items.Cntr().Key = key;
    items.Cntr().ID = id;
    items.Cntr().Text = text;
    items.Cntr().Flag = flag;
    ASSERT_EQ(items.Add(), S_OK) << company_->LastErrorText();
  }

  std::string Scalar(const std::string& sql) {
    host::data::Statement statement(*company_, sql);
    return statement.Step() ? statement.ColumnValue(0).ToString() : "<none>";
  }

  std::string path_;
  ICompanyPtr company_;
};

std::vector<int> WalkIds(CTstItems& items) {
  std::vector<int> ids;
  for (HRESULT hr = items.First(); hr == S_OK; hr = items.Next()) ids.push_back(items.Cntr().ID);
  return ids;
}

TEST_F(PersistenceTest, AddStoresEveryMemberAndGotoReadsItBack) {
  CTstItems writer(company_, 1);
  CTstItemCntr item;
  item.Key = 1;
  item.ID = 7;
  item.Text = "O'Brien \"x\"; DROP TABLE";
  item.Date = CNQDateTime(2024, 2, 29);
  item.Amount = CNQCurrency("1234.567891");
  item.Flag = true;
  writer.SetData(item);
  ASSERT_EQ(writer.Add(), S_OK);

  CTstItems reader(company_, 1);
  ASSERT_EQ(reader.Goto(7), S_OK);
  const CTstItemCntr& read = reader.Cntr();
  EXPECT_EQ(read.Key, 1);
  EXPECT_EQ(read.Text, item.Text);
  EXPECT_EQ(read.Date, item.Date);
  EXPECT_EQ(read.Amount, item.Amount);
  EXPECT_TRUE(read.Flag);
  EXPECT_EQ(Scalar("SELECT U_Date || '/' || U_Flag FROM \"@TST_ITEM\""), "20240229/Y");
  EXPECT_FALSE(company_->InTransaction());
}

TEST_F(PersistenceTest, CodesAreZeroPaddedNumbersInCreationOrder) {
  AddItem(1, 5, "a");
  AddItem(1, 3, "b");
  {
    // A code that is no number does not stop the numbering.
    host::data::Statement raw(
        *company_,
        "INSERT INTO \"@TST_ITEM\" (Code, Name, U_Key, U_ID) VALUES ('ABC', 'ABC', 9, 9)");
    raw.Run();
  }
  AddItem(1, 9, "c");
  EXPECT_EQ(Scalar("SELECT group_concat(Code || '=' || Name || ':' || U_ID, ' ') FROM "
                   "(SELECT * FROM \"@TST_ITEM\" WHERE U_Key = 1 ORDER BY Code)"),
            "00000000=00000000:5 00000001=00000001:3 00000002=00000002:9");
}

// Two processes adding rows to one table at the same time, inside transactions of their own
// and without one, each get a Code nobody else has and every row is stored.
TEST_F(PersistenceTest, TwoProcessesAddingRowsGetDistinctCodes) {
  constexpr int kRows = 150;
  const std::vector<int> codes = test_support::RunInChildProcesses(2, [&](int child) {
    const ICompanyPtr company = QELtvbsCOM::ICompany::Open(path_, "manager");
    CTstItems items(company, child + 1);
    int failures = 0;
    for (int id = 0; id < kRows; ++id) {
      items.Cntr().Clear();
      items.Cntr().Key = child + 1;
      items.Cntr().ID = id;
      try {
        if (id % 3 == 0) {
          failures += items.Add() != S_OK;
        } else if (id % 3 == 1) {
          items.PCol().Add(items.Cntr());  // no transaction around it
        } else {
          // A block of three rows, no transaction around it either.
          std::vector<CTstItemCntr> block(3, items.Cntr());
          for (int k = 0; k < 3; ++k) block[k].ID = kRows * (k + 1) + id;
          items.PCol().AddRows(3,
                               [&](std::size_t k) -> const CNQValueContainer& { return block[k]; });
        }
      } catch (const CNQPersistenceException&) {
        ++failures;
      }
    }
    return failures == 0 ? 0 : 1;
  });
  EXPECT_EQ(codes, (std::vector<int>{0, 0}));
  const int rows = 2 * (kRows + 2 * (kRows / 3));
  EXPECT_EQ(Scalar("SELECT count(*) || '/' || count(DISTINCT Code) FROM \"@TST_ITEM\""),
            std::to_string(rows) + "/" + std::to_string(rows));
}

TEST_F(PersistenceTest, GotoOfMissingKeyFailsAndLeavesAClearedContainer) {
  AddItem(1, 1, "one");
  CTstItems items(company_, 1);
  ASSERT_EQ(items.Goto(1), S_OK);
  items.Cntr().Date = CNQDateTime(2020, 1, 1);
  items.Cntr().Amount = CNQCurrency(5);
  EXPECT_EQ(items.Goto(42), E_FAIL);
  const CTstItemCntr& item = items.Cntr();
  EXPECT_EQ(item.Key, 1);
  EXPECT_EQ(item.ID, 0);
  EXPECT_EQ(item.Text, "");
  EXPECT_TRUE(item.Date.IsNull());
  EXPECT_TRUE(item.Amount.IsZero());
  EXPECT_FALSE(item.Flag);
}

TEST_F(PersistenceTest, AddOfAnExistingKeyReturnsTheErrorCodeAndStoresNothing) {
  AddItem(1, 1, "first");
  CTstItems items(company_, 1);
  items.Cntr().ID = 1;
  items.Cntr().Text = "second";
  EXPECT_EQ(items.Add(), NQ_E_DUPLICATEKEY);
  EXPECT_EQ(items.Cntr().Text, "second");  // the caller's values stay
  EXPECT_EQ(Scalar("SELECT count(*) || ':' || U_Text FROM \"@TST_ITEM\""), "1:first");
  EXPECT_FALSE(company_->InTransaction());

  // The collection itself throws the persistence exception.
  CTstItemCntr duplicate;
  duplicate.ID = 1;
  try {
    items.PCol().Add(duplicate);
    FAIL() << "no exception";
  } catch (const CNQPersistenceException& error) {
    EXPECT_EQ(error.GetErrorCode(), NQ_E_DUPLICATEKEY);
    EXPECT_NE(error.GetErrorString().find("UNIQUE"), std::string::npos) << error.GetErrorString();
  }
}

TEST_F(PersistenceTest, UpperCaseFieldMapFillsEveryMember) {
  CTstItemPCol collection(company_, 1);
  const TyFieldValues upper = {
      {"U_KEY", _variant_t(2)},
      {"U_ID", _variant_t(5)},
      {"U_TEXT", _variant_t("abc")},
      {"U_DATE", _variant_t::FromDate(CNQDateTime(2023, 5, 1).GetOleDate())},
      {"U_AMOUNT", _variant_t(1.25)},
      {"U_FLAG", _variant_t("Y")},
  };
  CTstItemCntr item;
  collection.MapToContainer(upper, item);
  EXPECT_EQ(item.Key, 2);
  EXPECT_EQ(item.ID, 5);
  EXPECT_EQ(item.Text, "abc");
  EXPECT_EQ(item.Date, CNQDateTime(2023, 5, 1));
  EXPECT_EQ(item.Amount, CNQCurrency("1.25"));
  EXPECT_TRUE(item.Flag);
  // A name in neither form reads as the integer 0; the exact name wins over the upper case.
  EXPECT_EQ(collection.GetValue(upper, "U_Missing"), _variant_t(0));
  EXPECT_EQ(collection.GetValue({{"U_Id", _variant_t(1)}, {"U_ID", _variant_t(2)}}, "U_Id"),
            _variant_t(1));
}

// A field list reads a row's values in place: the entry of the map itself (exact name first,
// then upper case), and a lasting integer 0 for a name the map lacks.
TEST_F(PersistenceTest, ValueOfIsTheMapsOwnEntry) {
  const TyFieldValues values = {{"U_Id", _variant_t(1)}, {"U_ID", _variant_t(2)},
                                {"U_TEXT", _variant_t("abc")}};
  EXPECT_EQ(&CNQPersistentCollection::ValueOf(values, "U_Id"), &values.at("U_Id"));
  EXPECT_EQ(&CNQPersistentCollection::ValueOf(values, "U_Text"), &values.at("U_TEXT"));
  const _variant_t& absent = CNQPersistentCollection::ValueOf(values, "U_Missing");
  EXPECT_EQ(absent, _variant_t(0));
  EXPECT_EQ(absent.vt(), VT_I4);
  EXPECT_EQ(&CNQPersistentCollection::ValueOf({}, "U_Other"), &absent);
}

TEST_F(PersistenceTest, NullDateIsWrittenAsDateValueZeroAndStoredAsNull) {
  CTstItems items(company_, 1);
  items.Cntr().ID = 3;
  TyFieldValues map;
  items.PCol().ContainerToMap(items.Cntr(), map);
  EXPECT_EQ(map["U_Date"].vt(), VT_DATE);
  EXPECT_EQ(map["U_Date"].ToDate(), 0.0);
  ASSERT_EQ(items.Add(), S_OK);
  EXPECT_EQ(Scalar("SELECT U_Date IS NULL FROM \"@TST_ITEM\""), "1");
  ASSERT_EQ(items.Goto(3), S_OK);
  EXPECT_TRUE(items.Cntr().Date.IsNull());
}

TEST_F(PersistenceTest, RowsComeInKeyOrderUnlessSortFieldsSayOtherwise) {
  AddItem(1, 30, "b");
  AddItem(1, 10, "c");
  AddItem(1, 20, "a");
  CTstItems items(company_, 1);
  EXPECT_EQ(WalkIds(items), (std::vector<int>{10, 20, 30}));

  CMapPCol sorted(company_);
  sorted.SetSortFields("U_Text", nqSortDescending);
  sorted.Load({"U_Key", "U_ID"}, nullptr);
  EXPECT_EQ(sorted.Column("U_Text"), (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(PersistenceTest, NavigationReportsBothEnds) {
  CTstItems empty(company_, 1);
  EXPECT_EQ(empty.First(), S_FALSE);
  EXPECT_TRUE(empty.EoF());
  EXPECT_TRUE(empty.BoF());

  AddItem(1, 1, "one");
  AddItem(1, 2, "two");
  CTstItems items(company_, 1);
  EXPECT_EQ(items.getPCol()->GetRecordCount(), 2);
  ASSERT_EQ(items.First(), S_OK);
  EXPECT_FALSE(items.BoF());
  EXPECT_EQ(items.Previous(), S_FALSE);
  EXPECT_TRUE(items.BoF());
  EXPECT_EQ(items.Next(), S_OK);
  EXPECT_EQ(items.Cntr().ID, 1);
  EXPECT_EQ(items.Next(), S_OK);
  EXPECT_EQ(items.Cntr().ID, 2);
  EXPECT_EQ(items.Next(), S_FALSE);
  EXPECT_TRUE(items.EoF());
  EXPECT_EQ(items.Cntr().ID, 2);  // a move past the end leaves the container
  EXPECT_EQ(items.Previous(), S_OK);
  EXPECT_EQ(items.Cntr().ID, 2);
  EXPECT_EQ(items.Last(), S_OK);
  EXPECT_EQ(items.Cntr().ID, 2);
  EXPECT_FALSE(items.EoF());
}

TEST_F(PersistenceTest, CollectionHoldsOnlyItsScope) {
  AddItem(1, 10, "type one");
  AddItem(2, 10, "type two");
  CTstItems one(company_, 1);
  CTstItems two(company_, 2);
  EXPECT_EQ(one.getPCol()->GetRecordCount(), 1);
  ASSERT_EQ(two.Goto(10), S_OK);
  EXPECT_EQ(two.Cntr().Text, "type two");
  EXPECT_TRUE(two.PCol().ExistsInCache(two.PCol().KeyOf(10)));
  EXPECT_FALSE(two.PCol().Exists({{"U_Text", _variant_t("type one")}}));  // non-key field map
  EXPECT_TRUE(one.PCol().Exists({{"U_Text", _variant_t("type one")}}));
}

TEST_F(PersistenceTest, ConditionsWithBracketsRelationshipsAndOperations) {
  AddItem(1, 1, "a");
  AddItem(1, 2, "b", true);
  AddItem(1, 3, "c");
  AddItem(2, 4, "a", true);

  struct Case {
    const char* name;
    std::function<void(CConditions&)> build;
    std::vector<std::string> ids;
  };
  const std::vector<Case> cases = {
      {"key and (text or flag)",
       [](CConditions& c) {
         c.Add();
         c.PutAlias("U_Key");
         c.PutCondVal(_variant_t(1));
         c.Add();
         c.PutAlias("U_Text");
         c.PutComparedAlias("VT_BSTR");
         c.PutCondVal("a");
         c.PutBracketOpenNum(1);
         c.PutRelationship(nqRelAnd);
         c.Add();
         c.PutAlias("U_Flag");
         c.PutComparedAlias("VT_BSTR");
         c.PutCondVal("Y");
         c.PutBracketCloseNum(1);
         c.PutRelationship(nqRelOr);
       },
       {"1", "2"}},
      {"(text) or (text)",
       [](CConditions& c) {
         for (const char* text : {"b", "c"}) {
           c.Add();
           c.PutAlias("U_Text");
           c.PutCondVal(text);
           c.PutBracketOpenNum(1);
           c.PutBracketCloseNum(1);
           c.PutRelationship(nqRelOr);
         }
       },
       {"2", "3"}},
      {"not equal",
       [](CConditions& c) {
         c.Add();
         c.PutAlias("U_Text");
         c.PutOperation(nqCondNotEqual);
         c.PutCondVal("a");
       },
       {"2", "3"}},
      {"greater and less",
       [](CConditions& c) {
         c.Add();
         c.PutAlias("U_ID");
         c.PutOperation(nqCondGreater);
         c.PutCondVal(_variant_t(1));
         c.Add();
         c.PutAlias("U_ID");
         c.PutOperation(nqCondLess);
         c.PutCondVal(_variant_t(4));
       },
       {"2", "3"}},
      {"quote in a value",
       [](CConditions& c) {
         c.Add();
         c.PutAlias("U_Text");
         c.PutCondVal("a' OR '1'='1");
       },
       {}},
  };
  for (const Case& test : cases) {
    auto conditions = CConditions::CreateNewInstance();
    test.build(*conditions);
    CMapPCol collection(company_);
    collection.Load({"U_Key", "U_ID"}, conditions.get());
    CConditions::Remove(conditions);
    EXPECT_EQ(collection.Column("U_ID"), test.ids) << test.name;
  }

  auto unbalanced = CConditions::CreateNewInstance();
  unbalanced->Add();
  unbalanced->PutAlias("U_ID");
  unbalanced->PutBracketOpenNum(1);
  CMapPCol collection(company_);
  try {
    collection.Load({"U_ID"}, unbalanced.get());
    FAIL() << "no exception";
  } catch (const CNQPersistenceException& error) {
    EXPECT_EQ(error.GetErrorCode(), NQ_E_INVALIDDEFINITION);
  }
}

TEST_F(PersistenceTest, LinkTableLeftJoinKeepsRowsWithoutTextInnerJoinDropsThem) {
  using QELtvbsCOM::UserFieldType;
  QELtvbsCOM::IUserTableDefinition table(company_);
  table.TableName = "TST_ITEM1";
  ASSERT_EQ(table.Add(), 0);
  AddField(company_, "@TST_ITEM1", "ID", UserFieldType::INT);
  AddField(company_, "@TST_ITEM1", "Lang", UserFieldType::CHAR, 4);
  AddField(company_, "@TST_ITEM1", "Desc", UserFieldType::CHAR, 40);
  company_->Execute(
      "INSERT INTO \"@TST_ITEM1\" VALUES ('1', '1', 1, 'EN', 'English'), ('2', '2', 1, 'DE', "
      "'Deutsch')");
  AddItem(1, 1, "with text");
  AddItem(1, 2, "without text");

  for (const int mode : {nqJoinLeft, nqJoinInner}) {
    CMapPCol collection(company_);
    CNQLinkTableCriteria link("@TST_ITEM1", "T", mode, true);
    link.AddLinkField("U_ID", "U_ID");
    link.AddLinkFieldValue("U_Lang", _variant_t("DE"));
    link.SetFields({"U_Lang", "U_Desc"});
    collection.AddLinkTableCriteria(link);
    collection.Load({"U_Key", "U_ID"}, nullptr);
    if (mode == nqJoinLeft) {
      EXPECT_EQ(collection.Column("T.U_Desc"), (std::vector<std::string>{"Deutsch", ""}));
    } else {
      EXPECT_EQ(collection.Column("T.U_Desc"), (std::vector<std::string>{"Deutsch"}));
    }
    CMapCntr found;
    ASSERT_TRUE(collection.Find({{"U_ID", _variant_t(1)}}, found));
    EXPECT_EQ(found.values["T.U_Lang"].ToString(), "DE");
    EXPECT_EQ(found.values["U_Text"].ToString(), "with text");
  }
}

TEST_F(PersistenceTest, EmptyTextFindsNullText) {
  company_->Execute("INSERT INTO \"@TST_ITEM\" (Code, Name, U_Key, U_ID) VALUES ('X', 'X', 1, 1)");
  CMapPCol collection(company_);
  collection.Load({"U_ID"}, nullptr);
  CMapCntr row;
  EXPECT_TRUE(collection.Find({{"U_Text", _variant_t("")}}, row));
  EXPECT_TRUE(collection.Exists({{"U_Text", _variant_t("")}}));
  EXPECT_FALSE(collection.Exists({{"U_Text", _variant_t(" x")}}));
}

TEST_F(PersistenceTest, UpdateRemoveAndRemoveRange) {
  AddItem(1, 1, "one");
  AddItem(1, 2, "two");
  AddItem(2, 3, "three");

  CTstItems items(company_, 1);
  ASSERT_EQ(items.Goto(2), S_OK);
  items.Cntr().Text = "changed";
  EXPECT_EQ(items.Update(), S_OK);
  EXPECT_EQ(items.Cntr().Text, "changed");
  EXPECT_EQ(Scalar("SELECT Code FROM \"@TST_ITEM\" WHERE U_ID = 2"), "00000001");  // Code kept

  items.Cntr().ID = 99;
  EXPECT_EQ(items.Update(), NQ_E_RECORDNOTFOUND);
  EXPECT_EQ(items.Delete(), E_FAIL);
  ASSERT_EQ(items.Goto(1), S_OK);
  EXPECT_EQ(items.Delete(), S_OK);
  EXPECT_EQ(Scalar("SELECT group_concat(U_ID) FROM \"@TST_ITEM\""), "2,3");

  EXPECT_EQ(items.PCol().RemoveByFieldValues({{"U_Key", _variant_t(1)}}), 1);
  EXPECT_EQ(items.PCol().RemoveRange({{"U_Key", _variant_t(1)}}), 0);
  EXPECT_EQ(Scalar("SELECT group_concat(U_ID) FROM \"@TST_ITEM\""), "3");
  EXPECT_THROW(items.PCol().RemoveRange(TyFieldValues{}), CNQPersistenceException);
  EXPECT_THROW(items.PCol().RemoveRange(TyFieldConditions{}), CNQPersistenceException);
}

// Update and Remove act on exactly one row: a partial key that matches several rows changes
// none of them, and the outer transaction goes on with its earlier work.
TEST_F(PersistenceTest, UpdateAndRemoveOfAKeyMatchingSeveralRowsChangeNothing) {
  AddItem(1, 1, "one");
  AddItem(1, 2, "two");
  CTstItems items(company_, 1);
  CMapPCol collection(company_);
  CMapCntr changed;
  changed.values = {{"U_Text", _variant_t("changed")}};
  const TyFieldValues partial = {{"U_Key", _variant_t(1)}};
  ASSERT_EQ(items.TransactionStart(), S_OK);
  AddItem(1, 3, "three");
  try {
    collection.Update(partial, changed);
    ADD_FAILURE() << "Update of two rows succeeded";
  } catch (const CNQPersistenceException& error) {
    EXPECT_EQ(error.GetErrorCode(), NQ_E_AMBIGUOUSKEY);
  }
  try {
    collection.Remove(partial);
    ADD_FAILURE() << "Remove of three rows succeeded";
  } catch (const CNQPersistenceException& error) {
    EXPECT_EQ(error.GetErrorCode(), NQ_E_AMBIGUOUSKEY);
  }
  EXPECT_THROW(collection.Remove({{"U_Key", _variant_t(7)}}), CNQPersistenceException);
  ASSERT_EQ(items.TransactionCommit(), S_OK);
  EXPECT_EQ(Scalar("SELECT group_concat(U_ID || U_Text) FROM \"@TST_ITEM\""), "1one,2two,3three");
  EXPECT_EQ(items.PCol().RemoveRange(partial), 3);  // the many-row operation
}

// The comparisons of a list keep the caller's order, whatever the fields' names.
TEST_F(PersistenceTest, FieldConditionListsKeepTheCallersOrder) {
  AddItem(1, 1, "one");
  AddItem(1, 2, "two");
  AddItem(2, 3, "three");
  CTstItems items(company_, 1);
  const TyFieldConditions list = {{"U_Text", nqCondNotEqual, _variant_t("two")},
                                  {"U_ID", nqCondLess, _variant_t(3)}};
  const auto conditions = items.PCol().GetConditionsFromKeyFields(list);
  ASSERT_EQ(conditions->GetCount(), 2);
  EXPECT_EQ(conditions->Item(0).GetAlias(), "U_Text");
  EXPECT_EQ(conditions->Item(0).GetOperation(), nqCondNotEqual);
  EXPECT_EQ(conditions->Item(1).GetOperation(), nqCondLess);
  EXPECT_EQ(items.PCol().RemoveRange(list), 1);
  EXPECT_EQ(Scalar("SELECT group_concat(U_ID) FROM \"@TST_ITEM\""), "2,3");
}

// Codes come from a high-water mark kept in the database: the Code of a deleted row is never
// handed out again, on this connection or another one.
TEST_F(PersistenceTest, TheCodeOfADeletedRowIsNeverHandedOutAgain) {
  AddItem(1, 1, "one");
  AddItem(1, 2, "two");
  CTstItems items(company_, 1);
  ASSERT_EQ(items.Goto(2), S_OK);
  ASSERT_EQ(items.Delete(), S_OK);
  AddItem(1, 3, "three");
  const ICompanyPtr other = QELtvbsCOM::ICompany::Open(path_, "manager");
  ASSERT_EQ(items.Goto(3), S_OK);
  ASSERT_EQ(items.Delete(), S_OK);
  CTstItems elsewhere(other, 1);
  elsewhere.Cntr().ID = 4;
  ASSERT_EQ(elsewhere.Add(), S_OK);
  EXPECT_EQ(Scalar("SELECT group_concat(Code || ':' || U_ID, ' ') FROM "
                   "(SELECT * FROM \"@TST_ITEM\" ORDER BY Code)"),
            "00000000:1 00000003:4");
}

// Inside one transaction the next Code follows the last one handed out only while no row of
// the table was written otherwise: a row inserted or renumbered by other means, a rolled-back
// add, a deleted row and a second collection all count.
TEST_F(PersistenceTest, CodesInOneTransactionFollowEveryOtherWrite) {
  const auto add = [](CTstItems& items, int id) {
    items.Cntr().Clear();
    items.Cntr().Key = 1;
    items.Cntr().ID = id;
    return items.Add();
  };
  const auto raw = [this](const std::string& sql) { host::data::Statement(*company_, sql).Run(); };
  {
    auto transaction = CNQTransactionManager::Start(company_);
    CTstItems items(company_, 1);
    CTstItems second(company_, 1);
    ASSERT_EQ(add(items, 1), S_OK);
    ASSERT_EQ(add(items, 2), S_OK);
    raw("INSERT INTO \"@TST_ITEM\" (Code, Name, U_Key, U_ID) VALUES ('00000007', 'x', 1, 3)");
    ASSERT_EQ(add(items, 4), S_OK);
    EXPECT_NE(add(items, 4), S_OK);  // the key exists: rolled back
    ASSERT_EQ(add(items, 5), S_OK);
    raw("DELETE FROM \"@TST_ITEM\" WHERE U_ID = 5");
    ASSERT_EQ(add(items, 6), S_OK);
    ASSERT_EQ(add(second, 7), S_OK);
    ASSERT_EQ(add(items, 8), S_OK);
    raw("UPDATE \"@TST_ITEM\" SET Code = '00000020' WHERE U_ID = 8");
    ASSERT_EQ(add(items, 9), S_OK);
    ASSERT_EQ(transaction->Commit(), S_OK);
  }
  EXPECT_EQ(Scalar("SELECT group_concat(Code || ':' || U_ID, ' ') FROM "
                   "(SELECT * FROM \"@TST_ITEM\" ORDER BY Code)"),
            "00000000:1 00000001:2 00000007:3 00000008:4 00000010:6 00000011:7 00000020:8 "
            "00000021:9");
  {
    // Nothing of a rolled-back transaction stays, the mark neither.
    auto transaction = CNQTransactionManager::Start(company_);
    CTstItems items(company_, 1);
    ASSERT_EQ(add(items, 10), S_OK);
    ASSERT_EQ(transaction->Rollback(), S_OK);
    ASSERT_EQ(add(items, 11), S_OK);
  }
  EXPECT_EQ(Scalar("SELECT Code FROM \"@TST_ITEM\" WHERE U_ID = 11"), "00000022");
}

// AddRows draws the Codes of its rows as one block and writes the mark once; a row that fails
// takes the block back with it (the mark too), and the caller's transaction goes on.
TEST_F(PersistenceTest, AddRowsStoresABlockOfCodesOrNothing) {
  const auto items = [](std::initializer_list<int> ids) {
    std::vector<CTstItemCntr> rows;
    for (const int id : ids) {
      rows.emplace_back().ID = id;
      rows.back().Text = "item " + std::to_string(id);
    }
    return rows;
  };
  const auto add_rows = [](CTstItems& to, const std::vector<CTstItemCntr>& rows) {
    return to.PCol().AddRows(rows.size(),
                             [&](std::size_t i) -> const CNQValueContainer& { return rows[i]; });
  };
  const std::string stored =
      "SELECT group_concat(Code || '=' || Name || ':' || U_ID || ':' || U_Text, ' ') FROM "
      "(SELECT * FROM \"@TST_ITEM\" ORDER BY Code)";
  const std::string mark = "SELECT LastCode FROM \"@NQCODEMARK\" WHERE TableName = '@TST_ITEM'";
  AddItem(1, 1, "item 1");
  CTstItems writer(company_, 1);
  ASSERT_EQ(add_rows(writer, items({2, 3, 4})), S_OK);
  EXPECT_EQ(Scalar(stored),
            "00000000=00000000:1:item 1 00000001=00000001:2:item 2 00000002=00000002:3:item 3 "
            "00000003=00000003:4:item 4");
  EXPECT_EQ(Scalar(mark), "3");
  {
    auto transaction = CNQTransactionManager::Start(company_);
    try {
      add_rows(writer, items({5, 2, 6}));
      ADD_FAILURE() << "a row of an existing key was added";
    } catch (const CNQPersistenceException& error) {
      EXPECT_EQ(error.GetErrorCode(), NQ_E_DUPLICATEKEY);
    }
    EXPECT_TRUE(company_->InTransaction());
    ASSERT_EQ(add_rows(writer, items({7})), S_OK);
    ASSERT_EQ(transaction->Commit(), S_OK);
  }
  EXPECT_EQ(
      Scalar("SELECT group_concat(Code || ':' || U_ID, ' ') FROM \"@TST_ITEM\" WHERE U_ID > 4"),
      "00000004:7");
  // The highest rows deleted: their Codes never come again, nor within one transaction.
  ASSERT_EQ(writer.PCol().RemoveRange({{"U_ID", nqCondGreater, _variant_t(3)}}), 2);
  {
    auto transaction = CNQTransactionManager::Start(company_);
    ASSERT_EQ(add_rows(writer, items({8, 9})), S_OK);
    ASSERT_EQ(writer.PCol().RemoveRange({{"U_ID", nqCondGreater, _variant_t(8)}}), 1);
    ASSERT_EQ(add_rows(writer, items({10, 11})), S_OK);
    ASSERT_EQ(transaction->Commit(), S_OK);
  }
  EXPECT_EQ(
      Scalar("SELECT group_concat(Code || ':' || U_ID, ' ') FROM \"@TST_ITEM\" WHERE U_ID > 4"),
      "00000005:8 00000007:10 00000008:11");
  EXPECT_EQ(Scalar(mark), "8");
  EXPECT_EQ(add_rows(writer, {}), S_OK);
}

// A transaction's marks go in with its commit, one per table: a savepoint rolled back takes
// its Codes back, a released one keeps them, and a Code deleted before the commit is neither
// handed out again here nor by another connection.
TEST_F(PersistenceTest, MarksRaisedInATransactionGoInWithItsCommit) {
  QELtvbsCOM::IUserTableDefinition second(company_);
  second.TableName = "TST_TWO";
  ASSERT_EQ(second.Add(), 0);
  const auto add = [this](int id) {
    CTstItems items(company_, 1);
    items.Cntr().Key = 1;
    items.Cntr().ID = id;
    return items.Add();
  };
  const auto draw_second = [this] {
    const auto statements = Persistence::detail::TableStatements(*company_, "@TST_TWO");
    return Persistence::detail::NextUserTableCode(*statements, "@TST_TWO");
  };
  const std::string codes =
      "SELECT group_concat(Code || ':' || U_ID, ' ') FROM (SELECT * FROM \"@TST_ITEM\" ORDER BY "
      "Code)";
  const std::string marks =
      "SELECT group_concat(TableName || '=' || LastCode, ' ') FROM (SELECT * FROM "
      "\"@NQCODEMARK\" ORDER BY TableName)";
  {
    auto transaction = CNQTransactionManager::Start(company_);
    ASSERT_EQ(add(1), S_OK);
    ASSERT_EQ(add(2), S_OK);
    {
      auto failed = CNQTransactionManager::Start(company_);
      ASSERT_EQ(add(3), S_OK);
      EXPECT_EQ(draw_second(), "00000000");
      ASSERT_EQ(failed->Rollback(), S_OK);
    }
    {
      auto kept = CNQTransactionManager::Start(company_);
      ASSERT_EQ(add(4), S_OK);
      ASSERT_EQ(add(5), S_OK);
      ASSERT_EQ(kept->Commit(), S_OK);
    }
    EXPECT_EQ(draw_second(), "00000000");
    EXPECT_EQ(draw_second(), "00000001");
    host::data::Statement(*company_, "DELETE FROM \"@TST_ITEM\" WHERE U_ID = 5").Run();
    ASSERT_EQ(transaction->Commit(), S_OK);
  }
  EXPECT_EQ(Scalar(codes), "00000000:1 00000001:2 00000002:4");
  EXPECT_EQ(Scalar(marks), "@TST_ITEM=3 @TST_TWO=1");
  const ICompanyPtr other = QELtvbsCOM::ICompany::Open(path_, "manager");
  CTstItems elsewhere(other, 1);
  elsewhere.Cntr().ID = 6;
  ASSERT_EQ(elsewhere.Add(), S_OK);
  ASSERT_EQ(add(7), S_OK);
  EXPECT_EQ(Scalar(codes), "00000000:1 00000001:2 00000002:4 00000004:6 00000005:7");
  {
    // A rolled-back transaction leaves the marks as they were.
    auto transaction = CNQTransactionManager::Start(company_);
    ASSERT_EQ(add(8), S_OK);
    EXPECT_EQ(draw_second(), "00000002");
    ASSERT_EQ(transaction->Rollback(), S_OK);
  }
  EXPECT_EQ(Scalar(marks), "@TST_ITEM=5 @TST_TWO=1");
}

// Rows that bring their own Code keep it; the others are numbered one by one, also where the
// table's highest Code is no number, and each gets its Code as Name unless it has one.
TEST_F(PersistenceTest, AddRowsKeepsGivenCodesAndNamesAndNumbersTheOthers) {
  host::data::Statement(
      *company_, "INSERT INTO \"@TST_ITEM\" (Code, Name, U_Key, U_ID) VALUES ('ZZ', 'ZZ', 1, 1)")
      .Run();
  std::vector<CMapCntr> rows(4);
  const std::vector<std::pair<std::string, std::string>> codes_and_names = {
      {"", ""}, {"X1", ""}, {"  ", "named"}, {"", ""}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].values = {{"U_Key", _variant_t(1)}, {"U_ID", _variant_t(static_cast<int>(i) + 2)}};
    if (i == 3) continue;  // neither Code nor Name in the map
    rows[i].values["Code"] = _variant_t(codes_and_names[i].first);
    rows[i].values["Name"] = _variant_t(codes_and_names[i].second);
  }
  rows[1].values["T.U_Text"] = _variant_t("a joined field is not written");
  CMapPCol collection(company_);
  ASSERT_EQ(collection.AddRows(rows.size(),
                               [&](std::size_t i) -> const CNQValueContainer& { return rows[i]; }),
            S_OK);
  EXPECT_EQ(Scalar("SELECT group_concat(Code || '=' || Name || ':' || U_ID, ' ') FROM "
                   "(SELECT * FROM \"@TST_ITEM\" ORDER BY U_ID)"),
            "ZZ=ZZ:1 00000000=00000000:2 X1=X1:3 00000001=named:4 00000002=00000002:5");
}

// Rows of one INSERT bind a value that every row repeats once, and each row's Name names its
// Code: every row is stored with its own values, whatever repeats (also in more groups of rows
// than a table keeps such statements for).
TEST_F(PersistenceTest, AddRowsStoresEachRowAsGivenWhateverValuesRepeat) {
  CTstItems writer(company_, 1);
  std::vector<CTstItemCntr> rows;
  std::vector<std::string> expected;
  for (int count = 1; count <= 12; ++count) {
    rows.assign(static_cast<std::size_t>(count), CTstItemCntr());
    for (int i = 0; i < count; ++i) {
      CTstItemCntr& row = rows[static_cast<std::size_t>(i)];
      row.ID = 100 * count + i;
      // The text repeats in all rows but the last, the date in every row of an even count,
      // the amount in every row.
      row.Text = i == count - 1 ? "last" : "same";
      row.Date = CNQDateTime(2024, 1, count % 2 == 0 ? 1 : 1 + i);
      row.Amount = CNQCurrency(7);
      expected.push_back(std::to_string(row.ID) + ":" + row.Text + ":" +
                         row.Date.GetDateAsBSTR_ISO8601() + ":7");
    }
    ASSERT_EQ(writer.PCol().AddRows(
                  rows.size(), [&](std::size_t i) -> const CNQValueContainer& { return rows[i]; }),
              S_OK);
  }
  std::string all;
  for (const std::string& row : expected) all += (all.empty() ? "" : " ") + row;
  EXPECT_EQ(Scalar("SELECT group_concat(U_ID || ':' || U_Text || ':' || substr(U_Date, 1, 4) || "
                   "'-' || substr(U_Date, 5, 2) || '-' || substr(U_Date, 7, 2) || ':' || "
                   "CAST(U_Amount AS INTEGER), ' ') FROM (SELECT * FROM \"@TST_ITEM\" ORDER BY "
                   "Code)"),
            all);
  EXPECT_EQ(Scalar("SELECT count(*) FROM \"@TST_ITEM\" WHERE Name IS NOT Code"), "0");
  EXPECT_EQ(Scalar("SELECT count(DISTINCT Code) FROM \"@TST_ITEM\""),
            std::to_string(expected.size()));
}

// A browser whose rows cannot be read keeps the failure: the move returns its code and the
// end test throws it, so the walk never ends as if the table were empty.
TEST_F(PersistenceTest, ABrowserWhoseReadFailedReportsItInsteadOfEnding) {
  AddItem(1, 1, "one");
  CTstItems items(company_, 1);
  company_->Execute("DROP TABLE \"@TST_ITEM\"");
  CDBRecordCache::ClearAllCaches();
  const HRESULT first = items.First();
  EXPECT_TRUE(FAILED(first));
  ASSERT_NE(items.GetReadFailure(), nullptr);
  EXPECT_EQ(items.GetLastErrorNumber(), first);
  EXPECT_THROW(items.EoF(), CNQPersistenceException);
  EXPECT_THROW(items.BoF(), CNQPersistenceException);
}

// A field the table does not have is an error, never a text compared with the value (which
// would make "'U_Yaer' > 2020" true for every row and delete them all).
TEST_F(PersistenceTest, WritesNamingAFieldTheTableLacksFailAndChangeNothing) {
  AddItem(1, 1, "one");
  AddItem(1, 2, "two");
  CTstItems items(company_, 1);
  const TyFieldConditions typo = {{"U_Yaer", nqCondGreater, _variant_t(2020)}};
  EXPECT_THROW(items.PCol().RemoveRange(typo), CNQPersistenceException);
  EXPECT_THROW(
      items.PCol().RemoveRange(TyFieldConditions{{"U_Yaer", nqCondNotEqual, _variant_t("")}}),
      CNQPersistenceException);
  EXPECT_THROW(items.PCol().Remove({{"U_Yaer", _variant_t("U_Yaer")}}), CNQPersistenceException);
  ASSERT_EQ(items.Goto(1), S_OK);
  EXPECT_THROW(items.PCol().Update({{"U_Yaer", _variant_t("U_Yaer")}}, items.Cntr()),
               CNQPersistenceException);
  EXPECT_EQ(Scalar("SELECT group_concat(U_ID) FROM \"@TST_ITEM\""), "1,2");
}

TEST_F(PersistenceTest, SnapshotIsReadAgainAtFirstAfterChangesAndCacheIsShared) {
  AddItem(1, 1, "one");
  CTstItems reader(company_, 1);
  EXPECT_EQ(WalkIds(reader), (std::vector<int>{1}));
  EXPECT_EQ(CDBRecordCache::GetEntryCount(), 1u);
  CTstItems second(company_, 1);
  EXPECT_EQ(WalkIds(second), (std::vector<int>{1}));
  EXPECT_EQ(CDBRecordCache::GetEntryCount(), 1u);  // the same entry served both

  AddItem(1, 2, "two");
  EXPECT_EQ(WalkIds(reader), (std::vector<int>{1, 2}));
  CDBRecordCache::ClearAllCaches(true, false);
  EXPECT_EQ(CDBRecordCache::GetEntryCount(), 0u);
  EXPECT_EQ(WalkIds(second), (std::vector<int>{1, 2}));
}

// IsEmpty answers as a count of 0 would: from the snapshot while one is held and not asked to
// be read again, else from the collection's own scope in the database.
TEST_F(PersistenceTest, IsEmptyAgreesWithTheCountOfTheCollectionsScope) {
  AddItem(2, 1, "other scope");
  CTstItems items(company_, 1);
  EXPECT_TRUE(items.PCol().IsEmpty());
  AddItem(1, 1, "one");
  EXPECT_FALSE(items.PCol().IsEmpty());

  EXPECT_EQ(items.PCol().GetRecordCount(), 1);
  CTstItems remover(company_, 1);
  EXPECT_EQ(remover.PCol().RemoveRange(TyFieldValues{{"U_Key", _variant_t(1)}}), 1);
  EXPECT_FALSE(items.PCol().IsEmpty());  // the snapshot held, as its count
  items.Refresh();
  EXPECT_TRUE(items.PCol().IsEmpty());
  EXPECT_EQ(items.PCol().GetRecordCount(), 0);
}

// Commits of another connection (another process) make the rows and the cache entry old: the
// next First reads them again, outside and inside a transaction.
TEST_F(PersistenceTest, CommitsOfAnotherConnectionAreSeenAtTheNextFirst) {
  AddItem(1, 1, "one");
  const ICompanyPtr other = QELtvbsCOM::ICompany::Open(path_, "manager");
  CTstItems reader(company_, 1);
  EXPECT_EQ(WalkIds(reader), (std::vector<int>{1}));
  {
    CTstItems writer(other, 1);
    EXPECT_EQ(WalkIds(writer), (std::vector<int>{1}));  // its own entry, not this one's
    writer.Cntr().ID = 2;
    ASSERT_EQ(writer.Add(), S_OK);
  }
  EXPECT_EQ(WalkIds(reader), (std::vector<int>{1, 2}));
  CTstItems fresh(company_, 1);
  EXPECT_EQ(WalkIds(fresh), (std::vector<int>{1, 2}));

  {
    CTstItems writer(other, 1);
    writer.Cntr().ID = 3;
    ASSERT_EQ(writer.Add(), S_OK);
  }
  const auto transaction = CNQTransactionManager::Start(company_);
  EXPECT_EQ(WalkIds(reader), (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(transaction->Commit(), S_OK);
}

// The field map of each row holds that row's values only: a NULL after a value, a value
// after a NULL, and the same row found by a lookup all give the same map.
TEST_F(PersistenceTest, EachRowsFieldMapHoldsOnlyThatRowsValues) {
  AddItem(1, 1, "one", true);
  company_->Execute(
      "INSERT INTO \"@TST_ITEM\" (Code, Name, U_Key, U_ID, U_Date, U_Amount) VALUES "
      "('x2', 'x2', 1, 2, '20240229', 2.5), ('x3', 'x3', 1, 3, NULL, NULL)");
  AddItem(1, 4, "four");
  CMapPCol walked(company_);
  walked.Load({"U_Key", "U_ID"}, nullptr);
  CMapCntr row;
  int id = 0;
  for (HRESULT hr = walked.First(row); hr == S_OK; hr = walked.Next(row)) {
    ++id;
    CMapPCol lookup(company_);
    CMapCntr found;
    ASSERT_TRUE(lookup.Find({{"U_ID", _variant_t(id)}}, found));
    EXPECT_EQ(row.values, found.values) << "row " << id;
  }
  EXPECT_EQ(id, 4);
  ASSERT_EQ(walked.Previous(row), S_OK);
  EXPECT_EQ(walked.GetValue(row.values, "U_Text").ToString(), "four");
  ASSERT_EQ(walked.Previous(row), S_OK);
  EXPECT_TRUE(walked.GetValue(row.values, "U_Text").IsNull() ||
              walked.GetValue(row.values, "U_Text").ToString().empty());
  EXPECT_TRUE(walked.GetValue(row.values, "U_Date").IsNull());
  ASSERT_EQ(walked.Previous(row), S_OK);
  EXPECT_EQ(walked.GetValue(row.values, "U_Amount"), _variant_t(2.5));
}

// Collections of one table that read other column lists (all, the keys only, one field) share
// the table's statements: walked and looked up in turn, each row's map holds its own list.
TEST_F(PersistenceTest, CollectionsOfOtherColumnListsReadInTurnKeepTheirOwnFields) {
  AddItem(1, 1, "one");
  AddItem(1, 2, "two");
  CMapPCol all(company_);
  CMapPCol keys(company_);
  keys.SetKeysOnly(true);
  CMapPCol text(company_);
  text.SetFields({"U_Text"});
  for (CMapPCol* collection : {&all, &keys, &text}) collection->Load({"U_Key", "U_ID"}, nullptr);
  const auto names = [](const CMapCntr& row) {
    std::vector<std::string> out;
    for (const auto& [name, value] : row.values) out.push_back(name);
    return out;
  };
  CMapCntr a, k, t, found;
  ASSERT_EQ(all.First(a), S_OK);
  ASSERT_EQ(keys.First(k), S_OK);
  ASSERT_EQ(text.First(t), S_OK);
  for (int id = 1;; ++id) {
    EXPECT_EQ(names(k), (std::vector<std::string>{"U_ID", "U_Key"})) << id;
    EXPECT_EQ(names(t), (std::vector<std::string>{"U_Text"})) << id;
    EXPECT_EQ(all.GetValue(a.values, "U_ID").ToLong(), id);
    EXPECT_GT(a.values.size(), 4u);
    ASSERT_TRUE(text.Find({{"U_ID", _variant_t(id)}}, found));
    EXPECT_EQ(found.values, t.values) << id;
    ASSERT_TRUE(all.Find({{"U_ID", _variant_t(id)}}, found));
    EXPECT_EQ(found.values, a.values) << id;
    if (all.Next(a) != S_OK) break;
    ASSERT_EQ(keys.Next(k), S_OK);
    ASSERT_EQ(text.Next(t), S_OK);
  }
  EXPECT_EQ(all.GetValue(a.values, "U_Text").ToString(), "two");
  EXPECT_EQ(text.GetValue(t.values, "U_Text").ToString(), "two");
}

// A change of the table's definition (a field added by an upgrade) makes the rows old too.
TEST_F(PersistenceTest, RowsAreReadAgainAfterTheTableChanged) {
  AddItem(1, 1, "one");
  CMapPCol collection(company_);
  collection.Load({"U_ID"}, nullptr);
  EXPECT_EQ(collection.Column("U_New"), (std::vector<std::string>{"0"}));  // no such field
  CMapCntr found;
  ASSERT_TRUE(collection.Find({{"U_ID", _variant_t(1)}}, found));
  EXPECT_EQ(found.values.count("U_New"), 0u);
  company_->Execute("ALTER TABLE \"@TST_ITEM\" ADD COLUMN U_New TEXT DEFAULT 'new'");
  EXPECT_EQ(collection.Column("U_New"), (std::vector<std::string>{"new"}));
  ASSERT_TRUE(collection.Find({{"U_ID", _variant_t(1)}}, found));
  EXPECT_EQ(collection.GetValue(found.values, "U_New").ToString(), "new");
}

TEST_F(PersistenceTest, RowsReadInsideARolledBackTransactionAreNotServedAfterIt) {
  AddItem(1, 1, "kept");
  {
    CTstItems warm(company_, 1);
    EXPECT_EQ(WalkIds(warm), (std::vector<int>{1}));
  }
  auto transaction = CNQTransactionManager::Start(company_);
  AddItem(1, 2, "undone");
  CTstItems inside(company_, 1);
  EXPECT_EQ(WalkIds(inside), (std::vector<int>{1, 2}));
  ASSERT_EQ(transaction->Rollback(), S_OK);
  EXPECT_EQ(WalkIds(inside), (std::vector<int>{1}));  // its own snapshot is read again too
  CTstItems after(company_, 1);
  EXPECT_EQ(WalkIds(after), (std::vector<int>{1}));
  EXPECT_EQ(after.Goto(2), E_FAIL);
}

// A rollback made on the company directly, not through the framework, is noticed as well:
// at the outermost level and at a savepoint inside a framework transaction.
TEST_F(PersistenceTest, RollbacksMadeDirectlyOnTheCompanyAreNoticed) {
  AddItem(1, 1, "kept");
  CTstItems reader(company_, 1);
  company_->StartTransaction();
  AddItem(1, 2, "undone");
  EXPECT_EQ(WalkIds(reader), (std::vector<int>{1, 2}));
  company_->EndTransaction(QELtvbsCOM::TransactionEnd::RollBack);
  EXPECT_EQ(WalkIds(reader), (std::vector<int>{1}));

  auto transaction = CNQTransactionManager::Start(company_);
  AddItem(1, 3, "kept inside");
  company_->StartTransaction();
  AddItem(1, 4, "undone inside");
  EXPECT_EQ(WalkIds(reader), (std::vector<int>{1, 3, 4}));
  company_->EndTransaction(QELtvbsCOM::TransactionEnd::RollBack);
  EXPECT_EQ(WalkIds(reader), (std::vector<int>{1, 3}));
  ASSERT_EQ(transaction->Commit(), S_OK);
  EXPECT_EQ(WalkIds(reader), (std::vector<int>{1, 3}));
}

TEST_F(PersistenceTest, PrefetchKeysKeysOnlyFieldsAndMaxRecordCount) {
  AddItem(1, 1, "a");
  AddItem(1, 2, "b");
  AddItem(2, 2, "c");

  CTstItemPCol prefetch(company_, 1);
  const TyFieldValues keys = {{"U_ID", _variant_t(2)}};
  prefetch.GetLoadParameter().SetPrefetchKeys(3, &keys, 30);
  CTstItemCntr item;
  ASSERT_EQ(prefetch.First(&item), S_OK);
  EXPECT_EQ(item.Text, "b");
  EXPECT_EQ(prefetch.GetRecordCount(), 1);
  EXPECT_EQ(prefetch.First(nullptr), E_INVALIDARG);

  CMapPCol keys_only(company_);
  keys_only.SetKeysOnly(true);
  keys_only.Load({"U_Key", "U_ID"}, nullptr);
  CMapCntr row;
  ASSERT_EQ(keys_only.First(row), S_OK);
  EXPECT_EQ(row.values.size(), 2u);
  EXPECT_EQ(row.values.count("U_ID"), 1u);

  CMapPCol limited(company_);
  limited.SetFields({"U_Text"});
  limited.SetMaxRecordCount(2);
  limited.Load({"U_Key", "U_ID"}, nullptr);
  EXPECT_EQ(limited.Column("U_Text"), (std::vector<std::string>{"a", "b"}));
}

}  // namespace

namespace {

// Keyed moves read one row from the record held: the first and last of the collection's scope,
// the next and previous by the order's values (a found record too), S_FALSE past either end with
// the record kept; mixed directions of sort fields and equal sort values keep the order.
TEST_F(PersistenceTest, SeekMovesByKeyFromTheRecordHeld) {
  using Move = CNQPersistentCollection::SeekMove;
  AddItem(1, 5, "five");
  AddItem(1, 3, "three");
  AddItem(1, 9, "nine");
  AddItem(2, 4, "other scope");
  CTstItems items(company_, 1);
  const auto ids = [&](std::vector<Move> moves) {
    std::vector<std::string> seen;
    for (Move move : moves) {
      const HRESULT hr = items.Seek(move);
      seen.push_back((hr == S_OK ? "" : "end ") + std::to_string(items.Cntr().ID));
    }
    return seen;
  };
  EXPECT_EQ(ids({Move::kFirst, Move::kNext, Move::kNext, Move::kNext, Move::kPrevious,
                 Move::kLast, Move::kPrevious, Move::kPrevious, Move::kPrevious}),
            (std::vector<std::string>{"3", "5", "9", "end 9", "5", "9", "5", "3", "end 3"}));
  ASSERT_EQ(items.Goto(5), S_OK);
  EXPECT_EQ(ids({Move::kNext}), (std::vector<std::string>{"9"}));

  CTstItems empty(company_, 7);
  EXPECT_EQ(empty.Seek(Move::kFirst), S_FALSE);
  EXPECT_EQ(empty.Seek(Move::kNext), S_FALSE);

  AddItem(3, 1, "b");
  AddItem(3, 2, "b");
  AddItem(3, 3, "a");
  AddItem(3, 4, "c");
  CMapPCol sorted(company_);
  sorted.SetSortFields("U_Text", nqSortDescending);
  sorted.Load({"U_Key", "U_ID"}, nullptr);
  CMapCntr row;
  std::vector<std::string> texts;
  for (HRESULT hr = sorted.Seek(Move::kFirst, {}, row); hr == S_OK;
       hr = sorted.Seek(Move::kNext, row.values, row)) {
    texts.push_back(sorted.GetValue(row.values, "U_Text").ToString() + "/" +
                    sorted.GetValue(row.values, "U_ID").ToString());
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"three/3", "other scope/4", "nine/9", "five/5",
                                             "c/4", "b/1", "b/2", "a/3"}));
  ASSERT_EQ(sorted.Seek(Move::kLast, {}, row), S_OK);
  ASSERT_EQ(sorted.Seek(Move::kPrevious, row.values, row), S_OK);
  EXPECT_EQ(sorted.GetValue(row.values, "U_ID").ToString(), "2");
}

}  // namespace

#include "framework/row_pages.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "common/statement_trace.h"
#include "framework/conditions.h"
#include "framework/persistent_collection.h"
#include "persistence_test_family.h"

namespace {

using namespace test_family;

constexpr const char* kLineTable = "@TST_LINE";

// Lines of an owner, some passed on to another owner: "@TST_LINE" (U_Owner, U_Other, U_Year,
// U_Pos).
void CreateLineTable(const ICompanyPtr& company) {
  using QELtvbsCOM::UserFieldType;
  QELtvbsCOM::IUserTableDefinition table(company);
  table.TableName = "TST_LINE";
  table.TableDescription = "Test lines";
  if (table.Add() != 0) throw _com_error(E_FAIL, company->LastErrorText());
  AddField(company, kLineTable, "Owner", UserFieldType::CHAR, 20);
  AddField(company, kLineTable, "Other", UserFieldType::CHAR, 20);
  AddField(company, kLineTable, "Year", UserFieldType::CHAR, 4);
  AddField(company, kLineTable, "Pos", UserFieldType::INT);
}

class CPosCntr : public CNQValueContainer {
 public:
  long Pos = 0;
};

// The lines of some conditions, ordered by position; a line is read as its position.
class CLines : public CNQPersistentCollectionProxy {
 public:
  explicit CLines(const ICompanyPtr& company) {
    Connect(company, kLineTable, true);
    SetCorrelationName("A");
  }
  void MapToContainer(const TyFieldValues& values, CNQValueContainer& container) override {
    static_cast<CPosCntr&>(container).Pos = GetValue(values, "U_Pos").ToLong();
  }
  void ContainerToMap(const CNQValueContainer&, TyFieldValues&) override {}

  std::vector<long> Read(const CConditions& conditions) {
    Load({"U_Pos"}, &conditions);
    std::vector<long> positions;
    CPosCntr line;
    for (HRESULT hr = First(line); hr == S_OK; hr = Next(line)) positions.push_back(line.Pos);
    return positions;
  }
  // The first line of the owner in position order, -1 for none.
  long FindFirst(const std::string& owner) {
    CPosCntr line;
    return Find({{"U_Owner", _variant_t(owner)}}, line) ? line.Pos : -1;
  }
};

void Compare(CConditions& conditions, const char* field, const std::string& value,
             int relationship = nqRelAnd, int open = 0, int close = 0,
             int operation = nqCondEqual) {
  conditions.Add();
  conditions.PutAlias(field);
  conditions.PutOperation(operation);
  conditions.PutComparedAlias(std::string(field) == "U_Pos" ? "VT_I4" : "VT_BSTR");
  conditions.PutCondVal(value);
  conditions.PutRelationship(relationship);
  conditions.PutBracketOpenNum(open);
  conditions.PutBracketCloseNum(close);
}

// The statements among the traced ones that read the lines.
int LineReads(const test_support::StatementTrace& trace) {
  int runs = 0;
  for (const std::string& text : trace.Texts())
    runs += text.find(kLineTable) != std::string::npos ? 1 : 0;
  return runs;
}

class RowPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = TestCompanyPath(::testing::UnitTest::GetInstance()->current_test_info()->name());
    company_ = CreateTestCompany(path_);
    CreateLineTable(company_);
    // owner, other, year, position; "A " is A as stored texts compare, "2024" an owner named
    // like a year.
    AddLine("A", "", "2024", 1);
    AddLine("A ", "B", "2024", 2);
    AddLine("B", "A", "2023", 3);
    AddLine("C", "C", "2024", 4);
    AddLine("D", "A", "2024", 5);
    AddLine("2024", "", "2024", 6);
    AddLine("A", "", "2023", 7);
  }
  void TearDown() override {
    company_.reset();
    RemoveCompanyFiles(path_);
  }
  void AddLine(const std::string& owner, const std::string& other, const std::string& year,
               long pos) {
    company_->Execute("INSERT INTO \"@TST_LINE\" (Code, Name, U_Owner, U_Other, U_Year, U_Pos) "
                      "VALUES ('" + std::to_string(pos) + "', '" + std::to_string(pos) + "', '" +
                      owner + "', '" + other + "', '" + year + "', " + std::to_string(pos) + ")");
  }

  std::string path_;
  ICompanyPtr company_;
};

using Shape = std::function<void(CConditions&, const std::string& key)>;

struct ShapeCase {
  const char* name;
  Shape shape;
  // Whether a page answers it (one statement for the page's keys).
  bool paged;
};

const std::vector<ShapeCase>& ShapeCases() {
  static const std::vector<ShapeCase> cases = {
      {"owner", [](CConditions& c, const std::string& key) { Compare(c, "U_Owner", key); }, true},
      {"owner and year",
       [](CConditions& c, const std::string& key) {
         Compare(c, "U_Owner", key);
         Compare(c, "U_Year", "2024");
       },
       true},
      {"owner or other",
       [](CConditions& c, const std::string& key) {
         Compare(c, "U_Owner", key, nqRelAnd, 1);
         Compare(c, "U_Other", key, nqRelOr, 0, 1);
       },
       true},
      {"owner or a position: more than the key",
       [](CConditions& c, const std::string& key) {
         Compare(c, "U_Owner", key);
         Compare(c, "U_Pos", "5", nqRelOr);
       },
       false},
      {"the key compared otherwise",
       [](CConditions& c, const std::string& key) {
         Compare(c, "U_Owner", key, nqRelAnd, 0, 0, nqCondGreater);
       },
       false},
  };
  return cases;
}

// Every shape reads the same rows for every key inside a page as without one; a shape the page
// spans reads the page's keys with one statement, the others and the keys outside the page
// one each.
TEST_F(RowPagesTest, APageReadsWhatEachKeyWouldReadAndOnlyOnce) {
  const std::vector<std::string> keys = {"A", "B", "C", "2024", "E"};
  const std::vector<std::string> asked = {"A", "A ", "B", "C", "2024", "E", "D"};
  for (const ShapeCase& c : ShapeCases()) {
    SCOPED_TRACE(c.name);
    const auto read = [&](const std::string& key) {
      CConditions conditions;
      c.shape(conditions, key);
      return CLines(company_).Read(conditions);
    };
    std::vector<std::vector<long>> expected;
    for (const std::string& key : asked) expected.push_back(read(key));
    CNQRowPages pages(company_, {"U_Owner", "U_Other"});
    pages.SetPage(keys);
    const test_support::StatementTrace trace(company_->Connection());
    for (std::size_t i = 0; i < asked.size(); ++i) {
      pages.SetCurrent(asked[i]);
      EXPECT_EQ(read(asked[i]), expected[i]) << asked[i];
    }
    // "D" is outside the page; "2024" is also the year the second shape compares.
    const int perKey = c.paged ? (std::string(c.name) == "owner and year" ? 3 : 2) : 7;
    EXPECT_EQ(LineReads(trace), perKey);
  }
}

TEST_F(RowPagesTest, AOneRowLookupTakesTheKeysFirstRowAndAWriteIsSeen) {
  CLines lines(company_);
  CNQRowPages pages(company_, {"U_Owner"});
  pages.SetPage({"A", "B", "E"});
  const test_support::StatementTrace trace(company_->Connection());
  for (const auto& [key, first] : {std::pair{"A", 1L}, {"B", 3L}, {"E", -1L}}) {
    pages.SetCurrent(key);
    EXPECT_EQ(lines.FindFirst(key), first) << key;
  }
  EXPECT_EQ(LineReads(trace), 1);
  // A line written after the page was read: the page is read again.
  company_->Execute("DELETE FROM \"@TST_LINE\" WHERE U_Pos = 3");
  AddLine("B", "", "2024", 8);
  pages.SetCurrent("B");
  EXPECT_EQ(lines.FindFirst("B"), 8);
}

}  // namespace

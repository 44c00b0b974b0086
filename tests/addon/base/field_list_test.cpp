/*
 * Exercises a field list that ties column names to the getters and setters of a row, in both
 * directions. RowPCol supplies the list and two hooks, which handle a column the list does not
 * have. Reading goes from a field map, or from a result row by column position, through the
 * setters and then AfterRead; writing goes through the getters and then AfterWrite. The insert row
 * is built from the list alone, without the hooks.
 */
#include "addon/base/field_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/persistence_sql.h"

namespace {

// Keeps 1 to 3 and turns any other stored value into 0, so 2 stays 2 and 9 becomes 0. It is
// applied on reading only.
int SmallCode(int stored) { return stored >= 1 && stored <= 3 ? stored : 0; }

class Row : public Persistence::CNQValueContainer {
 public:
  const std::string& GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  int GetCount() const { return count_; }
  void SetCount(int count) { count_ = count; }
  int GetCode() const { return code_; }
  void SetCode(int code) { code_ = code; }
  CNQCurrency GetAmount() const { return amount_; }
  void SetAmount(const CNQCurrency& amount) { amount_ = amount; }
  CNQDateTime GetDate() const { return date_; }
  void SetDate(const CNQDateTime& date) { date_ = date; }
  bool GetFlag() const { return flag_; }
  void SetFlag(bool flag) { flag_ = flag; }
  const std::string& GetText() const { return text_; }
  void SetText(const std::string& text) { text_ = text; }
  const std::string& GetStamp() const { return stamp_; }
  void SetStamp(const std::string& stamp) { stamp_ = stamp; }

 private:
  // The starting values differ from what null or absent columns must read as ("", 0, a null date,
  // false), so a setter that was never called shows up as a failed expectation.
  std::string name_ = "unset";
  int count_ = -1;
  int code_ = -1;
  CNQCurrency amount_{-1};
  CNQDateTime date_{2000, 1, 1};
  bool flag_ = true;
  std::string text_ = "unset";
  std::string stamp_;
};

using F = KXFields<Row>;
// The order here is the column order of the insert row. A ReadOnly entry has just a setter and a
// WriteOnly entry just a getter, so the first is left out of writes and the second out of reads.
// The array has static storage, which its use as a template argument in InsertRow requires.
constexpr F::Field kRowFields[] = {
    F::Column<KXText, &Row::GetName, &Row::SetName>("U_Name"),
    F::Column<KXInt, &Row::GetCount, &Row::SetCount>("U_Count"),
    F::Column<KXReadConverted<KXInt, SmallCode>, &Row::GetCode, &Row::SetCode>("U_Code"),
    F::Column<KXAmount, &Row::GetAmount, &Row::SetAmount>("U_Amount"),
    F::Column<KXDate, &Row::GetDate, &Row::SetDate>("U_Date"),
    F::Column<KXYesNo, &Row::GetFlag, &Row::SetFlag>("U_Flag"),
    F::ReadOnly<KXText, &Row::SetText>("T.U_Text"),
    F::WriteOnly<KXText, &Row::GetText>("U_Written"),
};

// A collection of Rows that derives its stamp from two columns and writes it as a third.
class RowPCol : public TKXFieldListPCol<Row> {
 public:
  KXFieldList<Row> Fields() const override { return kRowFields; }
  // Uses the name already set on the row, so it has to run after the listed columns are read;
  // "Plant" and the user "anna" give "Plant/anna".
  void AfterRead(Row& row, const Persistence::TyFieldValues& values) const override {
    row.SetStamp(row.GetName() + "/" + KXTextOf(GetValue(values, "U_User")));
  }
  // Writes the stamp as it stands, without splitting it back into name and user.
  void AfterWrite(const Row& row, Persistence::TyFieldValues& values) const override {
    values["U_User"] = _variant_t(row.GetStamp());
  }
  // Takes its columns from kRowFields at compile time, so U_User, which AfterWrite adds to a map,
  // is not among them.
  void InsertRow(const Row& row, TyInsertRow& insert) const {
    FieldsToInsertRow<kRowFields>(row, insert);
  }
};

TEST(FieldListTest, ReadsEveryReadColumnByItsKindAndDerivesAfterwards) {
  const struct {
    const char* what;
    Persistence::TyFieldValues values;
    std::string name;
    int count;
    int code;
    CNQCurrency amount;
    CNQDateTime date;
    bool flag;
    std::string text;
  } cases[] = {
      {"stored values",
       {{"U_Name", _variant_t("Plant")},
        {"U_Count", _variant_t(std::int32_t{7})},
        {"U_Code", _variant_t(std::int32_t{2})},
        {"U_Amount", _variant_t(12.5)},
        {"U_Date", _variant_t::FromDate(CNQDateTime(2024, 2, 29).GetOleDate())},
        {"U_Flag", _variant_t("Y")},
        {"T.U_Text", _variant_t("joined")},
        {"U_Written", _variant_t("ignored")},
        {"U_User", _variant_t("anna")}},
       "Plant",
       7,
       2,
       CNQCurrency(12.5),
       CNQDateTime(2024, 2, 29),
       true,
       "joined"},
      {"nulls, a lower-case flag and a code out of range",
       {{"U_Name", _variant_t::Null()},
        {"U_Count", _variant_t::Null()},
        {"U_Code", _variant_t(std::int32_t{9})},
        {"U_Amount", _variant_t::Null()},
        {"U_Date", _variant_t::Null()},
        {"U_Flag", _variant_t("y")},
        {"T.U_Text", _variant_t::Null()}},
       "",
       0,
       0,
       CNQCurrency(),
       CNQDateTime(),
       false,
       ""},
      {"absent columns", {}, "", 0, 0, CNQCurrency(), CNQDateTime(), false, ""},
  };
  RowPCol collection;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Row row;
    collection.MapToContainer(c.values, row);
    EXPECT_EQ(row.GetName(), c.name);
    EXPECT_EQ(row.GetCount(), c.count);
    EXPECT_EQ(row.GetCode(), c.code);
    EXPECT_EQ(row.GetAmount(), c.amount);
    // The null state is compared first, and the OLE values only where a date is expected.
    EXPECT_EQ(row.GetDate().IsNull(), c.date.IsNull());
    if (!c.date.IsNull()) {
      EXPECT_EQ(row.GetDate().GetOleDate(), c.date.GetOleDate());
    }
    EXPECT_EQ(row.GetFlag(), c.flag);
    EXPECT_EQ(row.GetText(), c.text);
    EXPECT_EQ(row.GetStamp(), c.name + "/" + KXTextOf(collection.GetValue(c.values, "U_User")));
  }
}

// What a row reads: every getter, the date as its OLE value.
std::vector<std::string> Read(const Row& row) {
  return {row.GetName(),
          std::to_string(row.GetCount()),
          std::to_string(row.GetCode()),
          row.GetAmount().ToBSTR(),
          std::to_string(row.GetDate().GetOleDate()),
          row.GetFlag() ? "Y" : "N",
          row.GetText(),
          row.GetStamp()};
}

// A row read by its columns' positions reads as its field map does: the exact name before the
// upper case, the first of two equal names, an absent column as 0; the positions follow each
// column list, and a row short of its columns is read through its field map.
TEST(FieldListTest, ARowReadByPositionReadsAsItsFieldMap) {
  using Persistence::detail::TyColumnNames;
  using Persistence::detail::TyRowSet;
  // Builds a result set of one row, which is why the loop below uses row index 0. The number of
  // values may differ from the number of names.
  const auto rows = [](std::vector<std::string> names, std::vector<_variant_t> values) {
    TyRowSet set;
    set.columns = TyColumnNames(std::move(names));
    set.rows.push_back(std::move(values));
    return set;
  };
  const _variant_t date = _variant_t::FromDate(CNQDateTime(2024, 2, 29).GetOleDate());
  // The first row has only the upper-case U_COUNT, which must still supply the count 7. In the
  // second, U_Count beats U_COUNT and the first U_Name beats the later one, giving count 5 and
  // name "Mill", while code 9 reads as 0. The third has three names but two values, so U_User has
  // none.
  const TyRowSet cases[] = {
      rows({"U_Name", "U_COUNT", "U_Code", "U_Amount", "U_Date", "U_Flag", "T.U_Text", "U_User"},
           {_variant_t("Plant"), _variant_t(std::int32_t{7}), _variant_t(std::int32_t{2}),
            _variant_t(12.5), date, _variant_t("Y"), _variant_t("joined"), _variant_t("anna")}),
      // Reordered, a name twice, both forms of one name, no date and no joined text.
      rows({"U_User", "U_Flag", "U_Name", "U_COUNT", "U_Count", "U_Name", "U_Amount", "U_Code"},
           {_variant_t("bob"), _variant_t("N"), _variant_t("Mill"), _variant_t(std::int32_t{1}),
            _variant_t(std::int32_t{5}), _variant_t("second"), _variant_t::Null(),
            _variant_t(std::int32_t{9})}),
      // Short of its columns.
      rows({"U_Name", "U_Count", "U_User"}, {_variant_t("Shed"), _variant_t(std::int32_t{3})}),
  };
  RowPCol collection;
  Persistence::detail::TyRowFields fieldMap;
  // The same fieldMap serves all the rows, and the second pass returns to column lists already
  // seen. The first two lists both have eight names in different orders, so positions kept from
  // one list would give wrong values for the other.
  for (int pass = 0; pass < 2; ++pass) {
    for (const TyRowSet& set : cases) {
      SCOPED_TRACE(set.columns.size());
      Row byMap;
      collection.MapToContainer(set.RowToMap(0), byMap);
      Row byPosition;
      collection.RowToContainer(
          Persistence::CNQPersistentCollection::TyReadRow(set, 0, fieldMap), byPosition);
      EXPECT_EQ(Read(byPosition), Read(byMap));
    }
  }
}

TEST(FieldListTest, WritesTheWrittenColumnsOnlyAndTheInsertRowInListOrder) {
  Row row;
  row.SetName("Plant");
  row.SetCount(7);
  // Outside the range SmallCode accepts, to show that writing does not convert: 9 is expected back
  // unchanged.
  row.SetCode(9);
  row.SetAmount(CNQCurrency(12.5));
  row.SetDate(CNQDateTime());
  row.SetFlag(false);
  row.SetText("out");
  row.SetStamp("anna");
  RowPCol collection;
  // An entry from before the call, which ContainerToMap must remove and not merge with.
  Persistence::TyFieldValues values{{"stale", _variant_t("x")}};
  collection.ContainerToMap(row, values);
  // Seven columns of the list that have a getter, plus U_User from AfterWrite.
  EXPECT_EQ(values.size(), 8u);
  EXPECT_EQ(values.count("T.U_Text"), 0u);
  EXPECT_EQ(values.count("stale"), 0u);
  EXPECT_EQ(values["U_Name"].ToString(), "Plant");
  EXPECT_EQ(values["U_Count"].vt(), VT_I4);
  EXPECT_EQ(values["U_Code"].ToLong(), 9);
  EXPECT_EQ(values["U_Amount"].vt(), VT_R8);
  EXPECT_EQ(values["U_Date"].vt(), VT_DATE);
  // A null date is written as a date of value 0, not as a null variant.
  EXPECT_EQ(values["U_Date"].ToDate(), 0.0);
  EXPECT_EQ(values["U_Flag"].ToString(), "N");
  EXPECT_EQ(values["U_Written"].ToString(), "out");
  EXPECT_EQ(values["U_User"].ToString(), "anna");

  Persistence::CNQPersistentCollection::TyInsertRow first;
  Persistence::CNQPersistentCollection::TyInsertRow second;
  collection.InsertRow(row, first);
  RowPCol().InsertRow(row, second);
  // The list order without the read-only T.U_Text and without U_User, hence seven names against
  // the eight entries of the map.
  const Persistence::TyFieldNames columns{"U_Name", "U_Count", "U_Code",   "U_Amount",
                                          "U_Date", "U_Flag",  "U_Written"};
  EXPECT_EQ(*first.columns, columns);
  // The two insert rows come from separate collection objects, yet their columns must compare
  // equal.
  EXPECT_EQ(first.columns, second.columns);
  ASSERT_EQ(first.values.size(), columns.size());
  // Values are matched to names by index, so a value out of step with its column fails here.
  for (std::size_t i = 0; i < columns.size(); ++i) {
    EXPECT_EQ(first.values[i].ToString(), values[columns[i]].ToString()) << columns[i];
  }
}

}  // namespace

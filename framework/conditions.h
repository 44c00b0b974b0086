// Row restrictions of persistent collections: conditions, link-table criteria (joins) and
// sort fields.
//
// Conditions (CConditions): a list of comparisons "field <operation> value" with brackets and
// relationships. The relationship of a condition joins it to the condition BEFORE it (98 and,
// 99 or; 0 = and); the relationship of the first condition is ignored. So
//   U_FisYear = y;  (U_Account = a [rel 98];  U_TrnfAsst = a) [rel 99]
// reads "U_FisYear = y AND (U_Account = a OR U_TrnfAsst = a)". Opening brackets stand before
// the comparison, closing ones after it; unbalanced brackets are refused when the SQL is made.
// The field (alias) is a column of the collection's table, or "<alias>.<field>" of a joined
// table. Values are always bound as parameters, never put into the SQL text.
//
// Operations: 1 equal, 2 greater, 3 less, 4 greater or equal, 5 less or equal, 6 not equal,
// 7 contains, 8 does not contain, 9 starts with, 10 ends with, 13 is null, 14 is not null;
// 0 counts as equal. An equal (not-equal) comparison with the empty text or an empty variant
// also matches (excludes) NULL, since a null text equals the empty text.
// The compared alias names the value's type: "VT_BSTR" text, "VT_I4" integer, "VT_R8" number,
// "VT_DATE" date; empty takes the value as it was put.
//
// Link-table criteria (CNQLinkTableCriteria): a table joined to the collection's rows under an
// alias. Join mode 1 is a left join (a row without a match is kept and the linked fields are
// NULL, read as empty), 0 an inner join. Link fields compare a field of the collection's table
// with a field of the linked table, or a field of the linked table with a value; all of them
// go into the join's ON clause. SetFields names the linked fields that are read; they come in
// the field map as "<alias>.<field>". The user-table flag tells whether the linked table is an
// add-on table; it does not change the SQL.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/value_container.h"
#include "platform/variant.h"

namespace Persistence {

enum etCONDITION_OPERATION : int {
  nqCondNone = 0,
  nqCondEqual = 1,
  nqCondGreater = 2,
  nqCondLess = 3,
  nqCondGreaterEqual = 4,
  nqCondLessEqual = 5,
  nqCondNotEqual = 6,
  nqCondContain = 7,
  nqCondNotContain = 8,
  nqCondStartsWith = 9,
  nqCondEndsWith = 10,
  nqCondIsNull = 13,
  nqCondNotNull = 14,
};

enum etCONDITION_RELATIONSHIP : int { nqRelNone = 0, nqRelAnd = 98, nqRelOr = 99 };

enum etSORT_ORDER : int { nqSortAscending = 0, nqSortDescending = 1 };

enum etJOIN_MODE : int { nqJoinInner = 0, nqJoinLeft = 1 };

class CCondition {
 public:
  void PutAlias(const std::string& field) { alias_ = field; }
  void PutOperation(int operation) { operation_ = operation; }
  void PutComparedAlias(const std::string& type) { compared_alias_ = type; }
  void PutCondVal(const _variant_t& value) { value_ = value; }
  void PutCondVal(const std::string& text) { value_ = _variant_t(text); }
  void PutCondVal(const char* text) { value_ = _variant_t(text); }
  void PutBracketOpenNum(int count) { open_brackets_ = count; }
  void PutBracketCloseNum(int count) { close_brackets_ = count; }
  void PutRelationship(int relationship) { relationship_ = relationship; }

  const std::string& GetAlias() const { return alias_; }
  int GetOperation() const { return operation_; }
  const std::string& GetComparedAlias() const { return compared_alias_; }
  const _variant_t& GetCondVal() const { return value_; }
  int GetBracketOpenNum() const { return open_brackets_; }
  int GetBracketCloseNum() const { return close_brackets_; }
  int GetRelationship() const { return relationship_; }
  // The value converted as the compared alias says.
  _variant_t GetComparedValue() const;

 private:
  std::string alias_;
  int operation_ = nqCondEqual;
  std::string compared_alias_;
  _variant_t value_;
  int open_brackets_ = 0;
  int close_brackets_ = 0;
  int relationship_ = nqRelNone;
};

class CConditions {
 public:
  static std::unique_ptr<CConditions> CreateNewInstance() {
    return std::make_unique<CConditions>();
  }
  // Releases a condition list (the collections keep their own copy).
  static void Remove(std::unique_ptr<CConditions>& conditions) { conditions.reset(); }

  // Appends an empty condition (equal, relationship "and") and makes it the current one; the
  // Put operations below set the current condition.
  CCondition& Add();
  void PutAlias(const std::string& field) { Current().PutAlias(field); }
  void PutOperation(int operation) { Current().PutOperation(operation); }
  void PutComparedAlias(const std::string& type) { Current().PutComparedAlias(type); }
  void PutCondVal(const _variant_t& value) { Current().PutCondVal(value); }
  void PutCondVal(const std::string& text) { Current().PutCondVal(text); }
  void PutCondVal(const char* text) { Current().PutCondVal(text); }
  void PutBracketOpenNum(int count) { Current().PutBracketOpenNum(count); }
  void PutBracketCloseNum(int count) { Current().PutBracketCloseNum(count); }
  void PutRelationship(int relationship) { Current().PutRelationship(relationship); }

  long GetCount() const { return static_cast<long>(items_.size()); }
  const CCondition& Item(long index) const { return items_.at(static_cast<std::size_t>(index)); }
  const std::vector<CCondition>& Items() const { return items_; }

 private:
  CCondition& Current();
  std::vector<CCondition> items_;
};

class CNQLinkTableCriteria {
 public:
  struct LinkField {
    std::string main_field;  // empty when the linked field is compared with a value
    std::string linked_field;
    _variant_t value;
    int operation = nqCondEqual;
  };

  CNQLinkTableCriteria(std::string table, std::string alias, int join_mode, bool user_table)
      : table_(std::move(table)),
        alias_(std::move(alias)),
        join_mode_(join_mode),
        user_table_(user_table) {}

  // main table field <operation> linked table field.
  void AddLinkField(const std::string& main_field, const std::string& linked_field,
                    int operation = nqCondEqual);
  // linked table field <operation> value (text or integer).
  void AddLinkFieldValue(const std::string& linked_field, const _variant_t& value,
                         int operation = nqCondEqual);
  void SetFields(const TyFieldNames& fields) { fields_ = fields; }
  void SetTable(const std::string& table) { table_ = table; }

  const std::string& GetTable() const { return table_; }
  const std::string& GetAlias() const { return alias_; }
  int GetJoinMode() const { return join_mode_; }
  bool IsUserTable() const { return user_table_; }
  const std::vector<LinkField>& GetLinkFields() const { return links_; }
  const TyFieldNames& GetFields() const { return fields_; }

 private:
  std::string table_;
  std::string alias_;
  int join_mode_;
  bool user_table_;
  std::vector<LinkField> links_;
  TyFieldNames fields_;
};

struct TySortField {
  std::string field;
  etSORT_ORDER order = nqSortAscending;
};

}  // namespace Persistence

// Row containers described by field lists, and the one mapping between a container and a field
// map that every collection of the add-on shares.
//
// A field list is a static table of KXField entries, one per column: the column's name in the
// field map ("U_DprArID", "T.U_Desc" for a joined text table), how its value is set into the
// container and how it is taken out of it. A column that is only read (a joined text) has no
// write, one that is only written no read. The entries are made from the container's getters
// and setters and the column's kind:
//
//   using C = CKXAssetStatusCntr;
//   using F = KXFields<C>;
//   constexpr F::Field kFields[] = {
//       F::Column<KXText, &C::GetDefName, &C::SetDefName>("U_DefName"),
//       F::ReadOnly<KXText, &C::SetLang>("T.U_Lang"),
//   };
//
// TKXFieldListPCol<C, Base> implements MapToContainer and ContainerToMap from the collection's
// Fields(): reading sets every read column in the list's order to the value the collection's
// GetValue finds in the row's field map (an absent field reads as the integer 0; a row read
// takes it from the column's position, RowToContainer), then calls AfterRead for what a row
// derives from its columns; writing clears the map, puts every written column and calls
// AfterWrite. Collections that insert many rows build their insert rows from the same list
// (FieldsToInsertRow: the written columns only, in the list's order).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "addon/base/common.h"
#include "addon/base/field_values.h"
#include "framework/persistent_collection.h"
#include "framework/value_container.h"
#include "platform/variant.h"

// One column of a row container C.
template <class C>
struct KXField {
  const char* column;
  void (*read)(C& row, const _variant_t& value);  // null: the column is only written
  _variant_t (*write)(const C& row);              // null: the column is only read
};

template <class C>
using KXFieldList = std::span<const KXField<C>>;

// The kinds of columns: how a stored value is read and how a member's value is stored.
struct KXText {  // null or absent is the empty text
  static std::string Read(const _variant_t& value) { return KXTextOf(value); }
  static _variant_t Write(const std::string& text) { return _variant_t(text); }
};
struct KXInt {  // a 4-byte integer
  static std::int32_t Read(const _variant_t& value) { return value.ToLong(); }
  static _variant_t Write(long value) { return _variant_t(static_cast<std::int32_t>(value)); }
};
struct KXAmount {  // null or absent is 0
  static CNQCurrency Read(const _variant_t& value) { return KXCurrencyOf(value); }
  static _variant_t Write(const CNQCurrency& amount) { return KXAmountValue(amount); }
};
struct KXDate {  // null is the null date, stored as the date value 0
  static CNQDateTime Read(const _variant_t& value) { return KXDateOf(value); }
  static _variant_t Write(const CNQDateTime& date) { return KXDateValue(date); }
};
struct KXYesNo {  // "Y"/"N"
  static bool Read(const _variant_t& value) { return IsYes(KXTextOf(value)); }
  static _variant_t Write(bool flag) { return _variant_t(BoolToYesNo(flag)); }
};
// A text read whatever the value's type (a number as its digits, null as the empty text).
struct KXAnyText {
  static std::string Read(const _variant_t& value) { return value.ToString(); }
  static _variant_t Write(const std::string& text) { return _variant_t(text); }
};
// A date read through the value's date conversion (a text as a date text, null as the null
// date), stored as KXDate stores it.
struct KXOleDate {
  static CNQDateTime Read(const _variant_t& value) { return CNQDateTime(value.ToDate()); }
  static _variant_t Write(const CNQDateTime& date) { return KXDateValue(date); }
};
// A column of kind Stored whose value the row converts: In on reading, Out on writing.
template <class Stored, auto In, auto Out>
struct KXConverted {
  static auto Read(const _variant_t& value) { return In(Stored::Read(value)); }
  template <class T>
  static _variant_t Write(const T& value) {
    return Stored::Write(Out(value));
  }
};
// A column converted on reading only (a stored code outside its range reads as 0).
template <class Stored, auto In>
struct KXReadConverted {
  static auto Read(const _variant_t& value) { return In(Stored::Read(value)); }
  template <class T>
  static _variant_t Write(const T& value) {
    return Stored::Write(value);
  }
};

// The makers of a container's entries from its getters and setters.
template <class C>
struct KXFields {
  using Field = KXField<C>;

  template <class Kind, auto Get, auto Set>
  static constexpr Field Column(const char* column) {
    return {column, &ReadInto<Kind, Set>, &WriteFrom<Kind, Get>};
  }
  // One element of an indexed member: Get(Index) and Set(Index, value).
  template <class Kind, auto Get, auto Set, int Index>
  static constexpr Field Element(const char* column) {
    return {column, [](C& row, const _variant_t& value) { (row.*Set)(Index, Kind::Read(value)); },
            [](const C& row) { return Kind::Write((row.*Get)(Index)); }};
  }
  template <class Kind, auto Set>
  static constexpr Field ReadOnly(const char* column) {
    return {column, &ReadInto<Kind, Set>, nullptr};
  }
  template <class Kind, auto Get>
  static constexpr Field WriteOnly(const char* column) {
    return {column, nullptr, &WriteFrom<Kind, Get>};
  }

 private:
  template <class Kind, auto Set>
  static void ReadInto(C& row, const _variant_t& value) {
    (row.*Set)(Kind::Read(value));
  }
  template <class Kind, auto Get>
  static _variant_t WriteFrom(const C& row) {
    return Kind::Write((row.*Get)());
  }
};

// Reads the columns of a field list from a collection's field map into a container.
template <class C>
void KXReadFields(const Persistence::CNQPersistentCollection& collection, KXFieldList<C> fields,
                  const Persistence::TyFieldValues& values, C& row) {
  for (const KXField<C>& field : fields) {
    if (field.read) field.read(row, collection.ValueOf(values, field.column));
  }
}

// Writes the columns of a field list into a cleared field map.
template <class C>
void KXWriteFields(KXFieldList<C> fields, const C& row, Persistence::TyFieldValues& values) {
  values.clear();
  for (const KXField<C>& field : fields) {
    if (field.write) values[field.column] = field.write(row);
  }
}

// A collection whose rows are containers C described by a field list.
template <class C, class Base = Persistence::CNQPersistentCollectionProxy>
class TKXFieldListPCol : public Base {
 public:
  using Base::Base;

  void MapToContainer(const Persistence::TyFieldValues& values,
                      Persistence::CNQValueContainer& container) final {
    auto& row = static_cast<C&>(container);
    KXReadFields<C>(*this, Fields(), values, row);
    AfterRead(row, values);
  }
  // The columns read by their position in the row, found once per column list; the field map
  // only for AfterRead.
  void RowToContainer(const Persistence::CNQPersistentCollection::TyReadRow& read,
                      Persistence::CNQValueContainer& container) final {
    const KXFieldList<C> fields = Fields();
    const std::vector<std::size_t>* places =
        read.Places(fields.data(), fields.size(),
                    [&](std::size_t i) { return std::string_view(fields[i].column); });
    if (places == nullptr) {
      MapToContainer(read.Fields(), container);
      return;
    }
    auto& row = static_cast<C&>(container);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].read) fields[i].read(row, read.At((*places)[i]));
    }
    AfterRead(row, read.Fields());
  }
  void ContainerToMap(const Persistence::CNQValueContainer& container,
                      Persistence::TyFieldValues& values) override {
    const auto& row = static_cast<const C&>(container);
    KXWriteFields<C>(Fields(), row, values);
    AfterWrite(row, values);
  }

 protected:
  // A list that lives as long as the program (a static list): its address names it where the
  // columns' positions are kept (RowToContainer).
  virtual KXFieldList<C> Fields() const = 0;
  // What a row derives from its columns once they are read (a name that falls back to the
  // default name, a stamp made of a date, a time and a user); nothing by default.
  virtual void AfterRead(C& /*row*/, const Persistence::TyFieldValues& /*values*/) const {}
  // The columns a row writes beyond its list (a stamp written as a whole); none by default.
  virtual void AfterWrite(const C& /*row*/, Persistence::TyFieldValues& /*values*/) const {}

  // The insert row of a container: the written columns of the static list kList in its order
  // and their values. The column list is made once per list, so every row and every object
  // hands the same list to the insert; the calls are fixed when the collection is compiled.
  template <const auto& kList>
  static void FieldsToInsertRow(const Persistence::CNQValueContainer& container,
                                Persistence::CNQPersistentCollection::TyInsertRow& row) {
    static const std::shared_ptr<const Persistence::TyFieldNames> kColumns = WrittenColumns(kList);
    row.columns = kColumns;
    row.values.clear();
    using Row = Persistence::CNQPersistentCollection::TyInsertRow;
    row.values.reserve(kColumns->size() + Row::kAppended);
    const auto& source = static_cast<const C&>(container);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (WriteInto<kList, I>(source, row.values), ...);
    }
    (std::make_index_sequence<std::size(kList)>());
  }

 private:
  // The list and the index rather than a reference to the entry: not every compiler takes a
  // reference to an array element as a template argument.
  template <const auto& kList, std::size_t I>
  static void WriteInto(const C& row, std::vector<_variant_t>& values) {
    constexpr auto write = kList[I].write;
    if (write != nullptr) values.push_back(write(row));
  }
  static std::shared_ptr<const Persistence::TyFieldNames> WrittenColumns(KXFieldList<C> fields) {
    auto columns = std::make_shared<Persistence::TyFieldNames>();
    for (const KXField<C>& field : fields) {
      if (field.write) columns->emplace_back(field.column);
    }
    return columns;
  }
};
